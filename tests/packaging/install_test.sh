#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays the installed binary
# headless, from a working folder of its own: then again from a copy of the
# prefix moved elsewhere (the binary finds its resources relative to itself),
# and checks that a prefix without its resources says so instead of falling
# back on the build's.
#
#   install_test.sh BUILD_DIR RESOURCE_DIR
set -euo pipefail
build=$1
resources=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"${CMAKE:-cmake}" --install "$build" --prefix "$tmp/p" >"$tmp/install.log" || fail "cmake --install: $(cat "$tmp/install.log")"

p=$tmp/p
[ -x "$p/bin/fizzlum-quirk" ] || fail "no bin/fizzlum-quirk"
for f in leveldefs.json levels.json settings.json candya.png candya@2x.png bg2.jpg inspage1.jpg inspage14@2x.jpg \
  ambience2.mp3; do
  [ -s "$p/share/fizzlum-quirk/$f" ] || fail "share/fizzlum-quirk/$f is missing"
done
# Every file of the build's resource folder is installed.
missing=$(cd "$resources" && find . -type f -print | while read -r f; do
  [ -f "$p/share/fizzlum-quirk/$f" ] || echo "$f"
done)
[ -z "$missing" ] || fail "not installed: $missing"
[ ! -e "$p/share/fizzlum-quirk/icons" ] || fail "the icons went into the resource folder"

desktop=$p/share/applications/fizzlum-quirk.desktop
[ -f "$desktop" ] || fail "no .desktop entry"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (run scripts/setup.sh)"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx 'Exec=fizzlum-quirk' "$desktop" || fail "the entry does not run fizzlum-quirk"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for n in 16 24 32 48 64 128 256; do
  png=$p/share/icons/hicolor/${n}x${n}/apps/$icon.png
  [ -f "$png" ] || fail "no ${n}x${n} icon"
  # The PNG header's width and height, big-endian, at bytes 16 to 23.
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$size" = "${n}x${n}" ] || fail "the ${n}x${n} icon is $size"
done

play "$p/bin/fizzlum-quirk" "$tmp/work" "$tmp/docs"

# Without --documents the player's files go to the XDG data folder.
home=$tmp/home
mkdir -p "$home"
printf 'quit\n' >"$tmp/quit.txt"
(cd "$tmp" && env -u XDG_DATA_HOME HOME="$home" "$p/bin/fizzlum-quirk" --headless --script quit.txt "${offline[@]}") ||
  fail "a run without --documents failed"
[ -d "$home/.local/share/fizzlum-quirk" ] || fail "no folder ~/.local/share/fizzlum-quirk"
(cd "$tmp" && XDG_DATA_HOME="$tmp/xdg" "$p/bin/fizzlum-quirk" --headless --script quit.txt "${offline[@]}") ||
  fail "a run with XDG_DATA_HOME failed"
[ -d "$tmp/xdg/fizzlum-quirk" ] || fail "no folder \$XDG_DATA_HOME/fizzlum-quirk"

# A copy of the whole prefix, moved: its binary takes its own resources.
cp -a "$p" "$tmp/moved"
rm -rf "$p"
play "$tmp/moved/bin/fizzlum-quirk" "$tmp/work2" "$tmp/docs2"

# A prefix without its resources: a clear message, and no build folder taken instead.
rm -rf "$tmp/moved/share/fizzlum-quirk"
status=0
(cd "$tmp" && "$tmp/moved/bin/fizzlum-quirk" --headless --script quit.txt --documents "$tmp/docs3" "${offline[@]}") \
  >"$tmp/out" 2>"$tmp/err" || status=$?
[ "$status" -eq 2 ] || fail "a missing resource folder gave status $status: $(cat "$tmp/err")"
grep -q "cannot find the game's resources" "$tmp/err" || fail "unclear message: $(cat "$tmp/err")"
grep -qF "$tmp/moved/share/fizzlum-quirk" "$tmp/err" || fail "the message does not name the folder: $(cat "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "the run printed: $(cat "$tmp/out")"
# --resources keeps its word: a folder that is not there is named as such.
status=0
"$tmp/moved/bin/fizzlum-quirk" --headless --script "$tmp/quit.txt" --documents "$tmp/docs3" \
  --resources "$tmp/nowhere" 2>"$tmp/err" || status=$?
[ "$status" -eq 2 ] && grep -q "$tmp/nowhere does not exist" "$tmp/err" || fail "bad --resources: $(cat "$tmp/err")"
echo "installed, played from the prefix and from a moved copy"
