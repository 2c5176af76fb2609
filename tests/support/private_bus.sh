# shellcheck shell=bash
# Private D-Bus buses for tests and benches that can reach a power request.
# Source it:  . tests/support/private_bus.sh
#
# Every process these functions start is remembered by its PID, and
# stop_started_processes ends exactly those. A typical test:
#
#   dir=$(mktemp -d)
#   trap 'stop_started_processes; rm -rf "$dir"' EXIT
#   start_private_system_bus "$dir"
#   check_system_bus_is_private "$dir" || exit 1
#   start_fake_logind "$FAKE_LOGIND" "$dir" "$dir/calls"
#
# Nothing here ever talks to the machine's real system bus: the address is exported
# before any D-Bus client starts, and the fake refuses any other bus by itself.

PRIVATE_BUS_STARTED_PIDS=()

# start_private_system_bus DIR
# Starts a dbus-daemon of type "system" listening in DIR, with a policy that lets
# anyone own and call anything (without one, the first Hello waits 25 s), and exports
# DBUS_SYSTEM_BUS_ADDRESS pointing at it. Sets PRIVATE_SYSTEM_BUS_PID (to stall it, say).
start_private_system_bus() {
    local dir=$1 output address pid
    cat >"$dir/system-bus.conf" <<CONF
<busconfig><type>system</type><listen>unix:dir=$dir</listen>
<auth>EXTERNAL</auth><policy context="default"><allow user="*"/>
<allow own="*"/><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/></policy></busconfig>
CONF
    output=$(dbus-daemon --config-file="$dir/system-bus.conf" --fork --print-address=1 \
        --print-pid=1) || { echo "private_bus.sh: dbus-daemon did not start" >&2; return 1; }
    address=$(sed -n 1p <<<"$output")
    pid=$(sed -n 2p <<<"$output")
    PRIVATE_BUS_STARTED_PIDS+=("$pid")
    # shellcheck disable=SC2034 # for the caller
    PRIVATE_SYSTEM_BUS_PID=$pid
    export DBUS_SYSTEM_BUS_ADDRESS=$address
}

# start_private_session_bus DIR
# Starts a session dbus-daemon at DIR/session-bus and exports DBUS_SESSION_BUS_ADDRESS,
# so that nothing autolaunches a session bus that outlives the test. Its configuration
# lists no service directories: nothing is started on the bus behind the test's back
# (a desktop's settings daemon or accessibility bus, say), only what the test starts.
start_private_session_bus() {
    local dir=$1 pid
    cat >"$dir/session-bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:path=$dir/session-bus</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
CONF
    pid=$(dbus-daemon --config-file="$dir/session-bus.conf" --fork --print-pid=1 --nopidfile) ||
        { echo "private_bus.sh: session bus did not start" >&2; return 1; }
    PRIVATE_BUS_STARTED_PIDS+=("$pid")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/session-bus"
}

# check_system_bus_is_private DIR
# Succeeds only when DBUS_SYSTEM_BUS_ADDRESS is a single unix socket inside DIR.
# Call it before starting anything that could make a power request.
check_system_bus_is_private() {
    local dir address socket real_dir real_socket_dir
    dir=$1
    address=${DBUS_SYSTEM_BUS_ADDRESS-}
    if [[ $address != unix:path=* || $address == *";"* ]]; then
        echo "private_bus.sh: system bus address '$address' is not a private unix socket" >&2
        return 1
    fi
    socket=${address#unix:path=}
    socket=${socket%%,*}
    real_dir=$(realpath -e -- "$dir") || return 1
    real_socket_dir=$(realpath -m -- "$(dirname -- "$socket")") || return 1
    if [[ $socket != /* || ( $real_socket_dir != "$real_dir" && $real_socket_dir != "$real_dir"/* ) ]]; then
        echo "private_bus.sh: system bus '$address' is not inside $dir" >&2
        return 1
    fi
}

# start_fake_logind FAKE_EXE DIR RECORDFILE
# Starts the fake login manager in the background on the private system bus and waits
# until it owns org.freedesktop.login1. Sets FAKE_LOGIND_PID (to freeze it, say).
start_fake_logind() {
    local exe=$1 dir=$2 record=$3
    check_system_bus_is_private "$dir" || return 1
    "$exe" "$dir" "$record" &
    PRIVATE_BUS_STARTED_PIDS+=("$!")
    # shellcheck disable=SC2034 # for the caller
    FAKE_LOGIND_PID=$!
    if ! gdbus wait --system --timeout 5 org.freedesktop.login1; then
        echo "private_bus.sh: the fake login manager did not appear" >&2
        return 1
    fi
}

# stop_started_processes
# Ends every process started by the functions above (a stopped one is woken so that it
# can die) and waits for those that are children of this shell.
stop_started_processes() {
    local pid
    for pid in "${PRIVATE_BUS_STARTED_PIDS[@]}"; do
        if kill -TERM "$pid" 2>/dev/null; then
            kill -CONT "$pid" 2>/dev/null || true
        fi
    done
    for pid in "${PRIVATE_BUS_STARTED_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
        # A forked daemon is no child of ours: poll until it is gone.
        for _ in $(seq 100); do
            private_bus_process_is_alive "$pid" || break
            sleep 0.02
        done
    done
    PRIVATE_BUS_STARTED_PIDS=()
    return 0
}

# private_bus_process_is_alive PID
# True while PID runs. A dead daemon that init has not reaped yet (a zombie) counts as
# gone: it holds no socket and no file any more.
private_bus_process_is_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat:0:1} != Z ]]
}
