#!/usr/bin/env bash
# Installs what is missing, builds, and starts Steptrace.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DSTEPTRACE_BUILD_TESTS=OFF -DSTEPTRACE_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target steptrace
exec ./build/src/steptrace
