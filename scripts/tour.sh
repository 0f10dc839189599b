#!/usr/bin/env bash
# The tour of the game: plays through every screen, panel, dialog, banner,
# card and ad with the headless driver and writes docs/tour/ again: a
# screenshot of each, the contact sheet sheet.png and README.md listing them
# (tools/tour/tour.py says how each is reached and checked).
#
#   bash scripts/tour.sh [--build DIR] [--out DIR] [--jobs N] [--exact]
#
# Without --build it sets up the machine and builds the game into build/ (as
# scripts/play.sh does); --build DIR takes the game already built there.
# --out writes elsewhere than docs/tour/. --exact keeps the driver's
# full-colour frames instead of the smaller 256-colour copies.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=
out=$root/docs/tour
pass=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --jobs) pass+=(--jobs "$2"); shift 2 ;;
    --exact) pass+=(--exact); shift ;;
    *) echo "tour.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ -z "$build" ]; then
  build=$root/build
  bash "$root/scripts/setup.sh"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  # The pictures and sounds too, unless the build borrows another's.
  targets=(fizzlum-quirk)
  if [ -z "$(sed -n 's/^FQ_PREBUILT_RESOURCES:PATH=//p' "$build/CMakeCache.txt")" ]; then
    targets+=(fq_images fq_sounds fq_pages)
  fi
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
fi
if [ ! -x "$build/fizzlum-quirk" ]; then
  echo "tour.sh: no game in $build (build it, or leave out --build)" >&2
  exit 2
fi

# Debian's own Python, where python3-matplotlib and python3-pil live.
exec /usr/bin/python3 "$root/tools/tour/tour.py" --game "$build/fizzlum-quirk" --out "$out" "${pass[@]}"
