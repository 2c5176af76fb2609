#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The window as a user first sees it, on the real program with no settings file: the
# application window that carries the taskbar entry and owns the main window, the main
# window centred with a fixed 333 x 139 client and no maximise box, every control with
# its class, place, size, text, state and range, the keyboard focus on Start, the tray
# icon docked; and no settings file written by the load.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin window "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server
wine_start_program "$WINE_NOCTURO"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_find_tray_icon 10 >/dev/null
# The program activates its window when it shows it, and the first activation puts the
# focus on Start. With no window manager, an X focus change after that has now and then
# (in about one run in fifty) left the window inactive; a click on its caption, as a
# user's, then activates it.
main_window_active() {
    wine_mismatch "$(wine_probe dump)" "class=$WINE_MAIN_CLASS" foreground=1 >/dev/null
}
if ! e2e_wait_state yes 2 0.05 main_window_active; then
    e2e_log "the window is inactive; the X focus is on $(xdotool getwindowfocus getwindowname 2>&1 | tr '\n' ' '); a click on its caption activates it"
    main=$(wine_line "$(wine_probe dump)" "class=$WINE_MAIN_CLASS")
    IFS=, read -r left top width _ <<<"$(wine_field "$main" rect)"
    IFS=, read -r _ client_top _ _ <<<"$(wine_field "$main" client)"
    xdotool mousemove "$((left + width / 2))" "$(((top + client_top) / 2))" click 1
fi
wine_await_table 10 "class=$WINE_MAIN_CLASS;foreground=1;focus=$WINE_ID_START"
# Let the first paint settle before reading and photographing the window.
sleep 0.5
dump=$(wine_probe dump)
printf '%s\n' "$dump"
e2e_screenshot window >/dev/null

e2e_check "the application window (the taskbar entry): title Nocturo, shown, of zero size"
application=$(wine_line "$dump" "class=$WINE_APPLICATION_CLASS")
[[ -n $application ]] || e2e_fail "no application window"
wine_expect "$dump" "class=$WINE_APPLICATION_CLASS" 'text="Nocturo"' owner=none visible=1
[[ $(wine_size_of "$(wine_field "$application" rect)") == 0x0 ]] ||
    e2e_fail "the application window is not of zero size: $application"

e2e_check "the main window: caption, fixed client 333 x 139, no maximise box, owner, focus on Start"
wine_expect "$dump" "class=$WINE_MAIN_CLASS" 'text="Nocturo rel. 1.3"' visible=1 iconic=0 \
    zoomed=0 enabled=1 minimizebox=1 maximizebox=0 sizebox=0 owner=$WINE_APPLICATION_CLASS \
    focus=$WINE_ID_START
main=$(wine_line "$dump" "class=$WINE_MAIN_CLASS")
[[ $(wine_size_of "$(wine_field "$main" client)") == "${WINE_CLIENT_SIZE[0]}x${WINE_CLIENT_SIZE[1]}" ]] ||
    e2e_fail "the client area is not 333 x 139: $main"

e2e_check "the main window is centred on the desktop"
IFS=, read -r left top width height <<<"$(wine_field "$main" rect)"
((left == (E2E_SCREEN_WIDTH - width) / 2 && top == (E2E_SCREEN_HEIGHT - height) / 2)) ||
    e2e_fail "window at $left,$top size ${width}x$height is not centred on ${E2E_SCREEN_WIDTH}x$E2E_SCREEN_HEIGHT"

# The glyph buttons' texts are their hints, the names a screen reader says; they draw
# only their glyphs.
e2e_check "the controls: class, place and size, texts, initial state"
wine_expect_table "$dump" \
    "id=101;class=Button;text=\"Start!\";enabled=1;visible=1;tabstop=1" \
    "id=102;class=Edit;text=\"0\";readonly=1;tabstop=0;enabled=1" \
    "id=103;class=Edit;text=\"0\";readonly=1;tabstop=0;enabled=1" \
    "id=104;class=Edit;text=\"0\";readonly=1;tabstop=0;enabled=1" \
    "id=105;class=msctls_updown32;pos=0;range=-1..24;buddy=102;tabstop=0;enabled=1" \
    "id=106;class=msctls_updown32;pos=0;range=-1..60;buddy=103;tabstop=0;enabled=1" \
    "id=107;class=msctls_updown32;pos=0;range=-1..60;buddy=104;tabstop=0;enabled=1" \
    "id=108;class=Button;kind=autoradio;text=\"alle:\";check=1;enabled=1" \
    "id=109;class=Button;kind=autoradio;text=\"tra:\";check=0;enabled=1" \
    "id=110;class=Button;kind=autocheckbox;text=\"Avvia il COUNTDOWN all'apertura del programma\";check=0;tabstop=1" \
    "id=111;class=Button;text=\"Salva le impostazioni\";tabstop=0;enabled=1" \
    "id=112;class=ComboBox;kind=dropdownlist;items=\"Spegni il PC|Riavvia il PC\";sel=0;tabstop=1" \
    "id=113;class=Static;text=\"Ore\"" \
    "id=114;class=Static;text=\"Minuti\"" \
    "id=115;class=Static;text=\"Secondi\""
for place in "${WINE_LAYOUT[@]}"; do
    wine_expect "$dump" "id=${place%% *}" "rect=${place#* }"
done
controls=$(grep -c '^control ' <<<"$dump")
((controls == 15)) || e2e_fail "the main window has $controls child windows, not 15"

e2e_check "tooltips from the hints"
for hint in "$WINE_ID_START;Start!" "$WINE_ID_SAVE;Salva le impostazioni" \
    "$WINE_ID_AUTOSTART;Avvia il COUNTDOWN 5 secondi dopo l'apertura del programma"; do
    read -r x y <<<"$(wine_client_centre "$dump" "${hint%%;*}")"
    xdotool mousemove "$x" "$y"
    wine_probe wait-visible tooltips_class32 "${hint#*;}" >/dev/null
done
e2e_screenshot tooltip >/dev/null

e2e_check "Tab from Start: the selected radio button, the check box, the list, Start again"
# Keys go to the window under the pointer: a blank place of the client area.
read -r x y <<<"$(wine_client_centre "$dump" "$WINE_ID_CLOCK_MODE")"
xdotool mousemove "$x" $((y - 30))
# tab_to ID...: for each ID, one Tab, then the focus must be on the control ID.
tab_to() {
    local id
    for id in "$@"; do
        xdotool key Tab
        wine_await_table 5 "class=$WINE_MAIN_CLASS;focus=$id"
    done
}
tab_to "$WINE_ID_CLOCK_MODE" "$WINE_ID_AUTOSTART" "$WINE_ID_ACTION" "$WINE_ID_START"
e2e_check "after 'tra:' is selected, Tab reaches 'tra:' and no longer 'alle:'"
# The click (BM_CLICK) also gives "tra:" the focus, as a click of the mouse does.
wine_probe click "$WINE_ID_COUNTDOWN_MODE" >/dev/null
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_COUNTDOWN_MODE;check=1" \
    "id=$WINE_ID_CLOCK_MODE;check=0" "class=$WINE_MAIN_CLASS;focus=$WINE_ID_COUNTDOWN_MODE"
tab_to "$WINE_ID_AUTOSTART" "$WINE_ID_ACTION" "$WINE_ID_START" "$WINE_ID_COUNTDOWN_MODE"

e2e_check "the load does not create the settings file"
[[ ! -e $WINE_PROGRAM_INI ]] || e2e_fail "the load created $WINE_PROGRAM_INI"

e2e_check "closing the window ends the program and removes the tray icon"
wine_close_program
((E2E_EXIT_STATUS == 0)) || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
wine_tray_icon_gone 5 || e2e_fail "the tray icon is still docked after the program ended"
