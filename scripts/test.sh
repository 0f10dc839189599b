#!/usr/bin/env bash
# Sets up the machine, builds the game and runs every test: once in a normal
# build, once more with AddressSanitizer and UndefinedBehaviorSanitizer (the
# sanitizer build reuses the normal build's generated images and sounds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFQ_SANITIZE=ON \
  -DFQ_PREBUILT_RESOURCES="$PWD/build/resources" >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
