# shellcheck shell=bash disable=SC2034 source-path=SCRIPTDIR
# (SC2034: the variables set here are read by the scripts that source this file.)
# End-to-end harness: runs the real program under Xvfb with a real tray host
# (trayer), a private session bus and a private "system" bus on which a fake login
# manager records every power request. Sourced by the tests in this directory and by
# the benchmarks (bench/lib.sh).
#
#   source harness.sh
#   e2e_begin window "$@"        # name, then NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
#   e2e_start_display
#   e2e_start_tray_host
#   e2e_start_buses
#   e2e_start_program "$NOCTURO" "$(e2e_ini Countdown=1 HH=1)"
#   win=$(e2e_wait_window "$E2E_MAIN_TITLE" "$E2E_PROGRAM_PID")
#
# Other hosts for the icon: e2e_start_sni_host (xfce4-panel's Status Tray, a
# StatusNotifierItem host over the session bus), e2e_start_sni_gtk_tray (gtk-sni-tray
# with status-notifier-watcher, another such host), e2e_start_icewm (a window manager
# with frames and its own XEmbed tray), e2e_start_wayland (weston, for a program
# started with E2E_PROGRAM_PLATFORM=wayland).
#
# Every process started here is remembered by its PID; on exit the harness ends
# exactly those and removes its temp directory. Screenshots and the logs of a failed
# run stay in ${NOCTURO_E2E_OUT:-<build dir>/e2e-out}/<test name>.

# Window title and layout of the program's main window, in its client coordinates.
E2E_MAIN_TITLE='Nocturo rel. 1.3'
E2E_ERROR_BOX_TITLE='Nocturo'
E2E_START_BUTTON_CENTRE=(300 84) # the 32 x 32 Start button at 284, 68
E2E_SAVE_BUTTON_CENTRE=(300 49)  # the 25 x 25 Save button at 288, 37
E2E_SCREEN_WIDTH=1280
E2E_SCREEN_HEIGHT=800

E2E_HARNESS_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/private_bus.sh
source "$E2E_HARNESS_DIR/../support/private_bus.sh"

E2E_STARTED_PIDS=()
E2E_END_HOOKS=() # functions run first on the way out, before the processes are ended
E2E_PAUSED_PIDS=() # processes stopped by e2e_pause, let go on before anything is ended
E2E_TRAY_WIDTH=(--widthtype request)
E2E_TRAY_EDGE=bottom # top beside a StatusNotifierItem bar, which takes the bottom edge
E2E_PROGRAM_COUNT=0
E2E_PROGRAM_ENV=() # extra NAME=VALUE for the program alone
E2E_FAILED=0

e2e_log() {
    printf '[%s %s] %s\n' "$E2E_NAME" "$(e2e_elapsed)" "$*"
}

# e2e_elapsed: seconds since e2e_begin, for the log.
e2e_elapsed() {
    local ms=$(($(e2e_now_ms) - E2E_BEGIN_MS))
    printf '+%d.%02ds' $((ms / 1000)) $((ms % 1000 / 10))
}

# e2e_check TEXT: announces what the next lines check.
e2e_check() {
    printf '[%s %s] CHECK: %s\n' "$E2E_NAME" "$(e2e_elapsed)" "$*"
}

# e2e_fail MESSAGE: screenshots the screen as it is, then ends the test with status 1.
e2e_fail() {
    printf '[%s %s] FAIL: %s\n' "$E2E_NAME" "$(e2e_elapsed)" "$*" >&2
    E2E_FAILED=1
    if [[ -n ${DISPLAY-} ]]; then
        e2e_screenshot failure >/dev/null 2>&1 || true
    fi
    exit 1
}

# e2e_begin NAME NOCTURO FAKE_LOGIND WAIT_SELECTION_OWNER
# Makes the temp directory (with a 0700 XDG_RUNTIME_DIR) and the results directory,
# and installs the clean-up.
e2e_begin() {
    E2E_NOCTURO=$(realpath -e -- "$2")
    E2E_FAKE_LOGIND=$(realpath -e -- "$3")
    E2E_WAIT_SELECTION_OWNER=$(realpath -e -- "$4")
    e2e_begin_run "$1" "$(dirname -- "$E2E_NOCTURO")"
    E2E_FAKE_RECORD=$E2E_DIR/logind-calls
    : >"$E2E_FAKE_RECORD"
}

# e2e_begin_run NAME BUILD_DIR: the part of e2e_begin that any test run needs (the
# harness of the Windows program under wine uses it too).
e2e_begin_run() {
    E2E_NAME=$1
    E2E_BEGIN_MS=$(e2e_now_ms)
    E2E_OUT=${NOCTURO_E2E_OUT:-$2/e2e-out}/$E2E_NAME
    mkdir -p -- "$E2E_OUT"
    rm -f -- "$E2E_OUT"/*.png "$E2E_OUT"/*.log

    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/nocturo-e2e.XXXXXX")
    trap e2e_end EXIT
    # A signal ends the script through exit, so that the clean-up still runs.
    trap 'exit 143' TERM
    trap 'exit 130' INT
    trap 'exit 129' HUP
    export XDG_RUNTIME_DIR=$E2E_DIR/runtime
    mkdir -m 0700 -- "$XDG_RUNTIME_DIR"
    # Nothing may reach a bus or a display that the harness did not start.
    unset DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
    # Nor the user's configuration: a program with no settings file beside it reads and
    # saves the one in this folder.
    export XDG_CONFIG_HOME=$E2E_DIR/config
}

# The EXIT trap: ends every started process by its PID, keeps the logs of a failed
# run and removes the temp directory.
e2e_end() {
    # No new local here: a hook sees the test's own variables, unless one hides them.
    local status=$? index hook
    for index in "${!E2E_PAUSED_PIDS[@]}"; do
        kill -CONT "${E2E_PAUSED_PIDS[index]}" 2>/dev/null || true
    done
    for hook in "${E2E_END_HOOKS[@]}"; do
        "$hook"
    done
    for ((index = ${#E2E_STARTED_PIDS[@]} - 1; index >= 0; index--)); do
        e2e_stop_process "${E2E_STARTED_PIDS[index]}"
    done
    E2E_STARTED_PIDS=()
    stop_started_processes
    if ((status != 0 || E2E_FAILED)) && [[ -d ${E2E_DIR-} ]]; then
        find "$E2E_DIR" -maxdepth 2 -name '*.log' -exec cp -t "$E2E_OUT" {} + 2>/dev/null || true
        e2e_log "logs and screenshots kept in $E2E_OUT"
    fi
    [[ -n ${E2E_DIR-} ]] && rm -rf -- "$E2E_DIR"
    if ((status == 0 && !E2E_FAILED && ${E2E_REPORT_PASS:-1})); then
        e2e_log "PASS"
    fi
}

# e2e_pause PID: stops the process (SIGSTOP) for the test to see what a hung peer does.
# On the way out it is let go on first, so that nothing that is ended waits on it then.
e2e_pause() {
    kill -STOP "$1"
    E2E_PAUSED_PIDS+=("$1")
}

# e2e_resume PID: lets a process that e2e_pause stopped go on; fails when it is gone.
e2e_resume() {
    kill -CONT "$1"
}

# e2e_stop_process PID: TERM, up to 3 s grace, then KILL; reaps it when it is ours.
# Its own children (the panel's plugin processes) are ended first, by their PIDs.
e2e_stop_process() {
    local pid=$1 child
    for child in $(e2e_children "$pid"); do
        e2e_stop_process "$child"
    done
    e2e_is_running "$pid" || {
        wait "$pid" 2>/dev/null || true
        return 0
    }
    kill -TERM "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true
    e2e_wait_gone "$pid" 3 || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# e2e_children PID: the PIDs of the process's children.
e2e_children() {
    cat "/proc/$1/task/"*/children 2>/dev/null || true
}

# e2e_is_running PID: the process exists and is not a zombie.
e2e_is_running() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# e2e_wait_gone PID SECONDS: succeeds once the process has ended.
e2e_wait_gone() {
    local pid=$1 deadline
    deadline=$(e2e_deadline "$2")
    while e2e_is_running "$pid"; do
        e2e_before "$deadline" || return 1
        sleep 0.02
    done
}

# e2e_now_ms: CLOCK_REALTIME in milliseconds (the clock of the fake's record), without
# a fork: the wait loops call it often.
e2e_now_ms() {
    local micros=${EPOCHREALTIME/[.,]/}
    echo $((micros / 1000))
}

e2e_deadline() {
    echo $(($(e2e_now_ms) + ${1%.*} * 1000))
}

e2e_before() {
    (($(e2e_now_ms) < $1))
}

# e2e_start_display: Xvfb on a display number it picks itself (-displayfd), ready
# when xdpyinfo answers. Exports DISPLAY.
e2e_start_display() {
    local display_file=$E2E_DIR/display deadline
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT}x24" \
        3>"$display_file" >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    E2E_XVFB_PID=$!
    deadline=$(e2e_deadline 10)
    until [[ -s $display_file ]]; do
        e2e_is_running "$E2E_XVFB_PID" || e2e_fail "Xvfb ended at start: $(cat "$E2E_DIR/xvfb.log")"
        e2e_before "$deadline" || e2e_fail "Xvfb chose no display within 10 s"
        sleep 0.02
    done
    DISPLAY=":$(head -n 1 "$display_file")"
    export DISPLAY
    until xdpyinfo >/dev/null 2>&1; do
        e2e_before "$deadline" || e2e_fail "display $DISPLAY does not answer"
        sleep 0.02
    done
}

# e2e_start_tray_host: trayer at the bottom right, ready when it owns the system
# tray selection (a program started before that finds no tray).
e2e_start_tray_host() {
    trayer --edge "$E2E_TRAY_EDGE" --align right "${E2E_TRAY_WIDTH[@]}" --height 32 \
        --transparent false --SetDockType true --SetPartialStrut true \
        >>"$E2E_DIR/trayer.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    E2E_TRAYER_PID=$!
    "$E2E_WAIT_SELECTION_OWNER" _NET_SYSTEM_TRAY_S0 10000 ||
        e2e_fail "trayer did not take the system tray selection within 10 s"
}

# e2e_stop_tray_host: ends trayer (by its PID) and waits until the selection is free.
e2e_stop_tray_host() {
    e2e_stop_process "$E2E_TRAYER_PID"
}

# e2e_start_buses: a private session bus, a private system bus and the fake login
# manager on it, recording to $E2E_FAKE_RECORD.
e2e_start_buses() {
    start_private_session_bus "$E2E_DIR" || e2e_fail "the private session bus did not start"
    start_private_system_bus "$E2E_DIR" || e2e_fail "the private system bus did not start"
    check_system_bus_is_private "$E2E_DIR" ||
        e2e_fail "DBUS_SYSTEM_BUS_ADDRESS does not point into $E2E_DIR"
    start_fake_logind "$E2E_FAKE_LOGIND" "$E2E_DIR" "$E2E_FAKE_RECORD" \
        >>"$E2E_DIR/fake_logind.log" 2>&1 || e2e_fail "the fake login manager did not start"
}

# e2e_ini KEY=VALUE...: the text of a settings file with these keys in [Settings].
e2e_ini() {
    printf '[Settings]\r\n'
    printf '%s\r\n' "$@"
}

# e2e_start_program EXE [INI_TEXT]: e2e_install_program, then e2e_launch_program.
e2e_start_program() {
    e2e_install_program "$@"
    e2e_launch_program
}

# e2e_start_autostarting_program: the program with a one-hour countdown saved to start
# by itself: five seconds in, the program arms it and hides the window.
e2e_start_autostarting_program() {
    e2e_start_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=1 HH=1 mm=0 ss=0 mode=0)"
}

# e2e_install_program EXE [INI_TEXT]
# Copies EXE into a directory of its own (so that its settings file, EXE + ".INI",
# lies there) and writes INI_TEXT into that file when given. Sets E2E_PROGRAM_EXE.
# The directory lies in E2E_PROGRAMS_DIR when set, else in the temp directory.
e2e_install_program() {
    local exe=$1 ini=${2-} home
    E2E_PROGRAM_COUNT=$((E2E_PROGRAM_COUNT + 1))
    home=${E2E_PROGRAMS_DIR:-$E2E_DIR}/program-$E2E_PROGRAM_COUNT
    mkdir -p -- "$home"
    E2E_PROGRAM_EXE=$home/$(basename -- "$exe")
    cp -- "$exe" "$E2E_PROGRAM_EXE"
    [[ -z $ini ]] || printf '%s' "$ini" >"$E2E_PROGRAM_EXE.INI"
    E2E_PROGRAM_LOG=$home/program.log
}

# e2e_launch_program: starts the copy that e2e_install_program made, with Qt on X11
# (or on Wayland when E2E_PROGRAM_PLATFORM=wayland, then without DISPLAY; with
# E2E_PROGRAM_PLATFORM=session the program or Qt chooses, as in a desktop session) and the
# variables of the array E2E_PROGRAM_ENV (NAME=VALUE) in its environment only.
# Sets E2E_PROGRAM_PID and E2E_PROGRAM_LAUNCH_US (CLOCK_REALTIME, microseconds, just
# before the fork); the output goes to E2E_PROGRAM_LOG.
e2e_launch_program() {
    local platform=(QT_QPA_PLATFORM=xcb)
    # A program that could reach a power request starts only on the private bus.
    check_system_bus_is_private "$E2E_DIR" ||
        e2e_fail "refusing to start $E2E_PROGRAM_EXE: the system bus is not the private one in $E2E_DIR"
    if [[ ${E2E_PROGRAM_PLATFORM:-xcb} == wayland ]]; then
        [[ -n ${E2E_WAYLAND_DISPLAY-} ]] || e2e_fail "refusing to start $E2E_PROGRAM_EXE: no compositor"
        platform=(-u DISPLAY QT_QPA_PLATFORM=wayland "WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY")
    elif [[ ${E2E_PROGRAM_PLATFORM:-xcb} == session ]]; then
        # As a desktop session starts it: both displays, the platform left to the program.
        [[ -n ${E2E_WAYLAND_DISPLAY-} ]] || e2e_fail "refusing to start $E2E_PROGRAM_EXE: no compositor"
        platform=(-u QT_QPA_PLATFORM "WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY")
    else
        [[ -n ${DISPLAY-} ]] || e2e_fail "refusing to start $E2E_PROGRAM_EXE: no display"
    fi
    E2E_PROGRAM_LAUNCH_US=${EPOCHREALTIME/[.,]/}
    # env execs the program, so the PID is the program's own.
    env "${platform[@]}" "${E2E_PROGRAM_ENV[@]}" "$E2E_PROGRAM_EXE" \
        >"$E2E_PROGRAM_LOG" 2>&1 &
    E2E_PROGRAM_PID=$!
    E2E_STARTED_PIDS+=("$E2E_PROGRAM_PID")
}

# e2e_visible_windows PID [TITLE]: ids of the viewable windows of the process (by
# _NET_WM_PID), with exactly that title when given; nothing when there is none.
# (--all: xdotool joins its conditions with "or" by default.)
e2e_visible_windows() {
    local pid=$1 title=${2-}
    if [[ -n $title ]]; then
        xdotool search --all --onlyvisible --pid "$pid" --name "^$(e2e_regex_quote "$title")\$" 2>/dev/null || true
    else
        xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true
    fi
}

e2e_regex_quote() {
    sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$1"
}

# e2e_wait_window TITLE PID [SECONDS] [POLL_SECONDS]: prints the id of the process's
# viewable window with that title once there is one; fails the test after SECONDS
# (default 15). Polls every POLL_SECONDS (default 0.02).
e2e_wait_window() {
    local title=$1 pid=$2 deadline window
    deadline=$(e2e_deadline "${3:-15}")
    while true; do
        window=$(e2e_visible_windows "$pid" "$title" | head -n 1)
        [[ -z $window ]] || break
        e2e_is_running "$pid" || e2e_fail "the program ended while waiting for window '$title'"
        e2e_before "$deadline" || e2e_fail "no window '$title' within ${3:-15} s"
        sleep "${4:-0.02}"
    done
    echo "$window"
}

# e2e_is_viewable WINDOW: the window and all its ancestors are mapped.
e2e_is_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# e2e_wait_state yes|no SECONDS PAUSE COMMAND...: waits, checking every PAUSE seconds,
# until COMMAND succeeds (yes) or fails (no); false when SECONDS pass first.
e2e_wait_state() {
    local want=$1 deadline pause=$3
    deadline=$(e2e_deadline "$2")
    shift 3
    while true; do
        if "$@"; then
            [[ $want == no ]] || return 0
        else
            [[ $want == yes ]] || return 0
        fi
        e2e_before "$deadline" || return 1
        sleep "$pause"
    done
}

# e2e_wait_viewable WINDOW yes|no [SECONDS]: waits until the window is (not) viewable.
e2e_wait_viewable() {
    e2e_wait_state "$2" "${3:-10}" 0.02 e2e_is_viewable "$1"
}

# e2e_geometry WINDOW: prints "X Y WIDTH HEIGHT" of the window on the screen.
e2e_geometry() {
    xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 + 0 }
        /Absolute upper-left Y/ { y = $2 + 0 }
        /^[[:space:]]*Width/ { w = $2 + 0 }
        /^[[:space:]]*Height/ { h = $2 + 0 }
        END { print x, y, w, h }'
}

# e2e_parent WINDOW: the id of the window's parent, or "root".
e2e_parent() {
    xwininfo -id "$1" -tree | awk '
        /Parent window id:/ { if ($0 ~ /the root window/) print "root"; else print $4 }'
}

# e2e_find_tray_icon PID [EXCLUDE] [SECONDS]: prints the id of the process's docked
# tray icon: its viewable window whose parent is not the root (it sits in the tray's
# socket) and that no window manager manages (a framed main window has a parent too,
# and WM_STATE). The main window carries _XEMBED_INFO too, so that property does not tell.
# EXCLUDE skips an earlier icon (after the tray host restarted).
e2e_find_tray_icon() {
    local pid=$1 exclude=${2-} deadline window
    deadline=$(e2e_deadline "${3:-10}")
    while true; do
        for window in $(e2e_visible_windows "$pid"); do
            [[ $window != "$exclude" ]] || continue
            if [[ $(e2e_parent "$window") != root ]] && ! e2e_is_managed "$window"; then
                echo "$window"
                return 0
            fi
        done
        e2e_is_running "$pid" || e2e_fail "the program ended while waiting for its tray icon"
        e2e_before "$deadline" || e2e_fail "no docked tray icon within ${3:-10} s"
        sleep 0.05
    done
}

# e2e_is_managed WINDOW: a window manager manages the window (it set WM_STATE).
e2e_is_managed() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state'
}

# e2e_click WINDOW X Y [BUTTON]: one click at client position X, Y.
# (No --sync on mousemove: xdotool then waits for a motion that never comes when
# the pointer is already there.)
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}

# e2e_click_start WINDOW: presses the main window's Start button.
e2e_click_start() {
    e2e_click "$1" "${E2E_START_BUTTON_CENTRE[@]}"
}

# e2e_click_save WINDOW: presses the main window's Save button.
e2e_click_save() {
    e2e_click "$1" "${E2E_SAVE_BUTTON_CENTRE[@]}"
}

# e2e_expect_centred_window WINDOW: fails the test unless the window (no window
# manager: no frame) has its size and sits centred on the screen, where it first showed.
e2e_expect_centred_window() {
    local x y width height
    read -r x y width height < <(e2e_geometry "$1")
    [[ "$x $y $width $height" == "473 330 333 139" ]] ||
        e2e_fail "the window is at $x,$y size $width x $height, not 473,330 333 x 139"
}

# e2e_centre WINDOW: prints the client position "X Y" of the window's middle.
e2e_centre() {
    local width height
    read -r _ _ width height < <(e2e_geometry "$1")
    echo "$((width / 2)) $((height / 2))"
}

# e2e_double_click WINDOW [BUTTON]: a double click (of the left button unless given)
# in the window's middle.
e2e_double_click() {
    local x y
    read -r x y < <(e2e_centre "$1")
    xdotool mousemove --window "$1" "$x" "$y" click --repeat 2 --delay 80 "${2:-1}"
}

# e2e_tray_menu_choose ICON PID KEY...: opens the icon's menu with the right button
# (checking that it opens on the release), waits for the menu to show, then types
# KEY... (Down Return: the first item).
e2e_tray_menu_choose() {
    local icon=$1 pid=$2 before deadline x y
    shift 2
    before=$(e2e_visible_windows "$pid" | sort)
    read -r x y < <(e2e_centre "$icon")
    xdotool mousemove --window "$icon" "$x" "$y" mousedown 3
    # The menu opens when the button is released, not while it is held.
    sleep 0.3
    [[ -z $(comm -13 <(echo "$before") <(e2e_visible_windows "$pid" | sort)) ]] ||
        e2e_fail "the tray icon's menu opened before the right button was released"
    xdotool mouseup 3
    deadline=$(e2e_deadline 5)
    until [[ -n $(comm -13 <(echo "$before") <(e2e_visible_windows "$pid" | sort)) ]]; do
        e2e_before "$deadline" || e2e_fail "the tray icon's menu did not open"
        sleep 0.02
    done
    xdotool key --delay 50 "$@"
}

# e2e_expect_error_box_text BOX TEXT: fails the test unless the error box says TEXT.
# The box's text is selectable: a triple click on it selects it all into PRIMARY. The
# selection is read until it holds the whole text (the clicks before the third select
# less), for up to 5 s; a text not laid out yet at a triple click selects nothing, so
# the box is clicked again every 0.7 s (apart enough not to extend the last triple).
e2e_expect_error_box_text() {
    local box=$1 want=$2 box_width deadline next_click=0 text=
    deadline=$(e2e_deadline 5)
    while true; do
        if (($(e2e_now_ms) >= next_click)); then
            # Read each time: the box may grow as its text is laid out.
            read -r _ _ box_width _ < <(e2e_geometry "$box")
            xdotool mousemove --window "$box" $((box_width / 2)) 24 click --repeat 3 --delay 50 1
            next_click=$(($(e2e_now_ms) + 700))
        fi
        text=$(xclip -o -selection primary 2>/dev/null) && [[ $text == "$want" ]] && return 0
        e2e_before "$deadline" || e2e_fail "the box says '$text', not '$want'"
        sleep 0.05
    done
}

# e2e_press_key WINDOW KEY...: gives WINDOW the keyboard focus, then types KEY...
e2e_press_key() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" key --delay 50 "$@"
}

# e2e_request_close WINDOW: asks the window manager to close WINDOW, as a taskbar's
# "Close" does (_NET_CLOSE_WINDOW); the window manager sends the program WM_DELETE_WINDOW,
# as for its title bar's close button. Alt+F4 typed through XTEST is no sure way there:
# GNOME Shell 48 at times takes no action on it with the window active and focused.
e2e_request_close() {
    /usr/bin/python3 "$E2E_HARNESS_DIR/close_request.py" "$1" || e2e_fail "could not ask to close window $1"
}

# e2e_screenshot NAME: the whole screen into $E2E_OUT/NAME.png; prints the path.
e2e_screenshot() {
    if [[ -n ${E2E_SESSION-} ]]; then
        e2e_session_screenshot "$1"
        return
    fi
    import -window root "$E2E_OUT/$1.png"
    echo "$E2E_OUT/$1.png"
}

# e2e_wait_exit PID [SECONDS]: waits for the program to end and sets E2E_EXIT_STATUS
# to its exit status; fails the test when it still runs after SECONDS (default 10).
# Call it directly, not in $(...): only this shell can collect its child's status.
e2e_wait_exit() {
    local pid=$1
    e2e_wait_gone "$pid" "${2:-10}" || e2e_fail "the program (PID $pid) still runs after ${2:-10} s"
    E2E_EXIT_STATUS=0
    wait "$pid" || E2E_EXIT_STATUS=$?
}

# e2e_fake_calls: the requests the fake login manager recorded so far, one a line
# ("PowerOff false BOOTTIME_MS REALTIME_MS").
e2e_fake_calls() {
    cat -- "$E2E_FAKE_RECORD"
}

# e2e_wait_fake_calls COUNT [SECONDS]: waits until the fake recorded COUNT requests.
e2e_wait_fake_calls() {
    local count=$1 deadline
    deadline=$(e2e_deadline "${2:-20}")
    until (($(wc -l <"$E2E_FAKE_RECORD") >= count)); do
        e2e_before "$deadline" || return 1
        sleep 0.02
    done
}

# --- A StatusNotifierItem host: xfce4-panel's Status Tray ----------------------------

E2E_XFCONFD=/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd

# e2e_start_sni_host: xfce4-panel (one panel along the bottom edge, its one plugin the
# Status Tray) on the display and the session bus, with xfconfd for its settings.
# Ready when the watcher (in the plugin's own process) is on the bus and the tray
# holds the XEmbed selection as well. Sets E2E_PANEL_PID. Call again after
# e2e_stop_sni_host to restart the panel.
e2e_start_sni_host() {
    local channel_dir=$E2E_DIR/config/xfce4/xfconf/xfce-perchannel-xml
    export XDG_CONFIG_HOME=$E2E_DIR/config
    if [[ ! -f $channel_dir/xfce4-panel.xml ]]; then
        mkdir -p -- "$channel_dir"
        # Without a configuration the panel asks a first-run question instead.
        cat >"$channel_dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="length" type="uint" value="100"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
XML
    fi
    if [[ -z ${E2E_XFCONFD_PID-} ]]; then
        "$E2E_XFCONFD" >>"$E2E_DIR/xfconfd.log" 2>&1 &
        E2E_XFCONFD_PID=$!
        E2E_STARTED_PIDS+=("$E2E_XFCONFD_PID")
        gdbus wait --session --timeout 10 org.xfce.Xfconf || e2e_fail "xfconfd did not appear on the session bus"
    fi
    env -u WAYLAND_DISPLAY GDK_BACKEND=x11 xfce4-panel --disable-wm-check >>"$E2E_DIR/panel.log" 2>&1 &
    E2E_PANEL_PID=$!
    E2E_STARTED_PIDS+=("$E2E_PANEL_PID")
    E2E_SNI_HOST_PIDS=("$E2E_PANEL_PID")
    E2E_SNI_HOST=xfce
    gdbus wait --session --timeout 20 org.kde.StatusNotifierWatcher ||
        e2e_fail "the panel's StatusNotifierWatcher did not appear within 20 s"
    "$E2E_WAIT_SELECTION_OWNER" _NET_SYSTEM_TRAY_S0 10000 ||
        e2e_fail "the panel's tray did not take the system tray selection within 10 s"
}

# e2e_start_sni_gtk_tray: another StatusNotifierItem host, on the display and the
# session bus: status-notifier-watcher, and gtk-sni-tray-standalone, a GTK bar along
# the bottom edge that draws its items from the left and each item's exported menu
# itself (libdbusmenu-gtk). Ready when the watcher, which takes its bus name before it
# serves its object, lists the bar as its host. Call again after e2e_stop_sni_host to
# restart both.
e2e_start_sni_gtk_tray() {
    E2E_SNI_HOST=gtk
    status-notifier-watcher >>"$E2E_DIR/sni-watcher.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    E2E_SNI_HOST_PIDS=("$!")
    e2e_wait_state yes 10 0.05 e2e_sni_watcher_answers ||
        e2e_fail "status-notifier-watcher did not answer on the session bus within 10 s"
    env -u WAYLAND_DISPLAY GDK_BACKEND=x11 gtk-sni-tray-standalone --bottom --beginning \
        >>"$E2E_DIR/gtk-sni-tray.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    E2E_SNI_HOST_PIDS+=("$!")
    E2E_SNI_TRAY_PID=$!
    e2e_wait_state yes 20 0.05 e2e_sni_host_registered ||
        e2e_fail "gtk-sni-tray did not register as the watcher's host within 20 s"
}

# e2e_sni_host_registered: the watcher has a host.
e2e_sni_host_registered() {
    e2e_sni_watcher_property IsStatusNotifierHostRegistered | grep -q true
}

# e2e_sni_watcher_answers: the watcher serves its object (it may own its name before).
e2e_sni_watcher_answers() {
    e2e_sni_watcher_property IsStatusNotifierHostRegistered >/dev/null
}

# e2e_sni_watcher_property NAME: prints the watcher's property as gdbus shows it; fails
# while the watcher does not answer.
e2e_sni_watcher_property() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>/dev/null
}

# e2e_stop_sni_host: ends the host's processes (the panel and its plugin's process, or
# the bar and its watcher; by their PIDs) and waits until the watcher has left the bus.
e2e_stop_sni_host() {
    local deadline index
    for ((index = ${#E2E_SNI_HOST_PIDS[@]} - 1; index >= 0; index--)); do
        e2e_stop_process "${E2E_SNI_HOST_PIDS[index]}"
    done
    deadline=$(e2e_deadline 10)
    while e2e_bus_has_name org.kde.StatusNotifierWatcher; do
        e2e_before "$deadline" || e2e_fail "the StatusNotifierWatcher stayed on the bus after its host ended"
        sleep 0.05
    done
}

# e2e_bus_has_name NAME: someone owns NAME on the session bus.
e2e_bus_has_name() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# e2e_sni_items: the items the watcher holds, one a line (":1.7/StatusNotifierItem";
# GNOME's AppIndicator extension writes ":1.7@/StatusNotifierItem").
e2e_sni_items() {
    e2e_sni_watcher_property RegisteredStatusNotifierItems | grep -o "'[^']*'" | tr -d "'"
}

# e2e_wait_sni_item PID [SECONDS]: prints the bus name of the item that the process
# registered with the watcher, once it is there.
e2e_wait_sni_item() {
    local pid=$1 deadline item service owner
    deadline=$(e2e_deadline "${2:-10}")
    while true; do
        for item in $(e2e_sni_items); do
            service=${item%%[/@]*}
            owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.GetConnectionUnixProcessID "$service" 2>/dev/null |
                grep -o '[0-9]\+' | tail -n 1)
            if [[ $owner == "$pid" ]]; then
                echo "$service"
                return 0
            fi
        done
        e2e_is_running "$pid" || e2e_fail "the program ended while waiting for its StatusNotifierItem"
        e2e_before "$deadline" || e2e_fail "the program registered no StatusNotifierItem within ${2:-10} s"
        sleep 0.05
    done
}

# e2e_sni_call SERVICE METHOD ARG...: calls a method of the item's interface.
e2e_sni_call() {
    local service=$1 method=$2
    shift 2
    gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
        --method "org.kde.StatusNotifierItem.$method" -- "$@" >/dev/null
}

# e2e_sni_icon_sizes SERVICE: the sizes of the pictures the item offers its host
# (IconPixmap), "WIDTHxHEIGHT:BYTES" each, one a line, in the item's order.
e2e_sni_icon_sizes() {
    gdbus call --session --dest "$1" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem IconPixmap |
        grep -oE '\([0-9]+, [0-9]+, \[(byte )?[^]]*\]' |
        awk '{ width = $1; height = $2; gsub(/[(,]/, "", width); gsub(/,/, "", height)
               printf "%dx%d:%d\n", width, height, gsub(/0x/, "") }'
}

# e2e_sni_menu SERVICE: the item's exported menu, one "ID LABEL" line per entry, in
# order (read with com.canonical.dbusmenu GetLayout at the item's Menu path).
e2e_sni_menu() {
    local service=$1 path
    path=$(gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
        grep -o "'/[^']*'" | tr -d "'") || return 1
    gdbus call --session --dest "$service" --object-path "$path" \
        --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []' |
        grep -o "<([0-9]*, {[^}]*'label': <'[^']*'>" |
        sed "s/^<(\([0-9]*\),.*'label': <'\([^']*\)'>\$/\1 \2/"
    echo "$path" >"$E2E_DIR/sni-menu-path"
}

# e2e_expect_sni_menu SERVICE: prints the item's exported menu (as e2e_sni_menu); fails
# the test unless it holds Apri and Chiudi, in this order, with their access letters.
e2e_expect_sni_menu() {
    local menu
    menu=$(e2e_sni_menu "$1")
    [[ $(cut -d' ' -f2- <<<"$menu" | tr '\n' ' ') == "_Apri _Chiudi " ]] ||
        e2e_fail "the exported menu is '$menu', not _Apri and _Chiudi"
    echo "$menu"
}

# e2e_sni_menu_click SERVICE ID: what the host sends when the user chooses the entry.
e2e_sni_menu_click() {
    gdbus call --session --dest "$1" --object-path "$(cat "$E2E_DIR/sni-menu-path")" \
        --method com.canonical.dbusmenu.Event -- "$2" clicked '<0>' 0 >/dev/null
}

# e2e_sni_icon_centre [SECONDS]: prints the root position "X Y" of the middle of the
# host's first item, once one is drawn. The hosts draw the icons themselves, in windows
# of their own: xfce's Status Tray in its plugin's window (1 px wide while empty), the
# GTK bar in its bar window, from the left, one square cell as high as the bar each.
e2e_sni_icon_centre() {
    local deadline window x y width height
    deadline=$(e2e_deadline "${1:-10}")
    while true; do
        for window in $(e2e_sni_host_windows); do
            read -r x y width height < <(e2e_geometry "$window")
            if [[ $E2E_SNI_HOST == xfce ]] && ((width >= 16)); then
                echo "$((x + width / 2)) $((y + height / 2))"
                return 0
            fi
            if [[ $E2E_SNI_HOST == gtk ]] && ((width == E2E_SCREEN_WIDTH)) &&
                e2e_drawn "$window" "$height"; then
                echo "$((x + height / 2)) $((y + height / 2))"
                return 0
            fi
        done
        e2e_before "$deadline" || e2e_fail "the tray host drew no icon within ${1:-10} s"
        sleep 0.05
    done
}

# e2e_drawn WINDOW SIZE: the window's top-left SIZE x SIZE square holds a picture (more
# than the one colour of an empty bar).
e2e_drawn() {
    (($(import -window "$1" -crop "$2x$2+0+0" -format '%k' info: 2>/dev/null || echo 0) > 1))
}

# e2e_sni_host_windows: the viewable windows of the process that draws the host's items
# (xfce's plugin process, or the GTK bar), the menus it draws for an item among them,
# sorted.
e2e_sni_host_windows() {
    local drawer drawers
    if [[ $E2E_SNI_HOST == gtk ]]; then
        drawers=$E2E_SNI_TRAY_PID
    else
        drawers=$(e2e_children "$E2E_PANEL_PID")
    fi
    for drawer in $drawers; do
        xdotool search --onlyvisible --pid "$drawer" 2>/dev/null || true
    done | sort
}

# e2e_sni_host_menu X Y: the right button on the icon at root position X, Y; waits
# until the host shows a menu of its own for it.
e2e_sni_host_menu() {
    local before deadline
    before=$(e2e_sni_host_windows)
    xdotool mousemove "$1" "$2" click 3
    deadline=$(e2e_deadline 5)
    until [[ -n $(comm -13 <(echo "$before") <(e2e_sni_host_windows)) ]]; do
        e2e_before "$deadline" || e2e_fail "the right button on the icon opened no menu of the tray host"
        sleep 0.02
    done
}

# e2e_start_bus_monitor [session|system]: records the messages on the session bus (or
# the test's private system bus) from now on, in E2E_BUS_RECORD (E2E_SYSTEM_BUS_RECORD),
# to tell what a host or the program called.
e2e_start_bus_monitor() {
    local bus=${1:-session} record
    record=$E2E_DIR/$bus-bus.log
    if [[ $bus == system ]]; then E2E_SYSTEM_BUS_RECORD=$record; else E2E_BUS_RECORD=$record; fi
    dbus-monitor "--$bus" >"$record" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    # It prints the bus's greeting once it monitors.
    e2e_wait_state yes 5 0.02 test -s "$record" || e2e_fail "dbus-monitor did not start"
}

# e2e_sni_item_calls SERVICE: the methods of the item's own interface that were called
# since the monitor started (Activate, ContextMenu...), one a line.
e2e_sni_item_calls() {
    sed -n "s/^method call .* destination=$1 .*interface=org\.kde\.StatusNotifierItem; member=//p" \
        "$E2E_BUS_RECORD"
}

# e2e_sni_menu_events SERVICE: the events that were sent to the item's exported menu
# since the monitor started (com.canonical.dbusmenu Event or EventGroup), "ID EVENT" one
# a line.
e2e_sni_menu_events() {
    awk -v dest="destination=$1 " '
        /^(method call|method return|error|signal) / {
            inside = index($0, dest) > 0 && $0 ~ /interface=com\.canonical\.dbusmenu; member=Event(Group)?$/
            id = ""
            next
        }
        inside && /^ *int32 / && id == "" { id = $2; next }
        inside && /^ *string "/ && id != "" { gsub(/"/, "", $2); print id, $2; id = "" }
    ' "$E2E_BUS_RECORD"
}

# e2e_sni_menu_event_sent SERVICE "ID EVENT": that event reached the item's menu.
e2e_sni_menu_event_sent() {
    e2e_sni_menu_events "$1" | grep -qx -- "$2"
}

# --- icewm: a window manager with frames and a tray ----------------------------------

# e2e_start_icewm: icewm with its default settings (none of this machine's), ready when
# it manages the screen and its taskbar's tray holds the system tray selection.
e2e_start_icewm() {
    mkdir -p -- "$E2E_DIR/icewm"
    ICEWM_PRIVCFG=$E2E_DIR/icewm HOME=$E2E_DIR/icewm icewm >>"$E2E_DIR/icewm.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    "$E2E_WAIT_SELECTION_OWNER" WM_S0 10000 || e2e_fail "icewm did not take the screen within 10 s"
    "$E2E_WAIT_SELECTION_OWNER" _NET_SYSTEM_TRAY_S0 10000 ||
        e2e_fail "icewm's tray did not take the system tray selection within 10 s"
}

# e2e_frame_geometry WINDOW: prints "X Y WIDTH HEIGHT" of the window's frame, from its
# client area and the _NET_FRAME_EXTENTS the window manager set.
e2e_frame_geometry() {
    local x y width height left right top bottom
    read -r x y width height < <(e2e_geometry "$1")
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    [[ -n $bottom ]] || return 1
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# e2e_wait_framed WINDOW [SECONDS]: waits until the window manager has framed the
# window (set its frame extents).
e2e_wait_framed() {
    local deadline
    deadline=$(e2e_deadline "${2:-10}")
    until e2e_frame_geometry "$1" >/dev/null 2>&1; do
        e2e_before "$deadline" || e2e_fail "the window manager did not frame window $1"
        sleep 0.02
    done
}

# e2e_in_client_list WINDOW: the window manager lists the window (it has a taskbar entry).
e2e_in_client_list() {
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$1")\\b"
}

# --- Wayland: weston -----------------------------------------------------------------

# e2e_start_wayland: a headless weston (pixman, real pixels) with its debug protocol,
# so that weston-debug can list what is on the screen. Sets E2E_WAYLAND_DISPLAY.
e2e_start_wayland() {
    local deadline
    E2E_WAYLAND_DISPLAY=wayland-e2e
    weston --backend=headless-backend.so --use-pixman --width="$E2E_SCREEN_WIDTH" \
        --height="$E2E_SCREEN_HEIGHT" --socket="$E2E_WAYLAND_DISPLAY" --idle-time=0 --debug \
        >>"$E2E_DIR/weston.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    deadline=$(e2e_deadline 10)
    until [[ -S $XDG_RUNTIME_DIR/$E2E_WAYLAND_DISPLAY ]] && e2e_wayland_views >/dev/null 2>&1; do
        e2e_before "$deadline" || e2e_fail "weston did not start: $(tail -n 5 "$E2E_DIR/weston.log")"
        sleep 0.05
    done
}

# e2e_wayland_views: the titles of the top-level windows that weston shows, one a line
# (its scene graph lists only mapped views).
e2e_wayland_views() {
    WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY timeout 5 weston-debug scene-graph 2>/dev/null |
        sed -n "s/.*top-level window '\(.*\)' of .*/\1/p"
    # weston-debug leaves with status 0 only when it printed the scene graph.
    [[ ${PIPESTATUS[0]} == 0 ]]
}

# e2e_wait_wayland_view PATTERN yes|no [SECONDS]: waits until a view whose title
# matches the extended regular expression PATTERN is (not) shown.
e2e_wait_wayland_view() {
    e2e_wait_state "$2" "${3:-10}" 0.05 e2e_wayland_view_shown "$1"
}

# e2e_wayland_view_shown PATTERN: a shown view's title matches PATTERN.
e2e_wayland_view_shown() {
    e2e_wayland_views | grep -Eq -- "$1"
}

# --- GNOME Shell: a window manager with a window list, and a tray only with the extension

# The AppIndicator extension: GNOME's StatusNotifierItem host (and XEmbed tray).
E2E_GNOME_TRAY_EXTENSION=ubuntu-appindicators@ubuntu.com

# e2e_start_gnome_shell with|without [REPLACE]: GNOME Shell as the display's window
# manager (--x11, software GL), with or without the AppIndicator extension, its settings
# in a keyfile of the test's own. Ready when it manages the screen and serves its bus
# name (and, with the extension, when the extension's watcher is on the bus); the
# overview it opens at start is closed. With REPLACE it replaces a running one (a shell
# restart): ready once the new one serves its bus name. Sets E2E_GNOME_PID.
e2e_start_gnome_shell() {
    local extensions="[]" settings_dir=$E2E_DIR/config/glib-2.0/settings deadline
    [[ $1 == with ]] && extensions="['$E2E_GNOME_TRAY_EXTENSION']"
    export XDG_CONFIG_HOME=$E2E_DIR/config
    mkdir -p -- "$settings_dir"
    printf '[org/gnome/shell]\nenabled-extensions=%s\nwelcome-dialog-last-shown-version=%s\n' \
        "$extensions" "'999'" >"$settings_dir/keyfile"
    local old_owner='' starts_before
    [[ -n ${2-} ]] && old_owner=$(e2e_bus_name_owner org.gnome.Shell)
    starts_before=$(e2e_gnome_shell_starts)
    GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=x11 \
        gnome-shell --x11 --replace --sm-disable >>"$E2E_DIR/gnome-shell.log" 2>&1 &
    E2E_GNOME_PID=$!
    E2E_STARTED_PIDS+=("$E2E_GNOME_PID")
    "$E2E_WAIT_SELECTION_OWNER" WM_S0 30000 || e2e_fail "GNOME Shell did not take the screen within 30 s"
    deadline=$(e2e_deadline 30)
    until [[ -n $(e2e_bus_name_owner org.gnome.Shell) && $(e2e_bus_name_owner org.gnome.Shell) != "$old_owner" ]]; do
        e2e_is_running "$E2E_GNOME_PID" || e2e_fail "GNOME Shell ended at start: $(tail -n 5 "$E2E_DIR/gnome-shell.log")"
        e2e_before "$deadline" || e2e_fail "GNOME Shell did not serve its bus name within 30 s"
        sleep 0.1
    done
    if [[ $1 == with ]]; then
        e2e_wait_state yes 30 0.1 e2e_sni_host_registered ||
            e2e_fail "the AppIndicator extension's watcher did not come within 30 s"
    fi
    # The overview opens at the end of the start-up: closed any earlier, it would open
    # afterwards and stay, holding keyboard and pointer, and the shell would act on no
    # window's activation. The shell logs that it started once the overview is shown.
    e2e_wait_state yes 30 0.1 e2e_gnome_shell_started_since "$starts_before" ||
        e2e_fail "GNOME Shell did not finish starting within 30 s"
    e2e_wait_state yes 20 0.2 e2e_close_gnome_overview || e2e_fail "GNOME Shell's overview could not be closed"
    e2e_wait_state no 10 0.05 e2e_gnome_overview_active || e2e_fail "GNOME Shell's overview stayed open"
}

# e2e_gnome_shell_starts: how many times GNOME Shell logged that it started.
e2e_gnome_shell_starts() {
    grep -c 'GNOME Shell started at' "$E2E_DIR/gnome-shell.log" 2>/dev/null || true
}

e2e_gnome_shell_started_since() {
    (($(e2e_gnome_shell_starts) > ${1:-0}))
}

e2e_close_gnome_overview() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' \
        >/dev/null 2>&1
}

# e2e_gnome_overview_active: the overview is shown, or still closing.
e2e_gnome_overview_active() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null |
        grep -q true
}

# e2e_bus_name_owner NAME: the unique name that owns NAME on the session bus, if any.
e2e_bus_name_owner() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetNameOwner "$1" 2>/dev/null | grep -o "':[^']*'" | tr -d "'"
}

# e2e_gnome_tray_extension enable|disable: switches the AppIndicator extension through the
# shell, as the Extensions application does; waits until its watcher came or left.
e2e_gnome_tray_extension() {
    local method=EnableExtension
    [[ $1 == enable ]] || method=DisableExtension
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method "org.gnome.Shell.Extensions.$method" "$E2E_GNOME_TRAY_EXTENSION" >/dev/null ||
        e2e_fail "the shell did not $1 the extension"
    if [[ $1 == enable ]]; then
        e2e_wait_state yes 20 0.1 e2e_sni_host_registered || e2e_fail "the extension's watcher did not come"
    else
        e2e_wait_state no 20 0.1 e2e_bus_has_name org.kde.StatusNotifierWatcher ||
            e2e_fail "the extension's watcher stayed on the bus"
    fi
}

# e2e_sni_items_of PID: the watcher's entries whose bus name belongs to the process.
e2e_sni_items_of() {
    local item service owner
    for item in $(e2e_sni_items); do
        service=${item%%[/@]*}
        owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$service" 2>/dev/null |
            grep -o '[0-9]\+' | tail -n 1)
        [[ $owner != "$1" ]] || echo "$item"
    done
}

# e2e_registrations: how many RegisterStatusNotifierItem calls the bus carried since the
# monitor started.
e2e_registrations() {
    grep -c 'member=RegisterStatusNotifierItem$' "$E2E_BUS_RECORD" || true
}

# e2e_window_state WINDOW: Normal, Iconic or Withdrawn (from WM_STATE; "" when unmanaged).
e2e_window_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}

# e2e_wait_window_state WINDOW STATE [SECONDS]: waits for the window's WM_STATE.
e2e_wait_window_state() {
    e2e_wait_state yes "${3:-10}" 0.05 e2e_window_state_is "$1" "$2"
}

e2e_window_state_is() {
    [[ $(e2e_window_state "$1") == "$2" ]]
}

# e2e_title WINDOW: the window's _NET_WM_NAME.
e2e_title() {
    xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# e2e_expect_frame WINDOW "X Y W H" WHAT: fails unless the window's frame is there, once
# the window manager has placed it (within 5 s).
e2e_expect_frame() {
    e2e_wait_state yes 5 0.05 e2e_frame_is "$1" "$2" ||
        e2e_fail "$3: the frame is at $(e2e_frame_geometry "$1"), not at $2"
}

e2e_frame_is() {
    [[ $(e2e_frame_geometry "$1" 2>/dev/null) == "$2" ]]
}

# e2e_title_shows_time WINDOW: the title is the armed schedule's "System Time: ...".
e2e_title_shows_time() {
    [[ $(e2e_title "$1") == "System Time: "* ]]
}

# e2e_wait_title_ticks WINDOW COUNT [SECONDS]: waits until the title of an armed window
# has changed COUNT times (a tick of the schedule, once a second, sets the time in it);
# false when SECONDS (default 5) pass first. Two ticks: the program has run for a second
# since anything that reached it before the wait began, and has handled it.
e2e_wait_title_ticks() {
    local window=$1 left=$2 deadline seen title
    deadline=$(e2e_deadline "${3:-5}")
    seen=$(e2e_title "$window")
    while ((left > 0)); do
        e2e_before "$deadline" || return 1
        sleep 0.05
        title=$(e2e_title "$window")
        if [[ $title != "$seen" ]]; then
            seen=$title
            left=$((left - 1))
        fi
    done
}

# e2e_cycles_keep_frame WINDOW ICON CYCLES: CYCLES times, minimises the window through the
# window manager (it hides to the XEmbed icon) and double clicks the icon; fails unless
# the window comes back each time with its frame exactly where it was.
e2e_cycles_keep_frame() {
    local window=$1 icon=$2 place cycle
    read -r place < <(e2e_frame_geometry "$window")
    for ((cycle = 1; cycle <= $3; cycle++)); do
        xdotool windowminimize "$window"
        e2e_wait_viewable "$window" no || e2e_fail "cycle $cycle: the window is still shown after minimising"
        e2e_double_click "$icon"
        e2e_wait_viewable "$window" yes || e2e_fail "cycle $cycle: a double click on the icon did not bring the window back"
        e2e_expect_frame "$window" "$place" "cycle $cycle"
    done
}

# e2e_start_xfwm4: Xfce's window manager (frames, no tray of its own), its compositor
# off, with xfconfd for its settings (after e2e_start_buses); ready when it manages the
# screen.
e2e_start_xfwm4() {
    export XDG_CONFIG_HOME=$E2E_DIR/config
    mkdir -p -- "$XDG_CONFIG_HOME"
    if [[ -z ${E2E_XFCONFD_PID-} ]]; then
        "$E2E_XFCONFD" >>"$E2E_DIR/xfconfd.log" 2>&1 &
        E2E_XFCONFD_PID=$!
        E2E_STARTED_PIDS+=("$E2E_XFCONFD_PID")
        gdbus wait --session --timeout 10 org.xfce.Xfconf || e2e_fail "xfconfd did not appear on the session bus"
    fi
    env -u WAYLAND_DISPLAY xfwm4 --compositor=off --sm-client-disable >>"$E2E_DIR/xfwm4.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    "$E2E_WAIT_SELECTION_OWNER" WM_S0 10000 || e2e_fail "xfwm4 did not take the screen within 10 s"
}

# e2e_start_kwin_x11: KWin as the X11 window manager (frames, no tray of its own, its
# compositor off), with its settings in the test's folder (after e2e_start_buses); ready
# when it manages the screen.
e2e_start_kwin_x11() {
    export XDG_CONFIG_HOME=$E2E_DIR/config
    mkdir -p -- "$XDG_CONFIG_HOME"
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb KWIN_COMPOSE=N HOME="$E2E_DIR" \
        kwin_x11 --replace >>"$E2E_DIR/kwin_x11.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    "$E2E_WAIT_SELECTION_OWNER" WM_S0 20000 || e2e_fail "kwin_x11 did not take the screen within 20 s"
}

e2e_title_is() {
    [[ $(e2e_title "$1") == "$2" ]]
}

# e2e_registrations_with_last_watcher: how many RegisterStatusNotifierItem calls the bus
# carried since the latest watcher took its name (a shell restart can bring more than
# one watcher in turn: each gets its own registration).
e2e_registrations_with_last_watcher() {
    awk '
        /^signal .*member=NameOwnerChanged$/ { t = $2; sub(/^time=/, "", t); line = 0; owner_change = 1; next }
        owner_change && /^ *string / {
            line++
            value = $2
            if (line == 1 && value != "\"org.kde.StatusNotifierWatcher\"") owner_change = 0
            if (line == 3) { if (value != "\"\"") { since = t; count = 0 } owner_change = 0 }
            next
        }
        /^method call .*member=RegisterStatusNotifierItem$/ { owner_change = 0; if (since != "") count++ ; next }
        /^[a-z]/ { owner_change = 0 }
        END { print count + 0 }
    ' "$E2E_BUS_RECORD"
}

# e2e_sleep_until MS: sleeps until CLOCK_REALTIME reaches MS milliseconds, if it has not.
e2e_sleep_until() {
    local left=$(($1 - $(e2e_now_ms)))
    ((left <= 0)) || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
}
