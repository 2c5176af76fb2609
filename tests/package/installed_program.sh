#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The installed /usr/bin/nocturo, run by an ordinary user whose home ($HOME) is fresh,
# under Xvfb with trayer and the fake login manager on a private system bus. Run by
# test_installed_package.sh as that user, after the package is installed.
#   - Nothing is created at start; Save writes ~/.config/nocturo/nocturo.INI, the new
#     folders private to the user.
#   - A settings file there with the auto-start ticked is read: the window hides by itself.
#   - XDG_CONFIG_HOME is honoured.
#   - A copy of the program with a nocturo.INI beside it reads and saves that file and
#     leaves the user's folders alone.
#   - An unwritable ~/.config, or a file in the place of the nocturo folder: Save shows
#     the error box, and nothing changes.
# Usage: installed_program.sh FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../e2e/harness.sh"

e2e_begin installed_package /usr/bin/nocturo "$@"
# The program finds its folder by HOME, as it would in a session.
unset XDG_CONFIG_HOME
home=$HOME
config=$home/.config
ini=$config/nocturo/nocturo.INI
[[ -z $(ls -A -- "$home") ]] || e2e_fail "the home $home is not empty"

e2e_start_display
e2e_start_tray_host
e2e_start_buses

# start_program EXE [NAME=VALUE...]: starts EXE itself (not a copy), with these
# variables in its environment; prints the id of its main window once it shows.
start_program() {
    E2E_PROGRAM_EXE=$1
    shift
    E2E_PROGRAM_COUNT=$((E2E_PROGRAM_COUNT + 1))
    E2E_PROGRAM_LOG=$E2E_DIR/program-$E2E_PROGRAM_COUNT.log
    E2E_PROGRAM_ENV=("$@")
    e2e_launch_program
}

# settings_text FILE: the file's text, line ends made "\n".
settings_text() {
    tr -d '\r' <"$1"
}

# wait_settings FILE TEXT: waits until the file holds TEXT (the save writes key by key).
wait_settings() {
    e2e_wait_state yes 10 0.05 has_settings "$1" "$2" && return 0
    [[ -f $1 ]] || e2e_fail "no file $1"
    e2e_fail "$1 holds '$(settings_text "$1")', not '$2'"
}

has_settings() {
    [[ -f $1 && $(settings_text "$1") == "$2" ]]
}

# listing DIR...: every entry below the folders, with its type, mode, size and time.
listing() {
    find "$@" -printf '%p %y %m %s %T@\n' 2>/dev/null | LC_ALL=C sort
}

# expect_save_error WINDOW PATH: Save shows the error box with "Unable to write to
# PATH."; after OK the program runs on.
expect_save_error() {
    local box
    e2e_click_save "$1"
    box=$(e2e_wait_window "$E2E_ERROR_BOX_TITLE" "$E2E_PROGRAM_PID" 10)
    e2e_expect_error_box_text "$box" "Unable to write to $2."
    e2e_press_key "$box" Return
    e2e_wait_viewable "$box" no 5 || e2e_fail "the error box stays after OK"
    e2e_is_running "$E2E_PROGRAM_PID" || e2e_fail "the program ended after the failed save"
}

all_zero=$(printf '%s\n' '[Settings]' Countdown=0 AutoCountdown=0 HH=0 mm=0 ss=0 mode=0)

e2e_check "started from /usr/bin, the program creates nothing"
start_program /usr/bin/nocturo
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
e2e_find_tray_icon "$E2E_PROGRAM_PID" >/dev/null
[[ -z $(ls -A -- "$home") ]] || e2e_fail "the start created: $(find "$home" -mindepth 1)"

e2e_check "Save writes $ini; the new folders are the user's alone"
e2e_click_save "$window"
wait_settings "$ini" "$all_zero"
for folder in "$config" "$config/nocturo"; do
    [[ $(stat -c %a -- "$folder") == 700 ]] ||
        e2e_fail "$folder has mode $(stat -c %a -- "$folder"), not 700"
done
e2e_stop_process "$E2E_PROGRAM_PID"

e2e_check "a settings file there with the auto-start ticked is read: the window hides by itself"
e2e_ini Countdown=1 AutoCountdown=1 HH=1 mm=0 ss=0 mode=0 >"$ini"
start_program /usr/bin/nocturo
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
e2e_wait_viewable "$window" no 15 || e2e_fail "the window did not hide by itself"
[[ -z $(e2e_fake_calls) ]] || e2e_fail "a power request was made: $(e2e_fake_calls)"
e2e_stop_process "$E2E_PROGRAM_PID"

e2e_check "XDG_CONFIG_HOME is honoured; ~/.config stays as it is"
before=$(listing "$config")
start_program /usr/bin/nocturo "XDG_CONFIG_HOME=$home/xdg"
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
e2e_click_save "$window"
wait_settings "$home/xdg/nocturo/nocturo.INI" "$all_zero"
[[ $(listing "$config") == "$before" ]] || e2e_fail "$config changed: $(listing "$config")"
e2e_stop_process "$E2E_PROGRAM_PID"

e2e_check "a copy with nocturo.INI beside it reads and saves that file; the user's folders stay as they are"
mkdir -- "$home/portable"
cp -- /usr/bin/nocturo "$home/portable/nocturo"
# Written as the program never writes it: a save that shows the values read gives
# their plain form.
e2e_ini Countdown=2 AutoCountdown=0 HH=007 mm=0x8 ss=9 mode=0x1 >"$home/portable/nocturo.INI"
before=$(listing "$config" "$home/xdg")
start_program "$home/portable/nocturo"
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
e2e_click_save "$window"
wait_settings "$home/portable/nocturo.INI" \
    "$(printf '%s\n' '[Settings]' Countdown=1 AutoCountdown=0 HH=7 mm=8 ss=9 mode=1)"
[[ $(listing "$config" "$home/xdg") == "$before" ]] ||
    e2e_fail "the user's folders changed: $(listing "$config" "$home/xdg")"
e2e_stop_process "$E2E_PROGRAM_PID"

e2e_check "an unwritable ~/.config: Save shows the error box and creates nothing"
rm -rf -- "$config/nocturo"
chmod 0555 -- "$config"
start_program /usr/bin/nocturo
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
expect_save_error "$window" "$ini"
[[ -z $(ls -A -- "$config") ]] || e2e_fail "$config holds: $(ls -A -- "$config")"
e2e_stop_process "$E2E_PROGRAM_PID"
chmod 0700 -- "$config"

e2e_check "a file in the place of the nocturo folder: the error box, and the file stays as it is"
printf 'not a folder\n' >"$config/nocturo"
before=$(listing "$config")
start_program /usr/bin/nocturo
window=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
expect_save_error "$window" "$ini"
[[ $(listing "$config") == "$before" && $(cat -- "$config/nocturo") == "not a folder" ]] ||
    e2e_fail "$config changed: $(listing "$config")"
e2e_stop_process "$E2E_PROGRAM_PID"
