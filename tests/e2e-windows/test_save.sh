#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The Save button writes the controls' state into the settings file beside the exe:
# a fresh file gets exactly the section and the six keys in CRLF lines; a save over an
# existing file keeps its other lines and the next start reads the values back; a
# settings file that is a symbolic link stays one, and the file it names is saved; a
# UTF-16 file as Notepad saves it ("Unicode") loads and stays UTF-16 with its mark; a
# file that cannot be written brings "Unable to write to <full path>." and the program
# goes on.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin save "$1"
e2e_start_display
e2e_start_tray_host
wine_start_server

# press_keys EDIT_ID TEXT KEY...: the keys in a time field, with the pointer over it,
# until the field shows TEXT.
press_keys() {
    local id=$1 text=$2 x y
    shift 2
    read -r x y <<<"$(wine_client_centre "$(wine_probe dump)" "$id")"
    xdotool mousemove "$x" "$y" click 1 key --delay 60 "$@"
    wine_await_table 5 "id=$id;text=\"$text\""
}

e2e_check "a fresh file: the section and the six keys, CRLF, in the order of the save"
wine_start_program "$WINE_NOCTURO_RECORDING"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_probe click "$WINE_ID_COUNTDOWN_MODE" >/dev/null
wine_probe click "$WINE_ID_AUTOSTART" >/dev/null
wine_probe select "$WINE_ID_ACTION" 1 >/dev/null
press_keys "$WINE_ID_HOURS_EDIT" 3 Up Up Up
press_keys "$WINE_ID_MINUTES_EDIT" 59 Down
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT;text=\"3\"" \
    "id=$WINE_ID_MINUTES_EDIT;text=\"59\"" "id=$WINE_ID_COUNTDOWN_MODE;check=1" \
    "id=$WINE_ID_AUTOSTART;check=1" "id=$WINE_ID_ACTION;sel=1"
[[ ! -e $WINE_PROGRAM_INI ]] || e2e_fail "the settings file exists before the save"
wine_probe click "$WINE_ID_SAVE" >/dev/null
expected=$'[Settings]\r\nCountdown=1\r\nAutoCountdown=1\r\nHH=3\r\nmm=59\r\nss=0\r\nmode=1\r\n'
cmp -s "$WINE_PROGRAM_INI" <(printf '%s' "$expected") ||
    e2e_fail "the saved file holds: $(wine_ini_bytes "$WINE_PROGRAM_INI" 2>/dev/null)"
e2e_check "the save leaves the window as it was, shown and unarmed"
wine_expect_table "$(wine_probe dump)" "class=$WINE_MAIN_CLASS;visible=1" \
    "id=$WINE_ID_START;enabled=1" "id=$WINE_ID_SAVE;enabled=1"
wine_close_program

e2e_check "a save over an existing file keeps its other lines; the next start reads it back"
home=$(dirname -- "$WINE_PROGRAM_EXE")
wine_start_program "$WINE_NOCTURO_RECORDING" \
    $'; kept\r\n[Other]\r\nkey=value\r\n[Settings]\r\nHH=4\r\nss=5\r\nmode=1\r\n' "$home"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_probe select "$WINE_ID_ACTION" 0 >/dev/null
press_keys "$WINE_ID_SECONDS_EDIT" 4 Down
wine_probe click "$WINE_ID_SAVE" >/dev/null
saved=$(<"$WINE_PROGRAM_INI")
[[ $saved == $'; kept\r\n[Other]\r\nkey=value\r\n[Settings]\r\n'* ]] ||
    e2e_fail "the lines before the section changed: $(wine_ini_bytes "$WINE_PROGRAM_INI")"
for line in Countdown=0 AutoCountdown=0 HH=4 mm=0 ss=4 mode=0; do
    grep -qx -- "$line"$'\r' "$WINE_PROGRAM_INI" ||
        e2e_fail "no line $line in: $(wine_ini_bytes "$WINE_PROGRAM_INI")"
done
wine_close_program
wine_start_program "$WINE_NOCTURO_RECORDING" "" "$home"
[[ $(<"$WINE_PROGRAM_INI") == "$saved" ]] || e2e_fail "installing again changed the file"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT;text=\"4\"" \
    "id=$WINE_ID_MINUTES_EDIT;text=\"0\"" "id=$WINE_ID_SECONDS_EDIT;text=\"4\"" \
    "id=$WINE_ID_CLOCK_MODE;check=1" "id=$WINE_ID_ACTION;sel=0"
wine_close_program

e2e_check "a settings file that is a symbolic link stays a link, and the file it names is saved"
wine_install_program "$WINE_NOCTURO_RECORDING"
home=$(dirname -- "$WINE_PROGRAM_EXE")
kept=$E2E_DIR/kept-settings
mkdir -p -- "$kept"
printf '[Settings]\r\nHH=2\r\n' >"$kept/settings.INI"
ln -s -- ../kept-settings/settings.INI "$WINE_PROGRAM_INI"
wine_launch_program
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT" 'text="2"'
press_keys "$WINE_ID_HOURS_EDIT" 3 Up
wine_probe click "$WINE_ID_SAVE" >/dev/null
[[ -L $WINE_PROGRAM_INI && $(readlink -- "$WINE_PROGRAM_INI") == ../kept-settings/settings.INI ]] ||
    e2e_fail "the link was replaced: $(ls -l -- "$WINE_PROGRAM_INI")"
expected=$'[Settings]\r\nHH=3\r\nCountdown=0\r\nAutoCountdown=0\r\nmm=0\r\nss=0\r\nmode=0\r\n'
cmp -s "$kept/settings.INI" <(printf '%s' "$expected") ||
    e2e_fail "the linked file holds: $(wine_ini_bytes "$kept/settings.INI")"
leftovers=$(find "$home" "$kept" -name '*.tmp')
[[ -z $leftovers ]] || e2e_fail "temporary files left: $leftovers"
wine_close_program

# utf16le TEXT: TEXT as Notepad's "Unicode": the little-endian mark, then UTF-16LE.
utf16le() {
    printf '\xff\xfe'
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE
}

e2e_check "a UTF-16 file (Notepad's 'Unicode') loads; a save keeps it UTF-16 with its mark and its other lines"
wine_install_program "$WINE_NOCTURO_RECORDING"
utf16le $'; caffè\r\n[Settings]\r\nHH=5\r\nmm=6\r\n' >"$WINE_PROGRAM_INI"
wine_launch_program
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT;text=\"5\"" \
    "id=$WINE_ID_MINUTES_EDIT;text=\"6\""
press_keys "$WINE_ID_HOURS_EDIT" 6 Up
wine_probe click "$WINE_ID_SAVE" >/dev/null
cmp -s "$WINE_PROGRAM_INI" <(utf16le $'; caffè\r\n[Settings]\r\nHH=6\r\nmm=6\r\nCountdown=0\r\nAutoCountdown=0\r\nss=0\r\nmode=0\r\n') ||
    e2e_fail "the saved file holds: $(wine_ini_bytes "$WINE_PROGRAM_INI")"
wine_close_program

e2e_check "a file that cannot be written: 'Unable to write to <full path>.', the program goes on"
wine_install_program "$WINE_NOCTURO_RECORDING"
# A directory in the file's place: neither root's rights nor wine can write it.
mkdir -- "$WINE_PROGRAM_INI"
wine_launch_program
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
windows_path=$(wine_run winepath -w "$WINE_PROGRAM_INI" 2>/dev/null)
wine_probe click "$WINE_ID_SAVE" >/dev/null
answer=$(wine_probe msgbox)
wine_expect "$answer" 'caption="Nocturo"' "text=\"Unable to write to ${windows_path//\\/\\\\}.\"" \
    icon=stop 'buttons="1:OK"'
e2e_screenshot save-error >/dev/null
wine_probe msgbox-press >/dev/null
wine_probe wait-gone "#32770" Nocturo >/dev/null
wine_expect "$(wine_probe dump)" "class=$WINE_MAIN_CLASS" visible=1 enabled=1
wine_close_program
