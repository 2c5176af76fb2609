# shellcheck shell=bash source-path=SCRIPTDIR disable=SC2034
# (SC2034: the variables set here are read by the benches that source this file.)
# Shared by the benchmarks: the end-to-end harness (tests/e2e/harness.sh) does the
# set-up (Xvfb, trayer, private buses, the fake login manager, starting the program)
# and the clean-up; this file only adds finding the build and the statistics.
#
# The build directory is ${NOCTURO_BUILD_DIR:-<repo>/build}; it must hold nocturo,
# fake_logind, wait_selection_owner, bench_floor_window and map_event.

BENCH_DIR=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../tests/e2e/harness.sh
source "$BENCH_DIR/../tests/e2e/harness.sh"

# bench_begin NAME: starts the harness for the bench NAME with the built programs.
bench_begin() {
    local build_dir=${NOCTURO_BUILD_DIR:-$BENCH_DIR/../build} exe
    for exe in nocturo fake_logind wait_selection_owner bench_floor_window map_event; do
        [[ -x $build_dir/$exe ]] || {
            echo "bench: $build_dir/$exe is missing; build first (see bench/README.md)" >&2
            exit 2
        }
    done
    BENCH_BUILD_DIR=$build_dir
    BENCH_FLOOR=$(realpath -e -- "$build_dir/bench_floor_window")
    BENCH_MAP_EVENT=$(realpath -e -- "$build_dir/map_event")
    E2E_REPORT_PASS=0
    e2e_begin "bench-$1" "$build_dir/nocturo" "$build_dir/fake_logind" "$build_dir/wait_selection_owner"
}

# bench_program PROGRAM: the built PROGRAM's path; ends the bench when it is missing.
bench_program() {
    [[ -x $BENCH_BUILD_DIR/$1 ]] || {
        echo "bench: $BENCH_BUILD_DIR/$1 is missing; build first (see bench/README.md)" >&2
        exit 2
    }
    realpath -e -- "$BENCH_BUILD_DIR/$1"
}

# bench_qt_version: the version of the Qt Core library Nocturo runs with (6.4.2, ...).
bench_qt_version() {
    local core
    core=$(ldd "$E2E_NOCTURO" | awk '$1 ~ /^libQt6Core\.so/ { print $3 }')
    core=$(realpath -e -- "$core")
    echo "${core##*.so.}"
}

# bench_median NUMBER...: the median (the mean of the middle two for an even count).
bench_median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_min() {
    printf '%s\n' "$@" | sort -g | head -n 1
}

bench_max() {
    printf '%s\n' "$@" | sort -g | tail -n 1
}

# bench_ratio A B: A / B with two decimals.
bench_ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# bench_verdict VALUE LIMIT: "met" when VALUE <= LIMIT, else "MISSED".
bench_verdict() {
    awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'
}

# bench_status_field PID FIELD: a number from /proc/PID/status (VmRSS in kB, ...).
bench_status_field() {
    awk -v field="$2:" '$1 == field { print $2 }' "/proc/$1/status"
}

# bench_voluntary_switches PID: voluntary context switches of all the process's
# threads (Qt runs helper threads beside the main one, and every wake of any of
# them costs the same).
bench_voluntary_switches() {
    cat /proc/"$1"/task/*/status | awk '$1 == "voluntary_ctxt_switches:" { n += $2 } END { print n }'
}

# bench_cpu_ticks PID: user + system CPU time of the process in clock ticks.
bench_cpu_ticks() {
    # Fields 14 and 15 of /proc/PID/stat; the command name (field 2) may hold blanks,
    # so count from after its closing parenthesis.
    local stat
    stat=$(<"/proc/$1/stat")
    stat=${stat##*) }
    awk '{ print $12 + $13 }' <<<"$stat"
}
