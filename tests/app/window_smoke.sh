#!/usr/bin/env bash
# Starts the real window under Xvfb with SDL's dummy audio driver, lets it run
# for a second on its real clock, takes a screenshot through the window's own
# renderer and checks the picture has content.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'advance 1000\nscreenshot %s/window.png 2\nquit\n' "$work" >"$work/script.txt"
# The window takes the maker's addresses; with no probe host it finds no
# network at once and asks nothing of it.
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$bin" --documents "$work/docs" --setting probe.host= --script "$work/script.txt"
test -s "$work/window.png"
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
