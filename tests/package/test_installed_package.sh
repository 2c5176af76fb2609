#!/usr/bin/env bash
# The Debian package as a user gets it: scripts/package builds it (and fails on any
# lintian error); apt-get installs it with the libraries it depends on; an ordinary
# user with a fresh home runs /usr/bin/nocturo (installed_program.sh, as "nobody" when
# this runs as root); apt-get remove takes every file of it away. The package is
# removed at the end whatever happens.
# A nocturo package installed already: in CI (CI=true) it is one an interrupted run
# left, and it is purged first (the test fails when that fails); elsewhere exit status
# 77 (skipped), since the test would replace it and take it away.
# Usage: test_installed_package.sh BUILD_DIR FAKE_LOGIND WAIT_SELECTION_OWNER
set -euo pipefail

repo=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(realpath -e -- "$1")
fake_logind=$(realpath -e -- "$2")
wait_selection_owner=$(realpath -e -- "$3")
out=$build_dir/e2e-out/installed_package
begin=$SECONDS

log() {
    printf '[installed_package +%ds] %s\n' $((SECONDS - begin)) "$*"
}

fail() {
    printf '[installed_package +%ds] FAIL: %s\n' $((SECONDS - begin)) "$*" >&2
    exit 1
}

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
apt_get() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}

package_state() {
    dpkg-query -W -f='${Status}' nocturo 2>/dev/null || true
}

# One run at a time on a machine: the package is the machine's, not the test's.
exec 9>"${TMPDIR:-/tmp}/nocturo-installed-package.lock"
flock -w 1800 9 || fail "another run of this test holds the lock"

installed() {
    [[ -n $(package_state) && $(package_state) != *not-installed ]]
}

if installed; then
    if [[ ${CI:-} != true ]]; then
        log "SKIP: a nocturo package is on this machine already ($(package_state))"
        exit 77
    fi
    log "CI: purging the nocturo package an interrupted run left ($(package_state))"
    purged=$(apt_get purge nocturo 2>&1 || "${as_root[@]}" dpkg --purge nocturo 2>&1) || true
    ! installed || fail "cannot purge the nocturo package left installed ($(package_state)): $purged"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nocturo-package.XXXXXX")
chmod 0755 -- "$work"
end_test() {
    local status=$?
    if installed; then
        log "removing the package left installed"
        apt_get purge nocturo >/dev/null 2>&1 || "${as_root[@]}" dpkg --purge nocturo || true
    fi
    if ((status != 0)) && [[ -d $work/out/installed_package ]]; then
        mkdir -p -- "$out"
        cp -r -- "$work/out/installed_package/." "$out/" 2>/dev/null || true
        log "logs and screenshots kept in $out"
    fi
    chmod -R u+rwX -- "$work" 2>/dev/null || true
    "${as_root[@]}" rm -rf -- "$work"
    ((status != 0)) || log "PASS"
}
trap end_test EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

log "building the package (scripts/package --deb-only)"
NOCTURO_PACKAGE_BUILD=$work "$repo/scripts/package" --deb-only "$work/dist"
debs=("$work"/dist/nocturo_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || fail "scripts/package made no .deb"

log "checking the package's fields and files"
[[ $(dpkg-deb -f "$deb" Version) == 1.3 ]] || fail "version $(dpkg-deb -f "$deb" Version)"
[[ $(dpkg-deb -f "$deb" Recommends) == systemd ]] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line. Debian 13 renamed some libraries for the 64-bit
# time_t (libqt6core6t64, which provides libqt6core6).
depends_names=$(tr ',|' '\n' <<<"$depends" | awk '{ print $1 }')
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libstdc++6; do
    grep -qxF -e "$library" -e "${library}t64" <<<"$depends_names" ||
        fail "Depends lacks $library: $depends"
done
dpkg-deb -x "$deb" "$work/contents"
file -b "$work/contents/usr/bin/nocturo" | grep -q ', stripped' || fail "/usr/bin/nocturo is not stripped"
for file in usr/share/applications/nocturo.desktop usr/share/metainfo/org.nocturo.nocturo.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/nocturo.png usr/share/doc/nocturo/copyright \
    usr/share/doc/nocturo/changelog.gz usr/share/man/man1/nocturo.1.gz; do
    [[ -f $work/contents/$file ]] || fail "the package lacks /$file"
done
# Every file and link of the package (its folders may be shared with other packages).
mapfile -t package_files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|')
[[ " ${package_files[*]} " == *" /usr/bin/nocturo "* ]] ||
    fail "no /usr/bin/nocturo among the package's files: ${package_files[*]}"

log "installing it with apt-get install $deb"
apt_get install --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 ||
    fail "apt-get install failed: $(cat "$work/apt-install.log")"
[[ $(package_state) == "install ok installed" ]] || fail "after apt-get install: $(package_state)"
for file in "${package_files[@]}"; do
    [[ -e $file || -L $file ]] || fail "not installed: $file"
done

# The program runs as an ordinary user with a fresh home: "nobody" when this runs as
# root. That user reads the scripts and helpers from copies of its own.
mkdir -p -- "$work/tests/e2e" "$work/tests/support" "$work/tests/package" "$work/bin"
cp -- "$repo/tests/e2e/harness.sh" "$work/tests/e2e/"
cp -- "$repo/tests/support/private_bus.sh" "$work/tests/support/"
cp -- "$repo/tests/package/installed_program.sh" "$work/tests/package/"
cp -- "$fake_logind" "$wait_selection_owner" "$work/bin/"
chmod -R a+rX -- "$work/tests" "$work/bin"
mkdir -m 0700 -- "$work/home" "$work/out"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup -- "$work/home" "$work/out"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
log "running /usr/bin/nocturo as $(if ((${#as_user[@]})); then echo nobody; else id -un; fi)"
"${as_user[@]}" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$work/home" \
    NOCTURO_E2E_OUT="$work/out" TMPDIR=/tmp \
    bash "$work/tests/package/installed_program.sh" \
    "$work/bin/$(basename -- "$fake_logind")" "$work/bin/$(basename -- "$wait_selection_owner")" ||
    fail "the installed program failed its checks"

log "apt-get remove nocturo takes every file away"
apt_get remove nocturo >"$work/apt-remove.log" 2>&1 ||
    fail "apt-get remove failed: $(cat "$work/apt-remove.log")"
for file in "${package_files[@]}"; do
    [[ ! -e $file && ! -L $file ]] || fail "left after apt-get remove: $file"
done
[[ ! -e /usr/share/doc/nocturo ]] || fail "left after apt-get remove: /usr/share/doc/nocturo"
[[ -z $(package_state) || $(package_state) == *not-installed ]] ||
    fail "after apt-get remove: $(package_state)"
