#!/bin/sh
# check_metadata.sh <build folder> <source folder> <version> <release date>: the desktop entry passes
# desktop-file-validate without a word (hints included), the AppStream metainfo configured in
# the build passes appstreamcli's validation (offline: the site's addresses are not fetched),
# every screenshot it names is a picture of docs/screenshots of the size it declares, and the
# changelog's latest entry is this version's, of the metainfo's release date.
set -eu
build=$1
src=$2
version=$3
date=$4
head -1 "$src/packaging/changelog" | grep -q "^fotarium ($version) " \
  || { echo "packaging/changelog has no entry for $version at its top" >&2; exit 1; }
changed=$(sed -n 's/^ -- .*>  //p' "$src/packaging/changelog" | head -1)
[ "$(date -u -d "$changed" +%F)" = "$date" ] \
  || { echo "packaging/changelog dates $version $changed, the release date is $date" >&2; exit 1; }
out=$(desktop-file-validate "$src/packaging/fotarium.desktop" 2>&1) || { echo "$out" >&2; exit 1; }
[ -z "$out" ] || { echo "desktop-file-validate: $out" >&2; exit 1; }
metainfo=$(ls "$build"/packaging/*.metainfo.xml)
appstreamcli validate --no-net --no-color "$metainfo"
# <image type="source" width="W" height="H">…/name.png</image>
sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([^/<]*\)</image>.*|\1 \2 \3|p' "$metainfo" \
  > "$build/packaging/screenshots.txt"
[ -s "$build/packaging/screenshots.txt" ] || { echo "no screenshots in $metainfo" >&2; exit 1; }
while read -r width height name; do
  png=$src/docs/screenshots/$name
  [ -f "$png" ] || { echo "screenshot $name is not in docs/screenshots" >&2; exit 1; }
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  set -- $(od -An -tu1 -j16 -N8 "$png")
  w=$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 ))
  h=$(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))
  [ "$w" = "$width" ] && [ "$h" = "$height" ] \
    || { echo "screenshot $name is ${w}x$h, the metainfo says ${width}x$height" >&2; exit 1; }
done < "$build/packaging/screenshots.txt"
echo "metadata ok"
