#!/usr/bin/env bash
# Builds the Debian package from the build tree (into a folder of its own) and
# checks it: the files it holds, the libraries it depends on (each library the
# binary links, by the package that provides it on this machine, and the font
# packages fontconfig looks the game's faces up in), and, unpacked into a
# temporary root with dpkg -x, that its binary plays headless.
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$tmp" && "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/fizzlum-quirk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

# The files.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/files"
has() { grep -qx "$1" "$tmp/files" || fail "the package lacks $1"; }
has /usr/bin/fizzlum-quirk
for f in leveldefs.json levels.json settings.json candya.png candya@2x.png bg2.jpg inspage1.jpg ambience2.mp3; do
  has "/usr/share/fizzlum-quirk/$f"
done
has /usr/share/applications/fizzlum-quirk.desktop
for n in 16 24 32 48 64 128 256; do has "/usr/share/icons/hicolor/${n}x${n}/apps/fizzlum-quirk.png"; done
outside=$(grep -v -e '^/usr/bin/' -e '^/usr/share/fizzlum-quirk/' -e '^/usr/share/applications/' \
  -e '^/usr/share/icons/hicolor/' -e '^/usr/$' -e '^/usr/share/$' -e '^/usr/share/icons/$' "$tmp/files" || true)
[ -z "$outside" ] || fail "files outside the game's places: $outside"
! grep -q '^/usr/share/fizzlum-quirk/icons' "$tmp/files" || fail "the icons went into the resource folder"

# The control fields.
[ "$(dpkg-deb -f "$deb" Package)" = fizzlum-quirk ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
# One package name a line, versions and alternatives dropped.
tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/:.*//; s/ //g' | grep . | sort -u >"$tmp/depends"
needs() { grep -qx "$1" "$tmp/depends" || fail "Depends lacks $1: $depends"; }
for p in fonts-roboto-slab fonts-comic-neue fonts-adf-gillius fonts-dejavu-core; do needs "$p"; done
# Each library the binary links, by the package that owns its file here.
dpkg-deb -x "$deb" "$tmp/root"
bin=$tmp/root/usr/bin/fizzlum-quirk
ldd "$bin" >"$tmp/ldd" || fail "ldd: $(cat "$tmp/ldd")"
checked=0
for lib in $(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(awk -v l="$lib" '$1 == l && $2 == "=>" {print $3}' "$tmp/ldd")
  [ -n "$path" ] || fail "$lib is not found by the loader"
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
    dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null || true)
  [ -n "$owner" ] || fail "$path belongs to no package, so the package cannot declare it"
  needs "${owner%%:*}"
  checked=$((checked + 1))
done
[ "$checked" -ge 8 ] || fail "only $checked libraries looked at"
# And each library it opens at run time (libcurl, at the first request), which
# the binary's own list does not show.
for lib in ${FQ_OPENED_LIBRARIES:-}; do
  # awk reads the whole list: leaving early would kill ldconfig with SIGPIPE
  # on a busy machine, and pipefail would end the check without a word.
  ldconfig -p >"$tmp/ldconfig"
  path=$(awk -v l="$lib" '$1 == l && /x86-64|x86_64|64bit/ {print $NF; exit}' "$tmp/ldconfig")
  [ -n "$path" ] || path=$(awk -v l="$lib" '$1 == l {print $NF; exit}' "$tmp/ldconfig")
  [ -n "$path" ] || fail "$lib, which the game opens, is not known to the loader"
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path" 2>/dev/null || true)
  [ -n "$owner" ] || fail "$path belongs to no package, so the package cannot declare it"
  needs "${owner%%:*}"
done
grep -qx libsdl2-2.0-0 "$tmp/depends" || fail "Depends lacks SDL2: $depends"
# The generators' tools are for the build only.
for p in espeak-ng lame sox; do ! grep -qx "$p" "$tmp/depends" || fail "$p is a build tool, not a dependency"; done
# Stripped: no debugging sections in the packaged binary.
! readelf -S "$bin" | grep -q '\.debug_' || fail "the packaged binary is not stripped"

# The entry validates, and the unpacked binary plays from its own tree.
desktop-file-validate "$tmp/root/usr/share/applications/fizzlum-quirk.desktop" || fail "the .desktop entry"
play "$bin" "$tmp/work" "$tmp/docs"
echo "$(basename "$deb"): $(wc -l <"$tmp/files") entries; Depends: $depends"
