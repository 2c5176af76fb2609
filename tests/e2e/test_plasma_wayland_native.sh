#!/usr/bin/env bash
# test_plasma_wayland.sh with the program on Wayland by the user's choice
# (QT_QPA_PLATFORM=wayland), as where the session has no Xwayland.
# Usage: test_plasma_wayland_native.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
E2E_SESSION_PLATFORM=wayland exec bash "$(dirname -- "${BASH_SOURCE[0]}")/test_plasma_wayland.sh" "$@"
