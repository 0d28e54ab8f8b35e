#!/bin/sh
# Installs a built tree into a temporary prefix and checks what a desktop needs is there: the
# programs, the library they find through their run path, the desktop entry and the icon.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/picvault bin/fotarium-server share/applications/fotarium.desktop \
         share/icons/hicolor/scalable/apps/fotarium.svg share/fotarium/assets/icons/broken_image.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
ls "$prefix"/lib*/libApp.so* >/dev/null 2>&1 || ls "$prefix"/lib/*/libApp.so* >/dev/null 2>&1 \
  || { echo "missing after install: libApp.so" >&2; exit 1; }
# The installed client loads the installed library, not the build tree's.
app=$(ldd "$prefix/bin/picvault" | awk '/libApp/ {print $3}')
case "$app" in
  "$prefix"/*) ;;
  *) echo "picvault resolves libApp to '$app', not inside $prefix" >&2; exit 1 ;;
esac
grep -q '^Exec=picvault %u$' "$prefix/share/applications/fotarium.desktop"
grep -q '^Icon=fotarium$' "$prefix/share/applications/fotarium.desktop"
# Album links (fotarium://) open in the client.
grep -q '^MimeType=.*x-scheme-handler/fotarium;' "$prefix/share/applications/fotarium.desktop"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/fotarium.desktop"
fi
echo "install layout ok"
