#!/usr/bin/env bash
# Starts the program (argument 1) on the current X display and checks that its window has the
# X input focus within a second, without a window manager to give it.
set -euo pipefail
program="$1"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
focused=""
for _ in $(seq 20); do
    sleep 0.05
    focused="$(xdotool getwindowfocus getwindowname 2>/dev/null || true)"
    [ "$focused" = "Steptrace" ] && break
done
if [ "$focused" != "Steptrace" ]; then
    echo "after 1 s the focus is on '${focused:-no window}', not on the Steptrace window" >&2
    exit 1
fi
echo "the Steptrace window has the focus"
