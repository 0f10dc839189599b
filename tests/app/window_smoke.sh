#!/usr/bin/env bash
# Starts the real window under Xvfb with SDL's dummy audio driver, lets it run
# for a second on its real clock, takes a screenshot through the window's own
# renderer and checks the picture has content. Where x11-utils is installed,
# the running window is also looked at from outside: it opens at twice the
# content's size on this 1280 by 1024 screen and shows the game's icon.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window stays three seconds past its screenshot, so that a loaded
# machine still finds it, icon set, before it goes.
printf 'advance 1500\nscreenshot %s/window.png 2\nadvance 3000\nquit\n' "$work" >"$work/script.txt"
# The window takes the maker's addresses; with no probe host it finds no
# network at once and asks nothing of it.
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" --documents "$2/docs" --setting probe.host= --script "$2/script.txt" & game=$!
    if command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
      # xprop answers as soon as the window has its name, before its icon
      # is set: look again until the icon is there or the game has gone.
      for _ in $(seq 200); do
        if xprop -name "Fizzlum Quirk" _NET_WM_ICON >"$2/icon.txt" 2>/dev/null &&
           grep -q "Icon (" "$2/icon.txt" &&
           xwininfo -name "Fizzlum Quirk" >"$2/window.txt" 2>/dev/null; then
          break
        fi
        kill -0 $game 2>/dev/null || break
        sleep 0.05
      done
    fi
    wait $game' _ "$bin" "$work"
test -s "$work/window.png"
if command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
  test -s "$work/icon.txt" || { echo "the window never showed" >&2; exit 1; }
  grep -q 'Icon (128 x 128)' "$work/icon.txt" || { echo "no icon of the game's: $(head -c 200 "$work/icon.txt")" >&2; exit 1; }
  size=$(awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}' "$work/window.txt")
  [ "$size" = 640x960 ] || { echo "the window opened at $size, not 640x960" >&2; exit 1; }
  echo "window 640x960 with its 128 by 128 icon"
else
  echo "xprop or xwininfo missing (x11-utils): the window's icon and size are not looked at here"
fi
# A picture of only one colour means nothing was drawn.
python3 - "$work/window.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
w, h = struct.unpack('>II', data[16:24])
assert (w, h) == (640, 960), f'size {w}x{h}'
idat, pos = b'', 8
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    if kind == b'IDAT':
        idat += data[pos + 8:pos + 8 + n]
    pos += 12 + n
raw = zlib.decompress(idat)
distinct = len(set(raw))
print(f'window screenshot {w}x{h}, {distinct} distinct byte values')
assert distinct > 32, 'the window drew (almost) nothing'
PY
