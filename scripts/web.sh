#!/usr/bin/env bash
# Builds the game for the browser into build-web/ and serves it on
# http://127.0.0.1:8080/ ("--build": only builds). The page's images, fonts
# and icons come from the native build in build/, which is configured (as
# scripts/test.sh does) and made first when it is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
case "${1:-}" in
  --build) build_only=1 ;;
  "") ;;
  *) echo "usage: bash scripts/web.sh [--build]" >&2; exit 2 ;;
esac
bash scripts/setup.sh
jobs=$(nproc)

# The native resource folder: the one build/ was configured with.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
resources=$(sed -n 's/^FQ_PREBUILT_RESOURCES:PATH=//p' build/CMakeCache.txt)
if [ -n "$resources" ]; then
  cmake --build build -j"$jobs" --target fq_icons fq_sound_lengths
else
  resources="$PWD/build/resources"
  cmake --build build -j"$jobs" --target fq_images fq_sounds fq_pages fq_icons fq_sound_lengths
fi

# Emscripten's optimiser runs on Debian's acorn.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
  -DFQ_PREBUILT_RESOURCES="$resources" -DFQ_ICON_SOURCE="$PWD/build/icons" \
  -DFQ_SOUND_LENGTHS="$PWD/build/sound-lengths.txt" >/dev/null
cmake --build build-web -j"$jobs"

[ "$build_only" -eq 1 ] && exit 0
echo "Serving the game on http://127.0.0.1:8080/ (Ctrl-C stops)"
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web
