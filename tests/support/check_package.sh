#!/bin/sh
# check_package.sh <build folder>: makes the Debian package from the build (cpack, into a
# temporary folder) and has lintian check it: no error. Its warnings and notes are shown.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/fotarium_*.deb)
# The programs and the library are stripped, the library lives in its private folder.
dpkg-deb -c "$deb" | grep -q ' \./usr/lib/fotarium/libApp\.so$' || { echo "no /usr/lib/fotarium/libApp.so in the package" >&2; exit 1; }
lintian --fail-on error --no-tag-display-limit "$deb"
echo "package ok: $(basename "$deb")"
