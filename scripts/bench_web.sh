#!/usr/bin/env bash
# The game's heaviest frame in Chromium beside the native window, in one run
# (bench/README.md, "The page beside the window"): builds fq_peer_bench and
# the page (into build/web, as ctest's web_build does), then runs
# bench/web/web_bench.mjs under Xvfb. Its options pass through: --rounds N,
# --warmup N, --burst N, --frozen N, --browsers swiftshader,llvmpipe,
# --profile FILE, --json FILE (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The page takes the native build's pictures, icons and sound lengths.
if [ -n "$(sed -n 's/^FQ_PREBUILT_RESOURCES:PATH=//p' build/CMakeCache.txt)" ]; then
  cmake --build build -j"$jobs" --target fq_peer_bench fq_icons fq_sound_lengths
else
  cmake --build build -j"$jobs" --target fq_peer_bench fq_images fq_sounds fq_pages fq_icons fq_sound_lengths
fi
ctest --test-dir build -R '^web_build$' --output-on-failure >/dev/null
SDL_VIDEODRIVER=x11 exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  node bench/web/web_bench.mjs --web build/web --native build/bench/fq_peer_bench "$@"
