#!/usr/bin/env bash
# Builds the Debian package from a build folder (argument 1, build/ when none) and checks it:
# its file list against `cmake --install` and the programs and files a desktop needs, its
# dependencies, the desktop entry, and the programs it carries, run from the unpacked package:
# steptrace-sim on a plot, steptrace started on the offscreen platform and closed by SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

# The package target builds what the package carries first.
cmake --build "$build" -j"$(nproc)" --target package >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "the package did not build"; }
debs=("$build"/package/steptrace_*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $build/package"
deb="${debs[0]}"
echo "package: $deb, $(stat -c %s "$deb") bytes"

# The file list: the same files as an install into /usr, and nothing a desktop lacks.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$scratch/deb-files"
cat "$scratch/deb-files"
DESTDIR="$scratch/install" cmake --install "$build" --prefix /usr >/dev/null
(cd "$scratch/install" && find . -type f -o -type l) | sed 's|^\.||' | sort >"$scratch/install-files"
diff -u "$scratch/install-files" "$scratch/deb-files" ||
    fail "the package's files differ from those of cmake --install"
for needed in /usr/bin/steptrace /usr/bin/steptrace-sim /usr/bin/steptrace-plot \
    /usr/share/applications/steptrace.desktop \
    /usr/share/icons/hicolor/scalable/apps/steptrace.svg \
    /usr/share/mime/packages/steptrace.xml \
    /usr/share/man/man1/steptrace-sim.1.gz /usr/share/man/man1/steptrace-plot.1.gz; do
    grep -qxF "$needed" "$scratch/deb-files" || fail "the package lacks $needed"
done
if grep -vE '^/usr/(bin/steptrace[a-z-]*|share/applications/steptrace\.desktop|share/icons/hicolor/scalable/apps/steptrace\.svg|share/mime/packages/steptrace\.xml|share/man/man1/steptrace[a-z-]*\.1\.gz)$' \
    "$scratch/deb-files"; then
    fail "the package carries files no installed program needs (above)"
fi

# Run-time dependencies, not development packages.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libsystemd0; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "Depends lacks $needed"
done
[[ "$depends" != *-dev* ]] || fail "Depends names a development package"

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"

# The desktop entry opens the packaged program with the packaged icon, in Graphics or
# Engineering.
entry="$root/usr/share/applications/steptrace.desktop"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx 'Exec=steptrace %f' "$entry" ||
    fail "the desktop entry does not run steptrace on the file it is given"
grep -qx 'Icon=steptrace' "$entry" || fail "the desktop entry does not name the icon"
grep -qE '^Categories=(.*;)?(Graphics|Engineering);' "$entry" ||
    fail "the desktop entry is in neither Graphics nor Engineering"
# The plot files' type: the desktop entry declares it, and the package's shared-mime-info
# entry gives it the *.mind files, as the system's database will once installed.
mime_type="application/x-steptrace-plot"
grep -qx "MimeType=$mime_type;" "$entry" || fail "the desktop entry declares no plot file type"
cp -r "$root/usr/share/mime" "$scratch/mime"
update-mime-database "$scratch/mime" || fail "shared-mime-info rejects the plot file type"
grep -qxF "$mime_type:*.mind" "$scratch/mime/globs" ||
    fail "the plot file type does not take *.mind files"
man -l "$root/usr/share/man/man1/steptrace-sim.1.gz" 2>/dev/null | grep -q '^NAME' ||
    fail "the man page of steptrace-sim does not render"

# The programs find their libraries in the system, not in the build folder.
for program in "$root"/usr/bin/*; do
    if readelf -d "$program" | grep -qE 'R(UN)?PATH'; then fail "$program has a run path"; fi
done

# steptrace-sim from the package loads and runs the design's typical move, PD+3,+4;: X period
# 16.7 ms, Y interval 12, done with the Y axis's 4th tick at 52 ms after 7 writes.
plot="tests/fixtures/plots/typical.mind"
"$root/usr/bin/steptrace-sim" --run "$plot" >"$scratch/sim.out" ||
    fail "steptrace-sim from the package failed on $plot"
cat "$scratch/sim.out"
grep -qF '"event":"load","file":"'"$plot"'","ok":true,"Label1":"   16.7","Label2":"   12"' \
    "$scratch/sim.out" || fail "steptrace-sim from the package did not load $plot"
grep -qF '{"event":"end","t":52,"reason":"done","writes":7,"position":1}' "$scratch/sim.out" ||
    fail "steptrace-sim from the package did not run $plot to its end"

# steptrace from the package starts, keeps running, and exits with status 0 on SIGTERM.
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch" XDG_CONFIG_HOME="$scratch/config" \
    "$root/usr/bin/steptrace" \
    >"$scratch/steptrace.log" 2>&1 &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null ||
    { cat "$scratch/steptrace.log" >&2; fail "steptrace from the package ended by itself"; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] ||
    { cat "$scratch/steptrace.log" >&2; fail "steptrace exited with status $status on SIGTERM"; }
echo "steptrace from the package: started, exited with status 0 on SIGTERM"
echo "check-package.sh: the package is sound"
