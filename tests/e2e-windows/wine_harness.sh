# shellcheck shell=bash disable=SC2034 source-path=SCRIPTDIR
# (SC2034: the variables set here are read by the scripts that source this file.)
# End-to-end harness for the Windows program under wine: the Linux harness
# (../e2e/harness.sh) gives the test run, Xvfb, trayer, screenshots and the PID-tracked
# clean-up; this file adds the wine prefix, the wine server and the probe
# (nocturo-probe.exe), which reads and drives the program's windows from inside the
# same prefix.
#
#   source wine_harness.sh
#   wine_begin window "$BUILD_DIR"      # the build holds the exes and the host tools
#   e2e_start_display
#   e2e_start_tray_host
#   wine_start_program "$WINE_NOCTURO_RECORDING" "$(e2e_ini HH=1)"
#   wine_probe wait-visible TForm1
#
# The prefix ($BUILD_DIR/e2e-wineprefix) is made once per test run (wine_prefix.sh,
# the tests' fixture) and shared; a test holds its lock from wine_begin to its end, and
# ends its own wine server (`wineserver -k` for this prefix only) on the way out:
# wine's shell process belongs to the display of the test that started it.

WINE_HARNESS_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/harness.sh
declare -F e2e_begin_run >/dev/null || source "$WINE_HARNESS_DIR/../e2e/harness.sh"
# shellcheck source=wine_prefix.sh
source "$WINE_HARNESS_DIR/wine_prefix.sh"

WINE_MAIN_CLASS=TForm1
WINE_APPLICATION_CLASS=TApplication
# Child control ids of the main window.
WINE_ID_START=101
WINE_ID_HOURS_EDIT=102
WINE_ID_MINUTES_EDIT=103
WINE_ID_SECONDS_EDIT=104
WINE_ID_HOURS=105
WINE_ID_MINUTES=106
WINE_ID_SECONDS=107
WINE_ID_CLOCK_MODE=108
WINE_ID_COUNTDOWN_MODE=109
WINE_ID_AUTOSTART=110
WINE_ID_SAVE=111
WINE_ID_ACTION=112
# The place and size of every control at 96 DPI (client coordinates): "ID X,Y,W,H".
WINE_LAYOUT=("101 284,68,32,32" "102 98,64,25,24" "103 154,64,25,24" "104 210,64,25,24"
    "105 123,64,16,24" "106 179,64,16,24" "107 235,64,16,24" "108 18,48,57,17"
    "109 18,72,49,17" "110 16,112,313,17" "111 288,37,25,25" "112 114,8,121,21"
    "113 98,48,19,11" "114 154,48,33,11" "115 210,48,42,11")
WINE_CLIENT_SIZE=(333 139)

# wine_begin NAME BUILD_DIR: starts the test run, takes the prefix's lock and checks
# that the prefix is ready. Sets WINE_NOCTURO, WINE_NOCTURO_RECORDING, WINE_PROBE,
# WINE_MAP_EVENT.
wine_begin() {
    local build
    build=$(realpath -e -- "$2")
    e2e_begin_run "$1" "$build"
    E2E_WAIT_SELECTION_OWNER=$build/wait_selection_owner
    WINE_MAP_EVENT=$build/map_event
    WINE_PROBE=$build/nocturo-probe.exe
    WINE_NOCTURO=$build/nocturo.exe
    WINE_NOCTURO_RECORDING=$build/nocturo-recording.exe
    # Wine records a panel 2 px wide when an icon docks in a tray that asks for its
    # width, and clicks on the icon then never arrive: a fixed width.
    E2E_TRAY_WIDTH=(--widthtype pixel --width 120)
    wine_prefix_environment "$build"
    wine_prefix_lock || e2e_fail "the wine prefix $WINEPREFIX stayed locked"
    # Under the lock, a server of this prefix is a leftover of a run that was killed,
    # and so is a resolution other than 96 DPI (the high-DPI test sets one).
    wine_prefix_stop_server
    if awk '/^\[/ { desktop = index($0, "[Control Panel\\\\Desktop]") == 1 }
            desktop && /^"LogPixels"=/ && $0 !~ /dword:00000060$/ { found = 1 }
            END { exit !found }' "$WINEPREFIX/user.reg"; then
        wine_set_dpi 96
    fi
    [[ -f $WINE_PREFIX_READY ]] || e2e_fail "the wine prefix $WINEPREFIX was not made (wine_prefix.sh create)"
    E2E_END_HOOKS+=(wine_stop_server)
    WINE_PROGRAM_COUNT=0
    WINE_PROGRAM_PIDS=()
}

# wine_set_dpi DPI: the screen resolution of the prefix (LogPixels), for the programs
# started afterwards. The prefix's lock must be held; its server is stopped.
wine_set_dpi() {
    (
        unset DISPLAY
        wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f
    ) </dev/null >/dev/null 2>&1 || e2e_fail "cannot set the prefix's resolution to $1 DPI"
    wine_prefix_stop_server
}

# The hook on the way out, before Xvfb goes: ends the programs the test started (by
# their PIDs: one still starting would bring up a new server after the old one ends),
# then the wine server of this prefix and with it wine's own processes.
wine_stop_server() {
    local pid
    for pid in "${WINE_PROGRAM_PIDS[@]}"; do
        e2e_stop_process "$pid"
    done
    wine_prefix_stop_server
}

# wine_run COMMAND...: a wine command of the test (the prefix's lock closed for it).
wine_run() {
    wine "$@" {WINE_PREFIX_LOCK_FD}>&-
}

# wine_probe ARGS...: runs the probe; its answer on stdout. Fails the test when the
# probe does not answer with status 0.
wine_probe() {
    local answer status=0
    answer=$(wine_run "$WINE_PROBE" "$@" 2>>"$E2E_DIR/probe.log") || status=$?
    ((status == 0)) || e2e_fail "probe $*: status $status: $answer$(wine_x_errors)"
    printf '%s\n' "$answer"
}

# wine_x_errors: "; X errors: ..." when wine's output holds an X error (a known way for
# a wine program to hang), for the failure message.
wine_x_errors() {
    local errors
    errors=$(grep -h -i -m 3 'X Error' "$E2E_DIR"/*.log 2>/dev/null || true)
    [[ -z $errors ]] || printf '; X errors: %s' "$errors"
}

# wine_install_program EXE [INI_TEXT] [DIR]: copies EXE into DIR (default a fresh
# directory of the test, seen by wine as Z:...) and writes INI_TEXT into its settings
# file (the exe's name with ".INI") when given; without it an existing file stays.
# Removes an earlier recording of requests. Sets WINE_PROGRAM_EXE, WINE_PROGRAM_INI.
wine_install_program() {
    local exe=$1 ini=${2-} home=${3-} name
    WINE_PROGRAM_COUNT=$((WINE_PROGRAM_COUNT + 1))
    [[ -n $home ]] || home=$E2E_DIR/program-$WINE_PROGRAM_COUNT
    mkdir -p -- "$home"
    name=$(basename -- "$exe")
    WINE_PROGRAM_EXE=$home/$name
    WINE_PROGRAM_INI=$home/${name%.*}.INI
    cp -- "$exe" "$WINE_PROGRAM_EXE"
    rm -f -- "$home/nocturo-requests.txt"
    [[ -z $ini ]] || printf '%s' "$ini" >"$WINE_PROGRAM_INI"
}

# wine_launch_program: starts the installed copy. Sets WINE_PROGRAM_PID (the PID of the
# program's own wine process: the wine script execs it) and WINE_PROGRAM_LAUNCH_US
# (CLOCK_REALTIME, microseconds, just before the fork); output to program-N.log.
wine_launch_program() {
    [[ -n ${DISPLAY-} ]] || e2e_fail "refusing to start $WINE_PROGRAM_EXE: no display"
    WINE_PROGRAM_LAUNCH_US=${EPOCHREALTIME/[.,]/}
    # exec, so that the PID is the program's own (the wine script execs it in turn).
    (
        exec {WINE_PREFIX_LOCK_FD}>&-
        exec wine "$WINE_PROGRAM_EXE"
    ) >"$E2E_DIR/program-$WINE_PROGRAM_COUNT.log" 2>&1 &
    WINE_PROGRAM_PID=$!
    E2E_STARTED_PIDS+=("$WINE_PROGRAM_PID")
    WINE_PROGRAM_PIDS+=("$WINE_PROGRAM_PID")
}

# wine_start_program EXE [INI_TEXT] [DIR]: install, then launch.
wine_start_program() {
    wine_install_program "$@"
    wine_launch_program
}

# wine_start_server: a wine server that stays while the test runs, so that each probe
# call does not start one, and wine's own start-up on the test's display (its services,
# and explorer as the desktop and the tray) brought up by a probe call that waits for
# nothing. That start-up has been seen to stall for over 30 s before a test's first
# program showed anything: a stalled one is said in the log, ended with the server, and
# made once more.
wine_start_server() {
    local attempt status
    for attempt in 1 2; do
        wineserver -p {WINE_PREFIX_LOCK_FD}>&- </dev/null >/dev/null 2>&1 ||
            e2e_fail "wineserver did not start"
        status=0
        timeout 30 wine "$WINE_PROBE" --timeout 0 wait-gone NoSuchWindowClass \
            {WINE_PREFIX_LOCK_FD}>&- </dev/null >/dev/null 2>>"$E2E_DIR/probe.log" ||
            status=$?
        ((status == 0)) && return 0
        e2e_log "wine's start-up, attempt $attempt: the probe ended with status $status (124: stalled)"
        wine_prefix_stop_server
    done
    e2e_fail "wine's start-up failed twice$(wine_x_errors)"
}

# wine_wait_program_exit [SECONDS]: waits for the program's process to end.
wine_wait_program_exit() {
    e2e_wait_exit "$WINE_PROGRAM_PID" "${1:-10}"
}

# wine_close_program: closes the main window and waits for the program to end.
wine_close_program() {
    wine_probe close >/dev/null
    wine_wait_program_exit 15
}

# wine_field LINE KEY: the value of KEY=... in a probe line (quotes kept).
wine_field() {
    local line=" $1" key=$2 value
    value=${line#* "$key"=}
    [[ $value != "$line" ]] || return 1
    if [[ $value == \"* ]]; then
        # A quoted text: up to the first quote that no backslash escapes.
        local text=\" rest=${value:1}
        while [[ -n $rest ]]; do
            case $rest in
            \\?*) text+=${rest:0:2} rest=${rest:2} ;;
            \"*) text+=\" rest= ;;
            *) text+=${rest:0:1} rest=${rest:1} ;;
            esac
        done
        printf '%s\n' "$text"
    else
        printf '%s\n' "${value%% *}"
    fi
}

# wine_line ANSWER SELECTOR: the first line of a probe answer that holds the field
# SELECTOR (e.g. "id=101" or "class=TForm1").
wine_line() {
    # shellcheck disable=SC2001 # a blank after every line, not once after the text
    sed 's/$/ /' <<<"$1" | grep -m 1 -F -e " $2 " || true
}

# wine_mismatch ANSWER SELECTOR FIELD=VALUE...: prints what differs when the line chosen
# by SELECTOR does not hold each FIELD=VALUE exactly (and returns 1).
wine_mismatch() {
    local answer=$1 selector=$2 line expected key actual
    shift 2
    line=$(wine_line "$answer" "$selector")
    if [[ -z $line ]]; then
        echo "no window with $selector in:"$'\n'"$answer"
        return 1
    fi
    for expected in "$@"; do
        key=${expected%%=*}
        actual=$(wine_field "$line" "$key") || actual='(none)'
        if [[ "$key=$actual" != "$expected" ]]; then
            echo "$selector: expected $expected, found $key=$actual"
            return 1
        fi
    done
}

# wine_expect ANSWER SELECTOR FIELD=VALUE...: the line chosen by SELECTOR holds each
# FIELD=VALUE exactly; on the first mismatch the test fails, naming what differs.
wine_expect() {
    local mismatch
    mismatch=$(wine_mismatch "$@") || e2e_fail "$mismatch"
}

# wine_client_centre ANSWER ID: the X root coordinates of the middle of a control,
# from a dump (the main window's client origin plus the control's rectangle).
wine_client_centre() {
    local answer=$1 id=$2 client rect cx cy x y w h
    client=$(wine_field "$(wine_line "$answer" "class=$WINE_MAIN_CLASS")" client)
    rect=$(wine_field "$(wine_line "$answer" "id=$id")" rect)
    IFS=, read -r cx cy _ _ <<<"$client"
    IFS=, read -r x y w h <<<"$rect"
    echo "$((cx + x + w / 2)) $((cy + y + h / 2))"
}

# wine_find_tray_icon [SECONDS]: the X window of the program's docked tray icon. Wine's
# shell (explorer.exe) owns it; it is the explorer window that sits in trayer's socket.
wine_find_tray_icon() {
    local deadline window
    deadline=$(e2e_deadline "${1:-10}")
    while true; do
        for window in $(xdotool search --onlyvisible --classname 'explorer.exe' 2>/dev/null); do
            if [[ $(e2e_parent "$window") != root ]]; then
                echo "$window"
                return 0
            fi
        done
        e2e_before "$deadline" || e2e_fail "no docked tray icon within ${1:-10} s$(wine_x_errors)"
        sleep 0.05
    done
}

# wine_tray_icon_gone [SECONDS]: succeeds once no docked icon is left in the tray.
wine_tray_icon_gone() {
    local deadline window docked
    deadline=$(e2e_deadline "${1:-5}")
    while true; do
        docked=0
        for window in $(xdotool search --onlyvisible --classname 'explorer.exe' 2>/dev/null); do
            [[ $(e2e_parent "$window") == root ]] || docked=1
        done
        ((docked)) || return 0
        e2e_before "$deadline" || return 1
        sleep 0.05
    done
}

# wine_wait_map TITLE SECONDS: starts the map-event watcher for TITLE in the background
# and returns once it watches. Its answer (the map time, microseconds) goes to the file
# $WINE_MAP_FILE; wine_map_time waits for it.
wine_wait_map() {
    WINE_MAP_FILE=$E2E_DIR/map-$RANDOM
    : >"$WINE_MAP_FILE"
    "$WINE_MAP_EVENT" "$1" "$(($2 * 1000))" >"$WINE_MAP_FILE" 2>>"$E2E_DIR/map_event.log" &
    WINE_MAP_PID=$!
    E2E_STARTED_PIDS+=("$WINE_MAP_PID")
    local deadline
    deadline=$(e2e_deadline 5)
    until grep -q READY "$WINE_MAP_FILE"; do
        e2e_before "$deadline" || e2e_fail "the map-event watcher did not start"
        sleep 0.01
    done
}

# wine_map_time: sets WINE_MAP_US to the time of the map that wine_wait_map watched
# for (microseconds) and WINE_MAP_CPU_US to the CPU time its process had used by then
# (-1 when unknown). Call it directly, not in $(...): only this shell can wait.
wine_map_time() {
    wine_map_arrived || e2e_fail "no map of the watched window$(wine_x_errors)"
}

# wine_map_arrived: as wine_map_time, but false when no map came in time.
wine_map_arrived() {
    wait "$WINE_MAP_PID" || return 1
    read -r WINE_MAP_US WINE_MAP_CPU_US < <(sed -n 2p "$WINE_MAP_FILE")
}

# wine_launch_mapped TITLE SECONDS: launches the installed program and waits for the
# map of its window TITLE (wine_map_time). A start that shows nothing for that long
# (seen once, before wine_start_server brought wine's start-up up by itself) is said in
# the log, ended with the test's wine server, and made once more on a fresh server.
wine_launch_mapped() {
    wine_wait_map "$1" "$2"
    wine_launch_program
    wine_map_arrived && return 0
    e2e_log "no map within $2 s; the program: $(ps -o stat=,etime=,args= -p "$WINE_PROGRAM_PID" 2>&1)"
    e2e_screenshot stalled-start >/dev/null 2>&1 || true
    e2e_stop_process "$WINE_PROGRAM_PID"
    wine_prefix_stop_server
    wine_start_server
    wine_wait_map "$1" "$2"
    wine_launch_program
    wine_map_time
}

# wine_mtime_us FILE: the file's modification time in microseconds.
wine_mtime_us() {
    local seconds
    seconds=$(stat -c %.6Y -- "$1")
    echo "${seconds/./}"
}

# wine_table_mismatch ANSWER ROW...: wine_mismatch for each ROW, written
# "SELECTOR;FIELD=VALUE;FIELD=VALUE..." (a semicolon between fields: texts hold blanks).
wine_table_mismatch() {
    local answer=$1 row fields
    shift
    for row in "$@"; do
        IFS=';' read -ra fields <<<"$row"
        wine_mismatch "$answer" "${fields[@]}" || return 1
    done
}

# wine_expect_table ANSWER ROW...: every ROW holds, or the test fails.
wine_expect_table() {
    local mismatch
    mismatch=$(wine_table_mismatch "$@") || e2e_fail "$mismatch"
}

# wine_await_table SECONDS ROW...: dumps the window until every ROW holds: for what
# the program does after an input that xdotool has sent, at its own pace.
wine_await_table() {
    local deadline mismatch
    deadline=$(e2e_deadline "$1")
    shift
    until mismatch=$(wine_table_mismatch "$(wine_probe dump)" "$@"); do
        e2e_before "$deadline" || e2e_fail "$mismatch"
        sleep 0.05
    done
}

# wine_size_of RECT: "WIDTHxHEIGHT" of an X,Y,W,H field.
wine_size_of() {
    local w h
    IFS=, read -r _ _ w h <<<"$1"
    echo "${w}x$h"
}

# wine_ini_bytes FILE: the file's bytes with CR and LF shown as \r and \n, for messages.
wine_ini_bytes() {
    od -An -c -- "$1" | tr -s ' ' | tr -d '\n'
}
