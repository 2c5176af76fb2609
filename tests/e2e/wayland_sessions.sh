# shellcheck shell=bash disable=SC2034 source-path=SCRIPTDIR
# GNOME's and Plasma's own Wayland sessions, headless, for the end-to-end tests (sourced
# after harness.sh): GNOME Shell (`--wayland --headless`) and KWin's virtual back end
# with plasmashell, each with its Xwayland. Real input goes through the desktop's own
# remote-input interface (org.gnome.Mutter.RemoteDesktop; org_kde_kwin_fake_input),
# the window's state is read from the compositor (GNOME Shell's Eval; a KWin script).
#
#   e2e_private_tmp "$@"          # first: re-runs the test in a mount namespace of its own
#   source harness.sh; source wayland_sessions.sh
#   e2e_begin NAME "$@"; e2e_start_buses
#   e2e_start_gnome_wayland without     # or: e2e_start_kwin_wayland
#   E2E_PROGRAM_PLATFORM=session e2e_start_program ...   # the platform Qt or the program picks
#   e2e_session_window "$E2E_PROGRAM_PID"   # "X Y W H minimised active kind decorated title"

E2E_SESSIONS_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
E2E_XWAYLAND=yes # no: the session offers no Xwayland (gnome-shell --no-x11; KWin without it)

# e2e_private_tmp ARG...: runs the calling test again, with the same arguments, in a
# mount and network namespace of its own with a fresh /tmp. mutter refuses a shared
# /tmp/.X11-unix it cannot write to (1755 on some machines), and both compositors pick
# Xwayland's display number themselves: a private /tmp and private abstract sockets keep
# them off the machine's X servers. Needs root, as CI runs; skips otherwise.
e2e_private_tmp() {
    if [[ -z ${E2E_IN_PRIVATE_TMP-} ]]; then
        if (($(id -u) != 0)); then
            echo "SKIP: a session of its own needs root (a mount namespace with a private /tmp)"
            exit 77
        fi
        # In a chroot (the Debian 13 root) "/" is no mount point and its propagation
        # cannot change: there the mounts stay with the chroot's own tree.
        local propagation=private
        mountpoint -q / || propagation=unchanged
        E2E_IN_PRIVATE_TMP=1 exec unshare --mount --net --propagation "$propagation" -- bash "$0" "$@"
    fi
    local keep=() path
    # The build and the sources stay reachable when they lie under /tmp.
    for path in "$(dirname -- "$(realpath -e -- "$1")")" "$E2E_SESSIONS_DIR"; do
        [[ $path == /tmp/* ]] && keep+=("$path")
    done
    mount -t tmpfs -o mode=1777 tmpfs /run/nocturo-tmp 2>/dev/null || {
        mkdir -p /run/nocturo-tmp && mount -t tmpfs -o mode=1777 tmpfs /run/nocturo-tmp
    } || { echo "FAIL: no tmpfs for the private /tmp" >&2; exit 1; }
    for path in "${keep[@]}"; do
        mkdir -p "/run/nocturo-tmp${path#/tmp}"
        mount --bind "$path" "/run/nocturo-tmp${path#/tmp}"
    done
    mount --move /run/nocturo-tmp /tmp
    mkdir -m 1777 /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
}

# e2e_session_env DESKTOP: the variables a login manager sets for a Wayland session of
# that desktop (GNOME or KDE), for everything started afterwards.
e2e_session_env() {
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=$1 NO_AT_BRIDGE=1
    export XDG_DATA_HOME=$E2E_DIR/data XDG_CACHE_HOME=$E2E_DIR/cache HOME=$E2E_DIR/home
    mkdir -p -- "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME"
}

# --- GNOME Shell on Wayland ---------------------------------------------------------

# e2e_start_gnome_wayland with|without: headless GNOME Shell on Wayland (1280 x 800),
# with or without the AppIndicator extension, its settings from a key file, Eval and
# Screenshot open to the test (--unsafe-mode). It needs a system bus: the private one
# (after e2e_start_buses). Ready once it started and its overview is closed. Exports
# WAYLAND_DISPLAY and DISPLAY (its Xwayland); sets E2E_SESSION=gnome.
e2e_start_gnome_wayland() {
    local extensions="[]" settings_dir=$E2E_DIR/config/glib-2.0/settings deadline no_x11=()
    [[ $E2E_XWAYLAND == yes ]] || no_x11=(--no-x11)
    [[ $1 == with ]] && extensions="['$E2E_GNOME_TRAY_EXTENSION']"
    e2e_session_env GNOME
    mkdir -p -- "$settings_dir"
    printf '[org/gnome/shell]\nenabled-extensions=%s\nwelcome-dialog-last-shown-version=%s\n' \
        "$extensions" "'999'" >"$settings_dir/keyfile"
    E2E_WAYLAND_DISPLAY=wayland-gnome
    GSETTINGS_BACKEND=keyfile XDG_SESSION_DESKTOP=gnome gnome-shell --wayland --headless \
        --virtual-monitor "${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT}" \
        --wayland-display "$E2E_WAYLAND_DISPLAY" --unsafe-mode "${no_x11[@]}" \
        >>"$E2E_DIR/gnome-shell.log" 2>&1 &
    E2E_GNOME_PID=$!
    E2E_STARTED_PIDS+=("$E2E_GNOME_PID")
    E2E_SESSION=gnome
    export WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY
    e2e_wait_state yes 60 0.1 e2e_gnome_shell_started_since 0 || {
        e2e_is_running "$E2E_GNOME_PID" || e2e_fail "GNOME Shell ended at start: $(tail -n 5 "$E2E_DIR/gnome-shell.log")"
        e2e_fail "GNOME Shell did not start within 60 s"
    }
    if [[ $E2E_XWAYLAND == yes ]]; then
        DISPLAY=$(e2e_gnome_eval 'imports.gi.GLib.getenv("DISPLAY")')
        XAUTHORITY=$(e2e_gnome_eval 'imports.gi.GLib.getenv("XAUTHORITY")')
        [[ -n $DISPLAY ]] || e2e_fail "GNOME Shell started no Xwayland"
        export DISPLAY XAUTHORITY
    fi
    if [[ $1 == with ]]; then
        e2e_wait_state yes 30 0.1 e2e_sni_host_registered ||
            e2e_fail "the AppIndicator extension's watcher did not come within 30 s"
    fi
    e2e_wait_state yes 20 0.2 e2e_close_gnome_overview || e2e_fail "GNOME Shell's overview could not be closed"
    e2e_wait_state no 10 0.05 e2e_gnome_overview_active || e2e_fail "GNOME Shell's overview stayed open"
}

# e2e_gnome_eval CODE: GNOME Shell evaluates the JavaScript; prints its result (a string
# as it is, without the quotes). Fails when the shell threw.
e2e_gnome_eval() {
    local reply
    reply=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1") || return 1
    [[ $reply == "(true, "* ]] || return 1
    reply=${reply#"(true, '"}
    reply=${reply%"')"}
    reply=${reply#\"}
    echo "${reply%\"}"
}

# e2e_gnome_window_js PID: a JavaScript expression, the process's normal windows as
# "X Y W H minimised active kind decorated|title" lines joined by " ;; ".
e2e_gnome_window_js() {
    echo "global.display.list_all_windows().filter(w => w.get_pid() == $1 && w.get_window_type() == 0)
        .map(w => { const r = w.get_frame_rect();
            return [r.x, r.y, r.width, r.height, w.minimized, w.has_focus(),
                w.get_client_type() ? 'x11' : 'wayland', w.decorated].join(' ') + '|' + w.get_title(); })
        .join(' ;; ')"
}

# e2e_gnome_token: an activation token made as GNOME Shell's dash launches an application
# (its launch context's startup notification ID), without the launch itself.
e2e_gnome_token() {
    e2e_gnome_eval 'const Gio = imports.gi.Gio;
        const context = global.create_app_launch_context(global.display.get_current_time_roundtrip(), -1);
        const app = Gio.AppInfo.create_from_commandline("/bin/true", "nocturo",
            Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION);
        context.get_startup_notify_id(app, [])'
}

# --- KWin on Wayland, with plasmashell --------------------------------------------------

# e2e_start_kwin_wayland: KWin's virtual back end (1280 x 800) with Xwayland; the test's
# input tool (python3) is trusted with fake input and activation tokens through a desktop
# entry, the way Plasma's own tools are (KWIN_WAYLAND_NO_PERMISSION_CHECKS would leave
# plasmashell unprivileged, and KWin would refuse its activation tokens). Exports WAYLAND_DISPLAY
# and DISPLAY (its Xwayland); sets E2E_SESSION=kwin.
e2e_start_kwin_wayland() {
    local kwin=$E2E_DIR/kwin_wayland sycoca=kbuildsycoca6 sockets keys deadline xwayland=(--xwayland)
    [[ $E2E_XWAYLAND == yes ]] || xwayland=()
    command -v kbuildsycoca6 >/dev/null || sycoca=kbuildsycoca5
    e2e_session_env KDE
    export KDE_FULL_SESSION=true XDG_SESSION_DESKTOP=KDE
    # As Plasma 6's start-up does: its menu of applications, by which KDE's database finds
    # the desktop entries (Plasma 5's library falls back to its own "kf5-" menu).
    [[ ! -f /etc/xdg/menus/plasma-applications.menu ]] || export XDG_MENU_PREFIX=plasma-
    KDE_SESSION_VERSION=5
    command -v kded6 >/dev/null && KDE_SESSION_VERSION=6
    export KDE_SESSION_VERSION
    mkdir -p -- "$XDG_DATA_HOME/applications"
    printf '[Desktop Entry]\nType=Application\nName=Nocturo e2e input\nExec=%s\nX-KDE-Wayland-Interfaces=%s\n' \
        "$(readlink -f /usr/bin/python3)" org_kde_kwin_fake_input,org_kde_plasma_window_management >"$XDG_DATA_HOME/applications/nocturo-e2e-input.desktop"
    $sycoca --noincremental >>"$E2E_DIR/kbuildsycoca.log" 2>&1
    # The packaged binary carries a file capability (cap_sys_resource), which exec refuses
    # where the process may not gain it; a plain copy runs the same.
    cp -- "$(command -v kwin_wayland)" "$kwin"
    E2E_WAYLAND_DISPLAY=wayland-kwin
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$kwin" --virtual --width "$E2E_SCREEN_WIDTH" \
        --height "$E2E_SCREEN_HEIGHT" --socket "$E2E_WAYLAND_DISPLAY" --no-lockscreen \
        "${xwayland[@]}" \
        >>"$E2E_DIR/kwin.log" 2>&1 &
    E2E_KWIN_PID=$!
    E2E_STARTED_PIDS+=("$E2E_KWIN_PID")
    E2E_SESSION=kwin
    export WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY
    deadline=$(e2e_deadline 30)
    until [[ -S $XDG_RUNTIME_DIR/$E2E_WAYLAND_DISPLAY ]] && e2e_bus_has_name org.kde.KWin; do
        e2e_is_running "$E2E_KWIN_PID" || e2e_fail "KWin ended at start: $(tail -n 5 "$E2E_DIR/kwin.log")"
        e2e_before "$deadline" || e2e_fail "KWin did not start within 30 s"
        sleep 0.1
    done
    # KWin 6 starts Xwayland when the first X client connects, on a socket it listens on
    # at once: in this private /tmp, the only one. Its clients' key (when it uses one)
    # lies in the runtime folder.
    sockets=(/tmp/.X11-unix/X[0-9]*)
    until [[ $E2E_XWAYLAND == no ]] || [[ -S ${sockets[0]} ]]; do
        e2e_before "$deadline" || e2e_fail "KWin offered no Xwayland within 30 s"
        sleep 0.1
        sockets=(/tmp/.X11-unix/X[0-9]*)
    done
    [[ $E2E_XWAYLAND == no ]] || export DISPLAY=:${sockets[0]##*/X}
    keys=("$XDG_RUNTIME_DIR"/xauth_*)
    if [[ -f ${keys[0]} ]]; then
        export XAUTHORITY=${keys[0]}
    else
        unset XAUTHORITY
    fi
    # KWin 5.27 finds a client's desktop entry only in a database rebuilt after its first
    # lookup: one refused connection, a rebuild, then fake input is granted.
    # KWin reads the rebuilt database when it notices the file changed: under load that
    # can take a while, so the rebuild is repeated.
    local attempt
    for attempt in 1 2 3; do
        ! e2e_kwin_input move 1 1 2>/dev/null || return 0
        $sycoca --noincremental >>"$E2E_DIR/kbuildsycoca.log" 2>&1
        ! e2e_wait_state yes 10 0.5 e2e_kwin_input move 1 1 2>/dev/null || return 0
    done
    e2e_fail "KWin does not take the test's fake input"
}

# e2e_start_plasma: what draws Plasma's panel and tray in the KWin session: kded (the
# StatusNotifierWatcher), the activity manager (plasmashell aborts without it) and
# plasmashell, on Wayland. Ready when the watcher has plasmashell's host.
e2e_start_plasma() {
    local kded=kded6
    command -v "$kded" >/dev/null || kded=kded5
    QT_QPA_PLATFORM=wayland $kded >>"$E2E_DIR/$kded.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    gdbus wait --session --timeout 30 "org.kde.$kded" || e2e_fail "$kded did not come on the bus"
    QT_QPA_PLATFORM=wayland "$E2E_KACTIVITYMANAGERD" >>"$E2E_DIR/kactivitymanagerd.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    gdbus wait --session --timeout 30 org.kde.ActivityManager || e2e_fail "no activity manager"
    QT_QPA_PLATFORM=wayland plasmashell --no-respawn >>"$E2E_DIR/plasmashell.log" 2>&1 &
    E2E_STARTED_PIDS+=("$!")
    e2e_wait_state yes 90 0.2 e2e_sni_host_registered || e2e_fail "plasmashell's tray did not come within 90 s"
}

# Plasma 5 and 6 keep the activity manager in different folders.
E2E_KACTIVITYMANAGERD=/usr/libexec/kactivitymanagerd
[[ -x $E2E_KACTIVITYMANAGERD ]] || E2E_KACTIVITYMANAGERD=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd

# e2e_kwin_input ACTION...: real input through KWin's fake input (kwin_wayland.py input).
e2e_kwin_input() {
    /usr/bin/python3 "$E2E_SESSIONS_DIR/kwin_wayland.py" input "$@"
}

# e2e_kwin_script CODE: KWin runs the JavaScript; prints what it print()ed (KWin logs it).
e2e_kwin_script() {
    local file mark=$RANDOM$RANDOM deadline
    file=$E2E_DIR/script-$mark.js
    printf 'print("begin-%s");\n%s\nprint("end-%s");\n' "$mark" "$1" "$mark" >"$file"
    gdbus call --session --timeout 10 --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.loadScript "$file" "e2e$mark" >/dev/null || return 1
    gdbus call --session --timeout 10 --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.start >/dev/null
    deadline=$(e2e_deadline 5)
    until grep -q "end-$mark" "$E2E_DIR/kwin.log"; do
        e2e_before "$deadline" || break
        sleep 0.05
    done
    gdbus call --session --timeout 10 --dest org.kde.KWin --object-path /Scripting \
        --method org.kde.kwin.Scripting.unloadScript "e2e$mark" >/dev/null
    sed -n "/begin-$mark/,/end-$mark/{/-$mark/!s/^js: //p}" "$E2E_DIR/kwin.log"
}

# The windows and the active one in both KWin 5's and KWin 6's scripting interface.
E2E_KWIN_WINDOWS='(workspace.windowList ? workspace.windowList() : workspace.clientList())'
E2E_KWIN_ACTIVE='(workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient)'

# --- Both sessions ----------------------------------------------------------------------

# e2e_session_window PID: the process's normal window as the compositor sees it, one line
# "X Y W H MINIMISED ACTIVE KIND DECORATED|TITLE": the frame's place and size,
# true/false, x11 or wayland, whether the desktop draws its frame. Nothing while the
# window is not on the screen nor in the window list (hidden).
e2e_session_window() {
    if [[ $E2E_SESSION == gnome ]]; then
        e2e_gnome_eval "$(e2e_gnome_window_js "$1")" | sed 's/ ;; .*//'
    else
        # KWin 6's scripts do not tell an X11 window from a Wayland one: Xwayland does.
        local kind=wayland
        [[ -z $(timeout 5 xdotool search --pid "$1" 2>/dev/null) ]] || kind=x11
        e2e_kwin_script "$E2E_KWIN_WINDOWS.filter(c => c.pid == $1 && c.normalWindow).forEach(c => print(
            [c.frameGeometry.x, c.frameGeometry.y, c.frameGeometry.width, c.frameGeometry.height, c.minimized,
             c == $E2E_KWIN_ACTIVE, '$kind', !c.noBorder].join(' ') + '|' + c.caption));" |
            head -n 1
    fi
}

# e2e_session_window_is PID STATE: the window is in STATE: shown (on the screen), active
# (shown and focused), minimised (in the window list), hidden (neither), armed (shown or
# minimised, the title showing the time).
e2e_session_window_is() {
    local line x y w h minimised active kind decorated
    line=$(e2e_session_window "$1")
    read -r x y w h minimised active kind decorated <<<"${line%%|*}"
    case $2 in
        hidden) [[ -z $line ]] ;;
        shown) [[ -n $line && $minimised == false ]] ;;
        active) [[ $minimised == false && $active == true ]] ;;
        minimised) [[ $minimised == true ]] ;;
        armed) [[ -n $line && ${line#*|} == "System Time: "* ]] ;;
    esac
}

# e2e_wait_session_window PID STATE [SECONDS]: waits until the window is in STATE.
e2e_wait_session_window() {
    e2e_wait_state yes "${3:-10}" 0.2 e2e_session_window_is "$1" "$2"
}

# e2e_session_click X Y [BUTTON]: a real click at screen position X, Y.
e2e_session_click() {
    if [[ $E2E_SESSION == gnome ]]; then
        /usr/bin/python3 "$E2E_SESSIONS_DIR/gnome_input.py" move "$1" "$2" sleep 0.2 click "${3:-1}"
    else
        e2e_kwin_input move "$1" "$2" sleep 0.2 click "${3:-1}"
    fi
}

# e2e_session_minimise_key: the desktop's minimise shortcut (Super+H; Meta+PgDown).
e2e_session_minimise_key() {
    if [[ $E2E_SESSION == gnome ]]; then
        /usr/bin/python3 "$E2E_SESSIONS_DIR/gnome_input.py" combo Super_L h
    else
        e2e_kwin_input combo 125 109 # KEY_LEFTMETA, KEY_PAGEDOWN
    fi
}

# e2e_session_activate PID: what the window list does with a click on the window.
e2e_session_activate() {
    if [[ $E2E_SESSION == gnome ]]; then
        e2e_gnome_eval "global.display.list_all_windows().filter(w => w.get_pid() == $1 && w.get_window_type() == 0)
            .forEach(w => w.activate(global.display.get_current_time_roundtrip()))" >/dev/null
    else
        e2e_kwin_script "$E2E_KWIN_WINDOWS.filter(c => c.pid == $1 && c.normalWindow).forEach(c => {
            c.minimized = false;
            if (workspace.activeWindow !== undefined) workspace.activeWindow = c; else workspace.activeClient = c; });" \
            >/dev/null
    fi
}

# e2e_session_screenshot NAME: the whole screen into $E2E_OUT/NAME.png; prints the path.
e2e_session_screenshot() {
    local file=$E2E_OUT/$1.png
    if [[ $E2E_SESSION == gnome ]]; then
        gdbus call --session --dest org.gnome.Shell.Screenshot --object-path /org/gnome/Shell/Screenshot \
            --method org.gnome.Shell.Screenshot.Screenshot false false "$file" >/dev/null
    else
        /usr/bin/python3 "$E2E_SESSIONS_DIR/kwin_wayland.py" screenshot "$file"
    fi && echo "$file"
}

# e2e_red_centre PNG X Y W H: the centre "X Y" of the red pixels (the program's icon is a
# red clock) in that part of the picture; fails when there are none.
e2e_red_centre() {
    convert "$1" -crop "$4x$5+$2+$3" +repage txt:- | awk -v x0="$2" -v y0="$3" -F'[ ,:()]+' '
        NR > 1 && $3 > 200 && $4 < 60 && $5 < 60 { sx += $1; sy += $2; n++ }
        END { if (!n) exit 1; printf "%d %d\n", x0 + sx / n, y0 + sy / n }'
}

# e2e_session_icon_centre: the screen position "X Y" of the program's icon in the
# desktop's tray (GNOME's top bar; Plasma's panel at the bottom), once it is drawn.
e2e_session_icon_centre() {
    local shot deadline
    deadline=$(e2e_deadline 10)
    while true; do
        shot=$(e2e_session_screenshot tray) || e2e_fail "no screenshot"
        if [[ $E2E_SESSION == gnome ]]; then
            e2e_red_centre "$shot" 700 0 580 32 && return 0
        else
            e2e_red_centre "$shot" 700 740 580 60 && return 0
        fi
        e2e_before "$deadline" || e2e_fail "the desktop drew no icon of the program within 10 s"
        sleep 0.5
    done
}

# e2e_launcher_token: a token handed to a program started as this desktop's launcher
# does it, as "NAME=VALUE" for its environment: GNOME 43's dash (GLib 2.74) sets only
# DESKTOP_STARTUP_ID, for an entry with StartupNotify=true; Plasma's launchers set
# XDG_ACTIVATION_TOKEN from an xdg-activation token.
e2e_launcher_token() {
    if [[ $E2E_SESSION == gnome ]]; then
        echo "DESKTOP_STARTUP_ID=$(e2e_gnome_token)"
    else
        echo "XDG_ACTIVATION_TOKEN=$(/usr/bin/python3 "$E2E_SESSIONS_DIR/kwin_wayland.py" token nocturo)"
    fi
}

# e2e_session_start_button PID: the screen position "X Y" of the Start button of the
# process's shown window, from its frame: the client area (333 x 139) sits centred
# across the frame and at its bottom, whatever title bar the desktop or Qt draws.
e2e_session_start_button() {
    local line x y w h
    line=$(e2e_session_window "$1")
    read -r x y w h _ <<<"$line"
    [[ -n $line ]] || e2e_fail "the window is not on the screen"
    echo "$((x + (w - 333) / 2 + E2E_START_BUTTON_CENTRE[0])) $((y + h - 139 + E2E_START_BUTTON_CENTRE[1]))"
}

# e2e_expect_session_window_centred PID: fails unless the window's frame sits centred on
# the screen (within a pixel) and the desktop draws it.
e2e_expect_session_window_centred() {
    local line x y w h decorated
    line=$(e2e_session_window "$1")
    read -r x y w h _ _ _ decorated <<<"${line%%|*}"
    e2e_log "the window: ${line%%|*}"
    ((x >= (E2E_SCREEN_WIDTH - w) / 2 - 1 && x <= (E2E_SCREEN_WIDTH - w) / 2 + 1 &&
        y >= (E2E_SCREEN_HEIGHT - h) / 2 - 1 && y <= (E2E_SCREEN_HEIGHT - h) / 2 + 1)) ||
        e2e_fail "the window's frame ${w}x$h is at $x,$y, not centred at $(((E2E_SCREEN_WIDTH - w) / 2)),$(((E2E_SCREEN_HEIGHT - h) / 2))"
    [[ $decorated == true ]] || e2e_fail "the desktop does not frame the window (it draws its own title bar)"
}

# e2e_session_minimise_by_desktop PID: the desktop minimises the window itself (the
# shell's minimise; a KWin script), as its window list or a title bar button would.
e2e_session_minimise_by_desktop() {
    if [[ $E2E_SESSION == gnome ]]; then
        e2e_gnome_eval "global.display.list_all_windows().filter(w => w.get_pid() == $1).forEach(w => w.minimize())" >/dev/null
    else
        e2e_kwin_script "$E2E_KWIN_WINDOWS.filter(c => c.pid == $1 && c.normalWindow).forEach(c => c.minimized = true);" >/dev/null
    fi
}

# e2e_session_way_back_steps PID ITEM PROGRAM MINIMISED_TO: the ways back both desktops
# offer once the icon is there, for the armed window of PID (the program PROGRAM, its
# StatusNotifierItem ITEM; MINIMISED_TO "hidden" where the program sees a minimise,
# "minimised" where it cannot): "Apri" after the desktop's own minimise, a second start
# with the launcher's token over a covering window and after the minimise key, and
# starts with a used or a malformed token.
e2e_session_way_back_steps() {
    local pid=$1 item=$2 program=$3 minimised_to=$4 apri cover used launch_variable
    e2e_check "minimised by the desktop, the window goes to the icon; \"Apri\" brings it back"
    e2e_session_minimise_by_desktop "$pid"
    e2e_wait_session_window "$pid" "$minimised_to" 5 || e2e_fail "minimised, the window stayed $(e2e_session_window "$pid")"
    apri=$(e2e_expect_sni_menu "$item" | awk '$2 == "_Apri" { print $1 }')
    e2e_sni_menu_click "$item" "$apri"
    e2e_wait_session_window "$pid" active 5 || e2e_fail "\"Apri\" left the window $(e2e_session_window "$pid")"
    e2e_wait_session_window "$pid" armed 3 || e2e_fail "the schedule stopped: $(e2e_session_window "$pid")"

    e2e_check "a second start with the launcher's token brings the covered window forward"
    e2e_install_program "$E2E_NOCTURO" "$(e2e_ini Countdown=1 AutoCountdown=0 HH=2 mm=0 ss=0 mode=0)"
    e2e_launch_program
    cover=$E2E_PROGRAM_PID
    e2e_wait_session_window "$cover" active 30 || e2e_fail "the other window did not come up active"
    E2E_PROGRAM_EXE=$program
    E2E_PROGRAM_LOG=$E2E_DIR/second-start.log
    E2E_PROGRAM_ENV=("$(e2e_launcher_token)")
    e2e_log "launched with ${E2E_PROGRAM_ENV[0]}"
    e2e_launch_program
    e2e_wait_exit "$E2E_PROGRAM_PID" 30
    e2e_wait_session_window "$pid" active 5 || e2e_fail "the second start left the window $(e2e_session_window "$pid")"

    e2e_check "minimised to the icon, a second start with the launcher's token shows it again"
    e2e_session_minimise_key
    e2e_wait_session_window "$pid" "$minimised_to" 5 || e2e_fail "the minimise key left the window $(e2e_session_window "$pid")"
    E2E_PROGRAM_ENV=("$(e2e_launcher_token)")
    e2e_launch_program
    e2e_wait_exit "$E2E_PROGRAM_PID" 30
    e2e_wait_session_window "$pid" active 5 || e2e_fail "the second start left the window $(e2e_session_window "$pid")"
    e2e_wait_session_window "$pid" armed 3 || e2e_fail "the schedule stopped: $(e2e_session_window "$pid")"
    e2e_screenshot ended >/dev/null || e2e_log "no screenshot"

    e2e_check "a second start with a used or a malformed token leaves the window shown and armed"
    used=${E2E_PROGRAM_ENV[0]}
    for launch_variable in "$used" "${used%%=*}=not-a-token"; do
        E2E_PROGRAM_ENV=("$launch_variable")
        e2e_launch_program
        e2e_wait_exit "$E2E_PROGRAM_PID" 30
        e2e_wait_session_window "$pid" shown 5 || e2e_fail "after a start with $launch_variable: $(e2e_session_window "$pid")"
        e2e_session_window_is "$pid" armed || e2e_fail "the schedule stopped: $(e2e_session_window "$pid")"
    done
}
