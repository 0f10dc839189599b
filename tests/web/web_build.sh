#!/usr/bin/env bash
# Builds the browser version for the browser tests: web_build.sh SOURCE
# BUILD_DIR RESOURCES ICONS SOUND_LENGTHS. Skipped (77) where Emscripten is not installed.
set -euo pipefail
src=$1 out=$2 resources=$3 icons=$4 lengths=$5
if ! command -v emcmake >/dev/null; then
  echo "Emscripten is not installed (scripts/setup.sh installs it)"
  exit 77
fi
export NODE_PATH=/usr/share/nodejs
start=$(date +%s%N)
emcmake cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DFQ_PREBUILT_RESOURCES="$resources" -DFQ_ICON_SOURCE="$icons" -DFQ_SOUND_LENGTHS="$lengths" >/dev/null
cmake --build "$out" -j"$(nproc)" >/dev/null
end=$(date +%s%N)
echo "the web build took $(( (end - start) / 1000000 )) ms"
