#!/usr/bin/env bash
# Starts the program (argument 1) on the current X display and checks that its window gets the
# X input focus without a window manager to give it, and prints how long that took. It waits far
# longer than the second it should take, as the machine may be busy: the fault it guards
# against is a window that never gets the focus.
set -euo pipefail
program="$1"
patience_ms=10000
start_ns="$(date +%s%N)"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
focused=""
while :; do
    focused="$(xdotool getwindowfocus getwindowname 2>/dev/null || true)"
    elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
    if [ "$focused" = "Steptrace" ]; then
        echo "the Steptrace window has the focus ${elapsed_ms} ms after start"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "the program ended (exit $status) after ${elapsed_ms} ms, before its window had the focus" >&2
        exit 1
    fi
    if ((elapsed_ms > patience_ms)); then
        echo "after ${elapsed_ms} ms the focus is on '${focused:-no window}'," \
             "not on the Steptrace window" >&2
        exit 1
    fi
    sleep 0.02
done
