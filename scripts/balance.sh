#!/usr/bin/env bash
# Plays the level table with the play-tester and remakes the balance report:
# docs/balance/report.md and its chart docs/balance/winrate.png, and prints
# the table's checks (PASS or FAIL each).
#
#   bash scripts/balance.sh [--seeds N] [--jobs N] [--pace-ms MS] [--table FILE]
#                           [--levels LIST] [--modes LIST] [--out DIR] [--build DIR] [--strict]
#
# The greedy player plays every level in the five modes, N seeds each (20 by
# default); the paced player, waiting MS (5000) before each swap, plays the
# levels with a clock. --table plays another level table (default
# assets/leveldefs.json, read afresh: no build step is needed after an edit).
# --levels and --modes (such as 1-20 or 3,5) play part of the table only;
# the checks then judge that part. --strict exits 1 when a check fails. The games themselves are kept in
# BUILD/balance/games.jsonl, one line of JSON each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=20
jobs=$(nproc)
pace=5000
table=$root/assets/leveldefs.json
out=$root/docs/balance
build=$root/build
strict=()
part=()
while [ $# -gt 0 ]; do
  case $1 in
    --seeds) seeds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --pace-ms) pace=$2; shift 2 ;;
    --table) table=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --strict) strict=(--strict); shift ;;
    --levels|--modes) part+=("$1" "$2"); shift 2 ;;
    *) echo "balance.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

bash "$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target fq_playtest -j"$jobs" >/dev/null

mkdir -p "$build/balance" "$out"
# The games stay out of the checked-in report folder; another --out keeps its own.
games=$build/balance/games.jsonl
[ "$out" = "$root/docs/balance" ] || games=$out/games.jsonl
"$build/fq_playtest" --players greedy,paced --seeds "$seeds" --pace-ms "$pace" --jobs "$jobs" \
  --table "$table" "${part[@]}" --out "$games" 2> >(tee "$build/balance/playtest.log" >&2)
wait
speed=$(sed -n 's/^fq_playtest: //p' "$build/balance/playtest.log" | tail -1)
# Debian's own Python, where python3-matplotlib lives.
/usr/bin/python3 "$root/tools/playtest/balance_report.py" --games "$games" --table "$table" --out "$out" \
  --speed "$speed" "${strict[@]}"
