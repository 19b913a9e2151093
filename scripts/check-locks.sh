#!/usr/bin/env bash
# Fails when a lock is not held where the code says it is. Every source file that uses the
# checked mutex (src/timing/checkedmutex.h) or names the real-time schedule's lock in its marks
# (handlerLock()), itself or through its own header, is compiled by clang with its thread-safety
# analysis as errors: a member marked GUARDED_BY is touched only with its lock held, a function
# marked REQUIRES is called only with it held, and one marked EXCLUDES never with it held. Syntax
# only, so it takes seconds. Callers that reach a REQUIRES function through a handler or an
# exclusive action (a std::function the lock holder calls) are out of the analysis' sight; the
# mark on the function, or on the lambda handed over, states the rule for them.
# Usage: check-locks.sh [SOURCE_DIR] (src/ of this tree when not given); CXX_CLANG names clang++.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
clang="${CXX_CLANG:-clang++}"
# The Qt pieces among them need Qt's headers (and Qt asks for position-independent code).
qt_flags=$(pkg-config --cflags Qt6Widgets)

mapfile -t users < <(grep -rlE --include='*.h' --include='*.cpp' \
                         '#include "timing/checkedmutex.h"|handlerLock\(\)' "$src" |
                         sed 's/\.h$/.cpp/' | sort -u)
failed=0
for file in "${users[@]}"; do
    [ -f "$file" ] || continue
    # shellcheck disable=SC2086
    "$clang" -std=c++20 -fsyntax-only -fPIC -Wall -Wextra -Wthread-safety -Werror=thread-safety \
        -I"$src" $qt_flags "$file" || failed=1
done
if ((failed)); then
    echo "check-locks: some data is touched without the lock that guards it" >&2
    exit 1
fi
echo "check-locks: every lock claim of ${#users[@]} files holds"
