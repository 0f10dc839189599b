#!/usr/bin/env bash
# The tour still plays: scripts/tour.sh runs on this build into a temporary
# folder (each of its shots checks the screen it shows), writes exactly the
# shots that docs/tour/README.md lists, each a 320 by 480 PNG, a contact
# sheet, and the same README as the one checked in.
#
#   tour_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

bash "$src/scripts/tour.sh" --build "$build" --out "$tmp/tour" --jobs 2 >"$tmp/log" 2>&1 ||
  fail "the tour failed: $(cat "$tmp/log")"

# Width and height from a PNG's header, or nothing when it is not a PNG.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'
}

listed=$(sed -n 's/^| [0-9]* | \[\([a-z0-9-]*\)\](\1\.png) | .*/\1/p' "$src/docs/tour/README.md")
[ -n "$listed" ] || fail "docs/tour/README.md lists no shot"
for name in $listed; do
  f=$tmp/tour/$name.png
  [ -f "$f" ] || fail "the tour wrote no $name.png"
  size=$(png_size "$f")
  [ "$size" = "320 480" ] || fail "$name.png is not a 320 by 480 PNG (${size:-not a PNG})"
done
written=$(cd "$tmp/tour" && ls *.png | sed 's/\.png$//' | grep -vx sheet | sort)
[ "$written" = "$(sort <<<"$listed")" ] ||
  fail "the tour wrote other shots than docs/tour/README.md lists: $(diff <(sort <<<"$listed") <(echo "$written") || true)"
[ -n "$(png_size "$tmp/tour/sheet.png")" ] || fail "no contact sheet"
cmp -s "$tmp/tour/README.md" "$src/docs/tour/README.md" ||
  fail "docs/tour/README.md is not the tour's (run bash scripts/tour.sh): $(diff "$src/docs/tour/README.md" "$tmp/tour/README.md" || true)"
echo "tour: $(wc -w <<<"$listed") shots; $(tail -1 "$tmp/log")"
