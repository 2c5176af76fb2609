#!/usr/bin/env bash
# shellcheck disable=SC2034
# The wine prefix of the end-to-end tests: $BUILD_DIR/e2e-wineprefix, made fresh once
# per test run and shared by the tests under a lock.
#
#   wine_prefix.sh create BUILD_DIR   (the tests' set-up fixture)
#   wine_prefix.sh stop BUILD_DIR     (the clean-up fixture: ends its wine server)
#
# Sourced by wine_harness.sh for the environment, the lock and the server's end.

# wine_prefix_environment BUILD_DIR: exports the wine settings of every test.
wine_prefix_environment() {
    export WINEPREFIX=$1/e2e-wineprefix
    export WINEARCH=win64
    export WINEDEBUG=-all
    # No Mono or Gecko prompts, no desktop files written.
    export WINEDLLOVERRIDES='mscoree=d;mshtml=d;winemenubuilder.exe=d'
    # Wine turns Unix file names and arguments to Windows text by the Unix locale.
    export LC_ALL=C.UTF-8
    WINE_PREFIX_READY=$WINEPREFIX/.nocturo-e2e-ready
}

# wine_prefix_lock: takes the prefix's lock (beside the prefix: wineboot wants the
# prefix's directory empty the first time), waiting up to 10 minutes. The lock is held
# by this shell until it ends; wine commands close its descriptor (wine_run).
wine_prefix_lock() {
    exec {WINE_PREFIX_LOCK_FD}>"$WINEPREFIX.lock"
    flock -w 600 "$WINE_PREFIX_LOCK_FD"
}

# wine_prefix_stop_server: ends this prefix's wine server, and so all its processes.
wine_prefix_stop_server() {
    wineserver -k {WINE_PREFIX_LOCK_FD}>&- >/dev/null 2>&1 || true
    timeout 20 wineserver -w {WINE_PREFIX_LOCK_FD}>&- >/dev/null 2>&1 || true
}

# wine_prefix_create: a fresh prefix for an X server without a window manager. Wine's
# output goes to $WINEPREFIX.create.log, beside the prefix.
wine_prefix_create() {
    local fonts log=$WINEPREFIX.create.log
    wine_prefix_stop_server
    rm -rf -- "$WINEPREFIX"
    (
        unset DISPLAY WAYLAND_DISPLAY
        wine wineboot --init {WINE_PREFIX_LOCK_FD}>&- </dev/null >"$log" 2>&1 &&
            # Unmanaged: with no window manager, every hide and destroy would
            # otherwise wait 2 s for one.
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
                {WINE_PREFIX_LOCK_FD}>&- </dev/null >>"$log" 2>&1 &&
            # The server writes the registry out when it ends by itself.
            wineserver -w {WINE_PREFIX_LOCK_FD}>&- >>"$log" 2>&1
    ) || return 1
    # Wine draws its caption buttons with Marlett; without it they show as letters.
    fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p -- "$fonts"
    [[ ! -f /usr/share/wine/fonts/marlett.ttf ]] || cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    grep -q 'Managed"="N"' "$WINEPREFIX/user.reg" || {
        echo "the registry lacks the unmanaged X11 setting" >>"$log"
        return 1
    }
    touch -- "$WINE_PREFIX_READY"
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    [[ $# -eq 2 ]] || {
        echo "usage: $0 create|stop BUILD_DIR" >&2
        exit 2
    }
    wine_prefix_environment "$(realpath -e -- "$2")"
    wine_prefix_lock
    case $1 in
    # Wine's own start-up has now and then failed at once, whatever it ran: a failed
    # making is shown with wine's output and made once more.
    create)
        for attempt in 1 2; do
            wine_prefix_create && exit 0
            echo "$0: making the wine prefix $WINEPREFIX failed (attempt $attempt); wine's output:" >&2
            cat -- "$WINEPREFIX.create.log" >&2 || true
        done
        exit 1
        ;;
    stop) wine_prefix_stop_server ;;
    *) exit 2 ;;
    esac
fi
