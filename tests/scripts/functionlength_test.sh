#!/usr/bin/env bash
# The function-length check on small sources written to trip a brace counter: braces in strings,
# comments, character and raw literals, constructors' brace initializers, class and namespace
# bodies, tables. With --max 5, each source holds at most one function longer than five lines.
# Arguments: the repository's root.
set -uo pipefail
check="$1/scripts/check-function-length.py"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0

# expect NAME FLAGGED: runs the check on $scratch/NAME.cpp; FLAGGED is the function's name the
# check must report, or "-" for none.
expect() {
    local output
    output="$("$check" --max 5 "$scratch/$1.cpp" 2>&1)"
    local status=$?
    if [ "$2" = - ]; then
        ((status == 0)) || { echo "FAIL $1: flagged what is no long function: $output"; failed=1; }
    elif ((status == 0)) || ! grep -q ": $2 has " <<<"$output" ||
        (($(grep -c ' has ' <<<"$output") != 1)); then
        echo "FAIL $1: expected only $2 flagged, got: $output"
        failed=1
    fi
}

cat >"$scratch/five.cpp" <<'EOF'
int five() {
    int a = 1;
    a += 2;
    return a;
}
EOF
expect five -

cat >"$scratch/six.cpp" <<'EOF'
int six() {
    int a = 1;
    a += 2;
    a += 3;
    return a;
}
EOF
expect six six

cat >"$scratch/literals.cpp" <<'EOF'
const char* braces() {
    const char* s = "}}}{"; char c = '}'; /* } } */
    const char* r = R"x(}}" })x"; // }
    return c == '{' ? s : r;
}
int after() {
    int a = 1'000;
    a += 2;
    a += 3;
    return a;
}
EOF
expect literals after

cat >"$scratch/initializers.cpp" <<'EOF'
#define OPEN {
struct Foo {
    Foo();
    int a_{0}, b_{0};
    void (*f_)(int){nullptr};
};
Foo::Foo() : a_{1},
             b_{2} {
    a_ += 1;
    b_ += 2;
    a_ += b_;
}
EOF
expect initializers Foo::Foo

cat >"$scratch/scopes.cpp" <<'EOF'
namespace outer {
class Long {
public:
    int one() const { return 1; }
    int two() const { return 2; }
    int three() const { return 3; }
    int four() const { return 4; }
};
const int table[][2] = {
    {1, 2},
    {3, 4},
    {5, 6},
    {7, 8},
};
}  // namespace outer
EOF
expect scopes -

cat >"$scratch/inline.cpp" <<'EOF'
struct Holder {
    int member() const noexcept {
        int a = 1;
        a += 2;
        a += 3;
        return a;
    }
};
EOF
expect inline member

exit "$failed"
