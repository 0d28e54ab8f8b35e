#!/bin/sh
# Installs a built tree into a temporary prefix and checks what a desktop needs is there: the
# programs, the private library they find through their run path, the manual pages, the
# desktop entry, the AppStream metainfo, the icon, the copyright and the changelog.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/picvault bin/fotarium-server lib/fotarium/libApp.so \
         share/applications/fotarium.desktop share/metainfo/example.fotarium.Fotarium.metainfo.xml \
         share/icons/hicolor/scalable/apps/fotarium.svg share/fotarium/assets/icons/broken_image.svg \
         share/man/man1/picvault.1.gz share/man/man1/fotarium-server.1.gz \
         share/doc/fotarium/copyright share/doc/fotarium/changelog.gz; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
# A private library: nothing of it among the system's shared libraries.
if ls "$prefix"/lib/libApp.so* "$prefix"/lib/*-linux-gnu/libApp.so* >/dev/null 2>&1; then
  echo "libApp installed outside lib/fotarium" >&2; exit 1
fi
# The installed client loads the installed library, not the build tree's.
app=$(realpath -m "$(ldd "$prefix/bin/picvault" | awk '/libApp/ {print $3}')")
case "$app" in
  "$prefix"/lib/fotarium/*) ;;
  *) echo "picvault resolves libApp to '$app', not inside $prefix/lib/fotarium" >&2; exit 1 ;;
esac
desktop=$prefix/share/applications/fotarium.desktop
grep -q '^Exec=picvault %u$' "$desktop"
grep -q '^Icon=fotarium$' "$desktop"
grep -q '^Name\[zh_CN\]=' "$desktop"
grep -q '^Comment\[zh_CN\]=' "$desktop"
# Album links (fotarium://) open in the client.
grep -q '^MimeType=.*x-scheme-handler/fotarium;' "$desktop"
# The metainfo as installed, with the desktop entry it names beside it (offline).
appstreamcli validate-tree --no-net --no-color "$prefix" >/dev/null \
  || { appstreamcli validate-tree --no-net --no-color "$prefix" >&2; exit 1; }
# The manual pages are well formed (man reports its warnings on stderr).
for page in picvault fotarium-server; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "man $page: $warnings" >&2; exit 1; }
done
echo "install layout ok"
