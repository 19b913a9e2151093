#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build (and, when run as root,
# the tests root skips, again as an unprivileged user), then the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded parts (timer, real-time twin,
# motion, window, stress) under ThreadSanitizer, and each fuzz target for a minute. Any failing
# test, sanitizer report or fuzzer finding fails the run, and every step has a time limit, so
# that a hang fails it too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
sanitizers="$PWD/tests/sanitizers"

step() { printf '\n==== %s\n' "$*"; }
# Seconds any one test may take before ctest stops it as hung; the longest take under a minute,
# under the sanitizers too.
test_timeout=600

step "includes point down the house"
./scripts/check-includes.sh

step "build and test"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout "$test_timeout"
./scripts/check-package.sh build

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

# A build of its own per sanitizer, without the benchmarks. -O1 keeps the stacks readable and
# the tests quick.
sanitized_build() {
    local dir="$1" flags="$2"
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DSTEPTRACE_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer $flags" >/dev/null
    cmake --build "$dir" -j"$jobs" "$@"
}

# The stress run is shorter here: the sanitizers slow every tick, and the normal build has
# already run it at full length.
export STEPTRACE_STRESS_SECONDS=5

step "AddressSanitizer + UndefinedBehaviorSanitizer: every test"
sanitized_build build-asan \
    "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout "$test_timeout"

step "ThreadSanitizer: timer, real-time twin, motion, window and stress tests"
sanitized_build build-tsan "-fsanitize=thread" \
    --target timer_tests realtime_tests motion_tests ui_tests stress_tests stress_window
# Qt's own libraries are not instrumented; tsan.supp says which of their doings are not checked
# and why. Everything of ours is, the accesses made inside the C library included.
tsan_options="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
tsan() {
    TSAN_OPTIONS="$tsan_options:suppressions=$sanitizers/tsan.supp" \
        timeout -k 10 "$test_timeout" "$@"
}
tsan build-tsan/tests/timer_tests --gtest_brief=1
tsan build-tsan/tests/realtime_tests --gtest_brief=1
tsan build-tsan/tests/motion_tests --gtest_brief=1
# Two window tests start our command-line tools as child processes (QProcess) to compare with
# them. A fork of the multi-threaded test process makes ThreadSanitizer stop at the child's first
# thread before it executes the tool; the child only executes the tool, so they run on their own
# with that check off, and every other window test runs with it on.
tool_tests='ImportLayersTest.SavesOnePlotFilePerCheckedLayerAsTheToolDoes:*FromRecordAt.*'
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
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSTEPTRACE_BUILD_FUZZ=ON \
    -DSTEPTRACE_BUILD_TESTS=OFF -DSTEPTRACE_BUILD_BENCH=OFF -DSTEPTRACE_BUILD_GUI=OFF >/dev/null
fuzz_targets=(fuzz_plotload fuzz_textconv fuzz_hpgl fuzz_hpglread fuzz_svg)
cmake --build build-fuzz -j"$jobs" --target "${fuzz_targets[@]}"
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
