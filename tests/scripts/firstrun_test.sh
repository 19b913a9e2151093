#!/usr/bin/env bash
# The README's commands on a fresh machine, with the system's tools replaced by stand-ins that
# log their calls: install-deps.sh as root, as a user with sudo, as a user without sudo, and with
# nothing to install; run.sh without a display. Argument: the repository's root.
set -uo pipefail
repo="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
bin="$scratch/bin"
mkdir "$bin"
# Only these real tools are reachable, so a sudo or cmake installed on this machine is not.
for tool in bash env grep cat dirname stat mkdir; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat >"$bin/id" <<'STUB'
#!/bin/bash
echo "$FAKE_UID"
STUB
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/bash
[ "${ALL_INSTALLED:-0}" = 1 ] && echo "install ok installed"
exit 0
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $1 as uid $FAKE_UID" >>"$CALLS"
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/bash
echo "sudo" >>"$CALLS"
FAKE_UID=0 exec "$@"
STUB
chmod +x "$bin"/*

failures=0
# check NAME EXPECTED_STATUS EXPECTED_CALLS EXPECTED_STDERR_PATTERN COMMAND...
check() {
    local name="$1" expected_status="$2" expected_calls="$3" stderr_pattern="$4"
    shift 4
    : >"$scratch/calls"
    local status=0
    (cd "$repo" && env -i PATH="$bin" CALLS="$scratch/calls" HOME="$scratch" "$@") \
        >"$scratch/out" 2>"$scratch/err" || status=$?
    local calls
    calls="$(cat "$scratch/calls")"
    local problems=()
    [ "$status" = "$expected_status" ] || problems+=("exit status $status, not $expected_status")
    [ "$calls" = "$expected_calls" ] || problems+=("calls [${calls//$'\n'/; }], not [${expected_calls//$'\n'/; }]")
    if [ -n "$stderr_pattern" ]; then
        [ "$(wc -l <"$scratch/err")" = 1 ] || problems+=("$(wc -l <"$scratch/err") lines on stderr, not 1")
        grep -qE "$stderr_pattern" "$scratch/err" || problems+=("stderr does not match /$stderr_pattern/")
    fi
    if ((${#problems[@]})); then
        failures=$((failures + 1))
        echo "FAILED $name: ${problems[*]}"
        sed 's/^/    stderr: /' "$scratch/err"
    else
        echo "ok     $name"
    fi
}

root_install=$'apt-get update as uid 0\napt-get install as uid 0'
sudo_install=$'sudo\napt-get update as uid 0\nsudo\napt-get install as uid 0'
check "install-deps as root: apt-get directly" 0 "$root_install" "" \
    FAKE_UID=0 ./scripts/install-deps.sh
check "install-deps as a user: sudo for apt-get only" 0 "$sudo_install" "" \
    FAKE_UID=1000 ./scripts/install-deps.sh
mv "$bin/sudo" "$scratch/sudo"
check "install-deps as a user without sudo: says so in one line" 1 "" "sudo is not installed" \
    FAKE_UID=1000 ./scripts/install-deps.sh
check "install-deps with nothing missing: no root needed" 0 "" "" \
    FAKE_UID=1000 ALL_INSTALLED=1 ./scripts/install-deps.sh
mv "$scratch/sudo" "$bin/sudo"
check "run.sh without a display: says so in one line" 1 "" "^run.sh: no display" \
    FAKE_UID=1000 ALL_INSTALLED=1 ./scripts/run.sh

echo "$((5 - failures)) passed, $failures failed"
((failures == 0))
