#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The real program opens its main window: the title, the fixed 333 x 139 client area,
# centred on the desktop when first shown. Keeps a screenshot to look at.
# Usage: test_window.sh NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/harness.sh"

e2e_begin window "$@"
e2e_start_display
e2e_start_tray_host
e2e_start_buses
e2e_start_program "$E2E_NOCTURO"

e2e_check "a window titled '$E2E_MAIN_TITLE' appears"
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")

e2e_check "the window belongs to the class nocturo, Nocturo (the program's name on the desktop)"
class=$(xprop -id "$window" WM_CLASS)
[[ $class == *'"nocturo", "Nocturo"' ]] || e2e_fail "window class is $class"

e2e_check "its client area is 333 x 139, centred on the ${E2E_SCREEN_WIDTH} x ${E2E_SCREEN_HEIGHT} screen"
read -r x y width height < <(e2e_geometry "$window")
want_x=$(((E2E_SCREEN_WIDTH - 333) / 2))
want_y=$(((E2E_SCREEN_HEIGHT - 139) / 2))
[[ "$width x $height" == "333 x 139" ]] || e2e_fail "client area is $width x $height, not 333 x 139"
[[ "$x,$y" == "$want_x,$want_y" ]] || e2e_fail "window at $x,$y, not centred at $want_x,$want_y"

e2e_check "the window keeps its size (fixed: minimum = maximum = 333 x 139)"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'minimum size: 333 by 139' <<<"$hints" || e2e_fail "no minimum size 333 x 139: $hints"
grep -q 'maximum size: 333 by 139' <<<"$hints" || e2e_fail "no maximum size 333 x 139: $hints"

# Let the first paint land before the picture is taken.
sleep 0.5
e2e_log "screenshot: $(e2e_screenshot window)"
