#!/usr/bin/env bash
# test_gnome_wayland.sh in a session without Xwayland: the program runs on Wayland there,
# as where the user chose it (QT_QPA_PLATFORM=wayland).
# Usage: test_gnome_wayland_native.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
E2E_SESSION_XWAYLAND=no exec bash "$(dirname -- "${BASH_SOURCE[0]}")/test_gnome_wayland.sh" "$@"
