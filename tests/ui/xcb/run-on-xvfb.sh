#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb on a display it picks itself, so several runs can
# go side by side. The X server ends with the command. The screen is XVFB_SCREEN (width x height x
# depth), 1024x768x24 unless set. With XVFB_WM=openbox, openbox manages the windows (frames, title
# bars, placement), as on a desktop; else there is no window manager.
set -euo pipefail
scratch="$(mktemp -d)"
xvfb="" wm=""
cleanup() {
    if [ -n "$wm" ]; then
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
    fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
# Starts Xvfb and waits until a client can connect to the display it picked. Xvfb writes the
# display number once it listens; a server that then ends, or a display no client reaches,
# makes the test fail for a reason of the machine, so such a start is tried again.
start_xvfb() {
    : >"$scratch/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$scratch/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.1
    done
    [ -s "$scratch/display" ] || return 1
    DISPLAY=":$(cat "$scratch/display")"
    export DISPLAY
    for _ in $(seq 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        kill -0 "$xvfb" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
for attempt in 1 2 3; do
    start_xvfb && break
    echo "Xvfb start $attempt: no display a client reaches${DISPLAY:+ ($DISPLAY)}" >&2
    tail -n 5 "$scratch/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
    ((attempt < 3)) || exit 1
done
export QT_QPA_PLATFORM=xcb
# Qt wants a private runtime folder; a root shell often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$scratch/runtime"
    export XDG_RUNTIME_DIR="$scratch/runtime"
fi
# What the program keeps between starts goes to the scratch folder, not the user's.
export XDG_CONFIG_HOME="$scratch/config"
if [ -n "${XVFB_WM:-}" ]; then
    [ "$XVFB_WM" = openbox ] || { echo "XVFB_WM: only openbox is known" >&2; exit 1; }
    command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    # openbox runs its start-up command once it manages the screen.
    openbox --sm-disable --startup "touch $scratch/wm-ready" 2>/dev/null &
    wm=$!
    for _ in $(seq 100); do
        [ -e "$scratch/wm-ready" ] && break
        kill -0 "$wm" 2>/dev/null || { echo "openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
    [ -e "$scratch/wm-ready" ] || { echo "openbox did not come up" >&2; exit 1; }
fi
status=0
"$@" || status=$?
if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb on $DISPLAY ended while the test ran:" >&2
    tail -n 5 "$scratch/xvfb.log" >&2
fi
exit "$status"
