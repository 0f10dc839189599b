#!/usr/bin/env bash
# Launch figures of a built game, each the median of several runs:
#   first frame  ms from exec to the first presented frame of the window, under
#                Xvfb with SDL's x11 video and dummy audio drivers (the game
#                prints the time of its first present when FQ_REPORT_FIRST_FRAME
#                is set; bash takes $EPOCHREALTIME just before exec)
#   headless     wall ms of `--headless --script` runs of `quit` and of
#                `advance 1000` then `quit`
#   memory       VmRSS and VmHWM (MiB) of the window after 10 s of play: the
#                script starts a level, and the window runs it on its real clock
# usage: scripts/launch_figures.sh [BINARY] [RUNS]
set -euo pipefail
bin=$(realpath "${1:-build/fizzlum-quirk}")
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{v[NR]=$1} END {printf "%.1f", (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

printf 'quit\n' >"$work/quit.txt"
printf 'advance 1000\nquit\n' >"$work/advance.txt"
printf 'advance 100\nquit\n' >"$work/first.txt"
printf 'start 1 1\nadvance 10000\nquit\n' >"$work/play.txt"

for s in quit advance; do
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    "$bin" --headless --documents "$work/docs" --script "$work/$s.txt" >/dev/null
    t1=$EPOCHREALTIME
    echo "($t1 - $t0) * 1000" | bc -l
  done | median | xargs printf 'headless %-8s %s ms\n' "$s"
done

# The bare SDL2 program with the same window and renderer, for comparison.
cc -O2 "$(dirname "$0")/bare_window.c" $(pkg-config --cflags --libs sdl2) -o "$work/bare_window"

export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 FQ_REPORT_FIRST_FRAME=1
xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$bin" "$work" "$runs" <<'IN_X'
set -euo pipefail
bin=$1 work=$2 runs=$3
median() { sort -n | awk '{v[NR]=$1} END {printf "%.1f", (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
# Milliseconds from exec to the first present of COMMAND..., once.
first_frame() {
  bash -c 'echo "exec at $EPOCHREALTIME" >&2; exec "$@"' - "$@" 2>"$work/launch.log" >/dev/null
  t0=$(sed -n 's/^exec at //p' "$work/launch.log")
  t1=$(sed -n 's/^first frame presented at //p' "$work/launch.log")
  echo "($t1 - $t0) * 1000" | bc -l
}
# VmRSS and VmHWM in MiB of COMMAND..., sampled from /proc every 100 ms; the
# figure is the sample half a second before the process ended, before its
# teardown.
memory() {
  "$@" >/dev/null 2>&1 &
  local pid=$!
  : >"$work/samples.txt"
  while kill -0 "$pid" 2>/dev/null; do
    grep -E '^Vm(RSS|HWM)' "/proc/$pid/status" 2>/dev/null |
      awk '{printf "%s %.1f ", $1, $2 / 1024} END {print ""}' >>"$work/samples.txt" || true
    sleep 0.1
  done
  wait "$pid" || true
  grep Vm "$work/samples.txt" | tail -n 6 | head -n 1
}
report_memory() {  # NAME MEMORY-LINES
  for k in 2 4; do
    echo "$2" | awk -v k=$k '{print $k}' | median |
      xargs printf "%-6s %s %s MiB\n" "$1" "$([ $k = 2 ] && echo VmRSS || echo VmHWM)"
  done
}

game=("$bin" --documents "$work/docs" --script "$work/first.txt")
bare=("$work/bare_window" 0.1)
"${game[@]}" >/dev/null 2>&1  # warms the file caches
for ((i = 0; i < runs; i++)); do first_frame "${game[@]}"; done | median | xargs printf 'game   first frame %s ms\n'
for ((i = 0; i < runs; i++)); do first_frame "${bare[@]}"; done | median | xargs printf 'bare   first frame %s ms\n'
# The game: the splash (8 s), then 10 s of a level; the bare program: 10 s.
report_memory game "$(for i in 1 2 3; do memory "$bin" --documents "$work/docs" --script "$work/play.txt"; done)"
report_memory bare "$(for i in 1 2 3; do memory "$work/bare_window" 10; done)"
IN_X
