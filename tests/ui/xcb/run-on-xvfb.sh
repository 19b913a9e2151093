#!/usr/bin/env bash
# Runs a command on an X server of its own, with no window manager: Xvfb on a display it picks
# itself, so several runs can go side by side. The X server ends with the command. The screen is
# XVFB_SCREEN (width x height x depth), 1024x768x24 unless set.
set -euo pipefail
scratch="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# Xvfb writes the display number once it accepts clients.
for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
DISPLAY=":$(cat "$scratch/display")"
export DISPLAY QT_QPA_PLATFORM=xcb
# Qt wants a private runtime folder; a root shell often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$scratch/runtime"
    export XDG_RUNTIME_DIR="$scratch/runtime"
fi
# What the program keeps between starts goes to the scratch folder, not the user's.
export XDG_CONFIG_HOME="$scratch/config"
"$@"
