#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (and, when run as root,
# the tests root skips, again as an unprivileged user), then the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded parts (real-time schedule,
# motion, window, stress) under ThreadSanitizer, and each fuzz target for a minute. Any failing
# test, sanitizer report or fuzzer finding fails the run, and every step has a time limit, so
# that a hang fails it too. Each phase prints its time, and the run ends with a table of them.
#
#     scripts/test.sh           everything, as CI runs it
#     scripts/test.sh --quick   the normal build and its tests only: the answer while you work
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
sanitizers="$PWD/tests/sanitizers"

# Phases and their times, printed as each ends and again, all together, when the run ends.
phase="" phase_start=$SECONDS
phase_times=()
declare -A background background_start
end_phase() {
    [ -n "$phase" ] || return 0
    local took=$((SECONDS - phase_start))
    printf -- '---- %s: %d s\n' "$phase" "$took"
    phase_times+=("$(printf '%6d s  %s' "$took" "$phase")")
    phase=""
}
step() {
    end_phase
    phase="$*" phase_start=$SECONDS
    printf '\n==== %s\n' "$*"
}
# A run that fails leaves no build of its own running behind it.
stop_tree() {
    local child
    for child in $(pgrep -P "$1"); do stop_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
finish() {
    local status=$?
    for pid in "${background[@]}"; do stop_tree "$pid"; done
    end_phase
    printf '\n==== phase times\n'
    printf '%s\n' "${phase_times[@]}"
    printf '%6d s  in all (exit %d)\n' "$SECONDS" "$status"
}
trap finish EXIT

# ccache, where the machine has it, makes a second run on the same machine quick; a fresh machine
# builds everything, and nothing needs it. The precompiled headers are safe to cache this way.
configure=(cmake -S .)
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Seconds any one test may take before ctest stops it as hung; the longest take under a minute,
# under the sanitizers too.
test_timeout=600

# A build of its own per sanitizer, without the benchmarks, its debug information at DEBUG
# (-g, or -g1 for line tables only). -O1 keeps the stacks readable and the tests quick. These
# builds precompile no headers, so that a source that leaves out an include it needs fails to
# compile here even where the normal build's precompiled headers hide it.
sanitized_build() {
    local dir="$1" debug="$2" flags="$3"
    shift 3
    "${configure[@]}" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DSTEPTRACE_BUILD_BENCH=OFF \
        -DSTEPTRACE_PCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="$debug" \
        -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer $flags" >/dev/null
    cmake --build "$dir" -j"$jobs" "$@"
}

# A build that runs in the background at the lowest priority while a test phase leaves the cores
# idle (tests that wait on timers and child processes), so that it costs the run little time;
# await_build waits for it and fails the run, with its log, if it failed, and puts its time in
# the table, marked as spent in the background.
build_in_background() {
    local name="$1"
    shift
    mkdir -p build-logs
    rm -f "build-logs/$name.end"
    (renice -n 19 -p "$BASHPID" >/dev/null && "$@" && echo "$SECONDS" >"build-logs/$name.end") \
        >"build-logs/$name.log" 2>&1 &
    background[$name]=$!
    background_start[$name]=$SECONDS
}
await_build() {
    local name="$1"
    printf 'waiting for the %s build\n' "$name"
    local pid="${background[$name]}"
    unset "background[$name]"
    wait "$pid" || { tail -n 60 "build-logs/$name.log"; exit 1; }
    local took=$(($(cat "build-logs/$name.end") - background_start[$name]))
    printf -- '---- %s build (in the background): %d s\n' "$name" "$took"
    phase_times+=("$(printf '%6d s  (in the background) the %s build' "$took" "$name")")
}

fuzz_targets=(fuzz_plotload fuzz_textconv fuzz_hpgl fuzz_hpglread fuzz_svg)
fuzz_build() {
    "${configure[@]}" -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSTEPTRACE_BUILD_FUZZ=ON \
        -DSTEPTRACE_BUILD_TESTS=OFF -DSTEPTRACE_BUILD_BENCH=OFF -DSTEPTRACE_BUILD_GUI=OFF
    cmake --build build-fuzz -j"$jobs" --target "${fuzz_targets[@]}"
}
# Line tables are all a sanitizer's stack needs to name every frame, inlined ones too, with its
# file and line, and the AddressSanitizer tree, the largest, compiles in two thirds of the time
# on them. The ThreadSanitizer tree keeps full debug information: tsan.supp names inlined frames.
asan_build() {
    sanitized_build build-asan -g1 \
        "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
}
tsan_build() {
    sanitized_build build-tsan -g "-fsanitize=thread" \
        --target realtime_tests motion_tests ui_tests stress_tests stress_window
}

step "includes point down the house"
./scripts/check-includes.sh

step "locks held where the code says (clang's thread-safety analysis)"
./scripts/check-locks.sh

step "no function longer than 100 lines"
./scripts/check-function-length.py

step "build and test"
"${configure[@]}" -B build >/dev/null
cmake --build build -j"$jobs"
# The tests wait on timers and child processes much of the time; the sanitizer and fuzz builds
# take the cores they leave idle.
if ((!quick)); then
    build_in_background asan asan_build
    build_in_background fuzz fuzz_build
fi
ctest --test-dir build --output-on-failure -j"$jobs" --timeout "$test_timeout"
./scripts/check-package.sh build
if ((quick)); then
    echo "quick: the sanitizer builds and the fuzzers are left to the full run"
    exit 0
fi

# Some tests skip as root, who reads any file. CI runs as root, so the tests a root run skips
# run once more as the user nobody, from a copy of their program in a folder open to it (the work
# tree may lie under a home folder closed to others); a skip or failure there fails the step.
step "tests that root skips, as an unprivileged user"
if (($(id -u) == 0)); then
    unprivileged() {
        timeout -k 10 "$test_timeout" setpriv --reuid=nobody --regid=nogroup --clear-groups \
            --reset-env "$@"
    }
    reachable="$(mktemp -d)"
    chmod 755 "$reachable"
    for suite in text_tests reliability_tests; do
        skipped="$(build/tests/$suite 2>/dev/null |
            sed -n 's/^\[  SKIPPED \] \([^ ]*\) (.*/\1/p' | paste -sd: -)"
        [ -n "$skipped" ] || continue
        install -m 755 "build/tests/$suite" "$reachable/"
        log="$reachable/$suite.log"
        (cd "$reachable" && unprivileged "./$suite" --gtest_filter="$skipped") >"$log" 2>&1 ||
            { cat "$log"; exit 1; }
        grep -E '^\[  PASSED  \]' "$log"
        if grep -q 'SKIPPED' "$log"; then
            cat "$log"
            exit 1
        fi
    done
    rm -rf "$reachable"
else
    echo "not root: the normal run above ran them"
fi

# The stress run is shorter here: the sanitizers slow every tick, and the normal build has
# already run it at full length.
export STEPTRACE_STRESS_SECONDS=5

step "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
await_build asan
build_in_background tsan tsan_build
ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout "$test_timeout"

step "ThreadSanitizer: real-time schedule, motion, window and stress tests"
await_build tsan
# Qt's own libraries are not instrumented; tsan.supp says which of their doings are not checked
# and why. Everything of ours is, the accesses made inside the C library included.
# The longest history (history_size=7) keeps the stack of a tick handler's queued call to the
# window while the GUI thread is held in a modal dialog, so that tsan.supp can tell it.
tsan_options="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=7"
tsan() {
    TSAN_OPTIONS="$tsan_options:suppressions=$sanitizers/tsan.supp" \
        timeout -k 10 "$test_timeout" "$@"
}
# A RealtimeKit grant lowers the process's run-time limit (RLIMIT_RTTIME) for as long as it lives,
# as RealtimeKit asks, and root here cannot raise it again: a real-time thread of the tests after
# it that ran that long under the sanitizer would be killed. The grant has a process of its own.
rtkit_grant='ScheduleTest.AnOrdinaryUsersScheduleRunsAtRealtimeKitsPriority'
tsan build-tsan/tests/realtime_tests --gtest_brief=1 --gtest_filter="-$rtkit_grant"
tsan build-tsan/tests/realtime_tests --gtest_brief=1 --gtest_filter="$rtkit_grant"
tsan build-tsan/tests/motion_tests --gtest_brief=1
# Some window tests start our command-line tools as child processes (QProcess) to compare with
# them. A fork of the multi-threaded test process makes ThreadSanitizer stop at the child's first
# thread before it executes the tool; the child only executes the tool, so they run on their own
# with that check off, and every other window test runs with it on.
tool_tests='ImportLayersTest.SavesOnePlotFilePerCheckedLayerAsTheToolDoes:*FromRecordAt.*'
tool_tests+=':*JobViewHeadless.*'
tsan build-tsan/tests/ui_tests --gtest_brief=1 --gtest_filter="-$tool_tests"
TSAN_OPTIONS="$tsan_options:die_after_fork=0:suppressions=$sanitizers/tsan.supp" \
    timeout -k 10 "$test_timeout" build-tsan/tests/ui_tests --gtest_brief=1 \
    --gtest_filter="$tool_tests"
# The window closed mid-run starts child processes. QProcess starts them vfork-style, the child
# sharing the parent's memory until it executes the program, and ThreadSanitizer's runtime, called
# in that child, then works on the parent's state: the parent's later reports cannot be trusted.
# So that test has a process of its own.
tsan build-tsan/tests/stress_tests --gtest_brief=1 --gtest_filter='-ClosingMidRun.*'
tsan build-tsan/tests/stress_tests --gtest_brief=1 --gtest_filter='ClosingMidRun.*'

step "libFuzzer: each target for 60 s"
await_build fuzz
# New inputs go to the build folder; the checked-in seeds are only read. The targets run side by
# side, one per core. The readers count their budgets (entities, uses, markers, glyphs, style
# matches, dashes, points) before they expand, so no input may cost more than this, under
# AddressSanitizer: a drawing at the edge of its budgets peaks near 650 MB, where an unbounded
# one took gigabytes.
fuzz_memory_mb=1024
pids=()
for target in "${fuzz_targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$target" build-fuzz/findings
    timeout -k 10 180 "build-fuzz/tests/fuzz/$target" -max_total_time=60 -timeout=10 \
        -rss_limit_mb="$fuzz_memory_mb" -malloc_limit_mb="$fuzz_memory_mb" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/findings/$target-" \
        "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        >"build-fuzz/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!fuzz_targets[@]}"; do
    if ! wait "${pids[$i]}"; then
        failed=1
        echo "${fuzz_targets[$i]}: finding, see build-fuzz/${fuzz_targets[$i]}.log" >&2
        tail -n 40 "build-fuzz/${fuzz_targets[$i]}.log" >&2
    fi
    grep -E '^(Done|stat::number_of_executed_units)' "build-fuzz/${fuzz_targets[$i]}.log" || true
done
exit "$failed"
