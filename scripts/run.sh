#!/usr/bin/env bash
# Installs what is missing, builds, and starts Steptrace. Everything runs as you; only the
# package install asks for root (through sudo, see install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): Steptrace's window needs" \
         "a desktop session" >&2
    exit 1
fi
if [ -e build ] && [ ! -w build ]; then
    echo "run.sh: build/ belongs to $(stat -c %U build) and you cannot write to it (an earlier" \
         "run with sudo?): remove it with 'sudo rm -rf build' and run ./scripts/run.sh again" >&2
    exit 1
fi
./scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target steptrace
exec ./build/src/steptrace
