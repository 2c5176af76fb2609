#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Sharp on a high-DPI screen: with the prefix at 144 DPI the program scales the Part's
# pixel geometry by the window's DPI (x 1.5, rounded as MulDiv rounds): the client
# area, every control's place and size; the window is still centred.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

dpi=144
wine_begin high_dpi "$1"
wine_set_dpi "$dpi"
# Back to 96 DPI on the way out, after the test's own server has gone.
restore_dpi() { wine_set_dpi 96; }
E2E_END_HOOKS+=(restore_dpi)
e2e_start_display
e2e_start_tray_host
wine_start_server
[[ $(wine_probe screen) == *" dpi=$dpi"* ]] || e2e_fail "the prefix is not at $dpi DPI"
wine_start_program "$WINE_NOCTURO"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
sleep 0.5
dump=$(wine_probe dump)
e2e_screenshot window >/dev/null

# scaled N: N at $dpi, rounded half away from zero (MulDiv(N, dpi, 96)).
scaled() {
    echo $(((2 * $1 * dpi + 96) / (2 * 96)))
}

e2e_check "the client area and every control scaled by $dpi / 96"
main=$(wine_line "$dump" "class=$WINE_MAIN_CLASS")
expected_client="$(scaled "${WINE_CLIENT_SIZE[0]}")x$(scaled "${WINE_CLIENT_SIZE[1]}")"
[[ $(wine_size_of "$(wine_field "$main" client)") == "$expected_client" ]] ||
    e2e_fail "the client area is not $expected_client: $main"
for place in "${WINE_LAYOUT[@]}"; do
    IFS=, read -r x y w h <<<"${place#* }"
    wine_expect "$dump" "id=${place%% *}" \
        "rect=$(scaled "$x"),$(scaled "$y"),$(scaled "$w"),$(scaled "$h")"
done

e2e_check "the window is centred"
IFS=, read -r left top width height <<<"$(wine_field "$main" rect)"
((left == (E2E_SCREEN_WIDTH - width) / 2 && top == (E2E_SCREEN_HEIGHT - height) / 2)) ||
    e2e_fail "window at $left,$top size ${width}x$height is not centred"
wine_close_program
