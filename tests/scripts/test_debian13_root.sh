#!/usr/bin/env bash
# scripts/test-debian13's kept root and its runs, with stand-ins for mmdebstrap and for
# the suite, a folder of roots of the test's own, and mount and PID namespaces of the
# test's own, so that no mount or process of it can reach the machine:
# - a half-made root left with /proc and a bind mount in it is unmounted and removed,
#   and no file of the bound folder is lost;
# - a making killed hard leaves no mount behind, and the next run makes the root;
# - two runs at once each build in a copy of their own, and so does --shell;
# - a run stopped with TERM or KILL ends whole (no process of it holds the root's lock
#   any more), and its copy goes, at once or with the next run.
# Needs root (mounts, namespaces, chroot); in CI (CI=true) anything else fails.
# Usage: test_debian13_root.sh [TEST_DEBIAN13]
set -euo pipefail

begin=$SECONDS
log() {
    printf '[debian13_root +%ds] %s\n' $((SECONDS - begin)) "$*"
}
fail() {
    printf '[debian13_root +%ds] FAIL: %s\n' $((SECONDS - begin)) "$*" >&2
    exit 1
}

script=$(realpath -e -- "${1:-$(dirname -- "${BASH_SOURCE[0]}")/../../scripts/test-debian13}")
if [[ $(id -u) -ne 0 ]]; then
    [[ ${CI:-} != true ]] || fail "needs root"
    log "SKIP: needs root"
    exit 77
fi

if [[ -z ${NOCTURO_ROOT_TEST_WORK:-} ]]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/nocturo-root-test.XXXXXX")
    status=0
    # Whatever the test mounts or starts goes with these namespaces.
    NOCTURO_ROOT_TEST_WORK=$work unshare --mount --propagation private --pid --fork --kill-child \
        --mount-proc -- bash "${BASH_SOURCE[0]}" "$script" || status=$?
    rmdir -- "$work"
    exit "$status"
fi

work=$NOCTURO_ROOT_TEST_WORK
mount -t tmpfs -o mode=0755 tmpfs "$work"
roots=$work/roots
export NOCTURO_ROOTS=$roots
export PATH=$work/bin:$PATH
lock=$roots/trixie.lock
mkdir -p -- "$roots" "$work/bin" "$work/repo/scripts"

# The checkout: the script under test, a package list of one name, and the suite's
# stand-in, which runs in the root: "quick" ends at once; "hold" tells the test where it
# runs through /record/started, leaves a file in its copy and waits for /record/go,
# then checks that the file is still there.
cp -- "$script" "$work/repo/scripts/test-debian13"
printf '#!/bin/sh\necho stand-in-package\n' >"$work/repo/scripts/install-packages"
cat >"$work/repo/scripts/test" <<'EOF'
#!/bin/bash
set -e
case $(</record/mode) in
quick) ;;
hold)
    : >mine
    echo "$PWD" >/record/started
    until [[ -e /record/go ]]; do sleep 0.05; done
    [[ -e mine ]]
    ;;
esac
EOF
chmod +x -- "$work/repo/scripts/"*

# mmdebstrap's stand-in (the target is its last argument but one). "hang": mounts /proc
# and a tmpfs under the target, as the real one does for its packages' scripts, tells
# its process ID through $work/maker, and waits. "make": a root in which bash, env and
# sleep run, with /record for the suite's stand-in.
mkfifo -- "$work/maker"
cat >"$work/bin/mmdebstrap" <<EOF
#!/bin/bash
set -euo pipefail
target=\${*: -2:1}
mkdir -p -- "\$target"/{proc,sys,dev,tmp,etc,root,record}
case \$(<"$work/maker-mode") in
hang)
    mount -t proc proc "\$target/proc"
    mount -t tmpfs tmpfs "\$target/tmp"
    read -r pid _ </proc/self/stat
    echo "\$pid" >"$work/maker"
    exec sleep infinity
    ;;
make)
    for program in /bin/bash /usr/bin/env /usr/bin/sleep; do
        for file in "\$program" \$(ldd "\$program" | grep -o '/[^ ]*'); do
            mkdir -p -- "\$target\$(dirname -- "\$file")"
            cp -L -- "\$file" "\$target\$file"
        done
    done
    echo quick >"\$target/record/mode"
    ;;
esac
EOF
chmod +x -- "$work/bin/mmdebstrap"

run_number=0
# start_run: scripts/test-debian13 in the background; its PID in $run, its log in $run_log.
start_run() {
    run_number=$((run_number + 1))
    run_log=$work/run-$run_number.log
    "$work/repo/scripts/test-debian13" </dev/null >"$run_log" 2>&1 &
    run=$!
}
# finish_run EXPECTED: waits for the run and checks its status.
finish_run() {
    local status=0
    wait "$run" || status=$?
    ((status == $1)) || fail "run $run_number ended with status $status, not $1: $(tail -n 5 "$run_log")"
}
mounts_under() {
    findmnt -rn -o TARGET | grep -F -e "$1/" || true
}
# whole_within SECONDS: no process of a run holds the root's lock any more.
whole_within() {
    flock -x -w "$1" "$lock" true
}
# started ROOT: $where, where the suite's stand-in in ROOT runs, as it tells.
started() {
    local fd
    exec {fd}<>"$1/record/started"
    read -r -t 60 -u "$fd" where || fail "the suite did not start: $(tail -n 5 "$run_log")"
    exec {fd}<&-
}

log "a half-made root with /proc and a bind mount in it, then a making killed hard"
stale=$roots/trixie-0123456789abcdef.new
mkdir -p -- "$stale/proc" "$stale/bound" "$work/precious"
echo keep >"$work/precious/file"
mount -t proc proc "$stale/proc"
mount --bind "$work/precious" "$stale/bound"
echo hang >"$work/maker-mode"
start_run
exec {maker_fd}<>"$work/maker"
read -r -t 30 -u "$maker_fd" maker ||
    fail "the making did not start: $(tail -n 5 "$run_log"; findmnt -rn -o TARGET | grep -F "$roots/")"
exec {maker_fd}<&-
[[ -e $work/precious/file ]] || fail "a file of the folder bound into the old root was removed"
[[ ! -e $stale ]] || fail "the half-made root is still there"
kill -KILL "$maker"
status=0
wait "$run" || status=$?
((status != 0)) || fail "the run went on after its making was killed"
[[ -z $(mounts_under "$roots") ]] ||
    fail "the killed making left mounts behind: $(mounts_under "$roots")"
whole_within 10 || fail "something of the killed making still holds the lock"

log "the next run makes the root and runs the suite in a copy it removes after"
echo make >"$work/maker-mode"
start_run
finish_run 0
roots_made=("$roots"/trixie-*/.complete)
[[ ${#roots_made[@]} -eq 1 && -e ${roots_made[0]} ]] || fail "no root made: $(ls -a "$roots")"
root=$(dirname -- "${roots_made[0]}")
[[ -z $(ls -A -- "$root/runs" 2>/dev/null) ]] || fail "copies left in the root: $(ls -A -- "$root/runs")"
[[ -z $(mounts_under "$roots") ]] || fail "the run left mounts behind: $(mounts_under "$roots")"

log "two runs at once each build in a copy of their own"
echo hold >"$root/record/mode"
mkfifo -- "$root/record/started"
start_run
first=$run first_log=$run_log
started "$root"
first_copy=$where
start_run
started "$root"
second_copy=$where
[[ $first_copy != "$second_copy" ]] || fail "both runs build in $first_copy"
touch -- "$root/record/go"
finish_run 0
run=$first run_log=$first_log
finish_run 0
rm -- "$root/record/go"

log "--shell: a shell in a copy of its own, reading this script's input"
echo quick >"$root/record/mode"
# shellcheck disable=SC2016 # for the shell in the root
echo 'echo "$PWD" >/record/shell' | "$work/repo/scripts/test-debian13" --shell >"$work/shell.log" 2>&1 ||
    fail "the shell failed: $(tail -n 5 "$work/shell.log")"
[[ $(<"$root/record/shell") == /runs/?* ]] || fail "the shell ran in $(<"$root/record/shell")"

echo hold >"$root/record/mode"
for signal in TERM KILL; do
    log "a run stopped with $signal ends whole"
    start_run
    started "$root"
    copy=$root$where
    kill "-$signal" "$run"
    whole_within 20 || fail "after $signal, processes of the run still hold the lock"
    wait "$run" || true
    [[ -z $(mounts_under "$roots") ]] || fail "mounts left after $signal: $(mounts_under "$roots")"
    if [[ $signal == TERM ]]; then
        [[ ! -e $copy ]] || fail "the run stopped with TERM left its copy $copy"
    fi
done
log "the next run removes the copy the killed one left"
echo quick >"$root/record/mode"
start_run
finish_run 0
[[ -z $(ls -A -- "$root/runs" 2>/dev/null) ]] || fail "copies left in the root: $(ls -A -- "$root/runs")"
log PASS
