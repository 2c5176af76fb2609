#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A program in a folder whose name is not ASCII (C:\Utenti\Niccolò\Strumenti à) reads
# its settings file there and writes it there, under the same name.
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/wine_harness.sh"

wine_begin non_ascii_folder "$1"
folder="$WINEPREFIX/drive_c/Utenti/Niccolò/Strumenti à"
# The prefix is shared by the tests of a run: leave no folder behind.
cleanup_folder() { rm -rf -- "$WINEPREFIX/drive_c/Utenti"; }
E2E_END_HOOKS+=(cleanup_folder)
cleanup_folder
e2e_start_display
e2e_start_tray_host
wine_start_server

e2e_check "the settings file in the folder is read"
wine_start_program "$WINE_NOCTURO_RECORDING" "$(e2e_ini HH=7 mm=8 ss=9 mode=1)" "$folder"
wine_probe wait-visible "$WINE_MAIN_CLASS" >/dev/null
wine_expect_table "$(wine_probe dump)" "id=$WINE_ID_HOURS_EDIT;text=\"7\"" \
    "id=$WINE_ID_MINUTES_EDIT;text=\"8\"" "id=$WINE_ID_SECONDS_EDIT;text=\"9\"" \
    "id=$WINE_ID_ACTION;sel=1"

e2e_check "the save writes the same file, and no other"
wine_probe click "$WINE_ID_COUNTDOWN_MODE" >/dev/null
wine_probe click "$WINE_ID_SAVE" >/dev/null
for line in Countdown=1 AutoCountdown=0 HH=7 mm=8 ss=9 mode=1; do
    grep -qx -- "$line"$'\r' "$WINE_PROGRAM_INI" ||
        e2e_fail "no line $line in: $(wine_ini_bytes "$WINE_PROGRAM_INI")"
done
others=$(find "$WINEPREFIX/drive_c/Utenti" -type f ! -name nocturo-recording.exe \
    ! -name nocturo-recording.INI)
[[ -z $others ]] || e2e_fail "other files were written: $others"
wine_close_program
