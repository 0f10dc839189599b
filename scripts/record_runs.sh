#!/usr/bin/env bash
# Records what a build of the game does, run by run, so that two builds can
# be compared with scripts/compare_runs.sh: every scenario the driver suite
# plays (its scripts and command lines, as the suite records them), the
# scripts of tests/web/scripts, the driver fuzzer's scripts, and a fixed set
# of play-tester games. Each run goes into a file of OUTDIR.
#
#   scripts/record_runs.sh OUTDIR [BUILD_DIR]   (BUILD_DIR: build)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: scripts/record_runs.sh OUTDIR [BUILD_DIR]" >&2
    exit 2
fi
out=$1
build=${2:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
game=$build/fizzlum-quirk
suite=$build/tests/fq_app_tests
fuzz=$build/tests/fq_driver_fuzz
playtest=$build/fq_playtest
for f in "$game" "$suite" "$fuzz" "$playtest"; do
    [[ -x $f ]] || { echo "error: $f is not built (build the game and its tests first)" >&2; exit 2; }
done
if [[ -e $out && -n $(ls -A "$out" 2>/dev/null) ]]; then
    echo "error: $out is not empty; record into a new folder" >&2
    exit 2
fi
mkdir -p "$out"/driver "$out"/fuzz "$out"/playtest
out=$(cd "$out" && pwd)
game=$(cd "$(dirname "$game")" && pwd)/fizzlum-quirk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${FQ_RECORD_JOBS:-6}

# The driver suite's scenarios: the suite writes each script and its options
# as a JSON line; each distinct one becomes a script file and a command line.
FQ_RECORD_DRIVER_SCRIPTS=$work/recorded.jsonl "$suite" --gtest_filter='Driver.*' >/dev/null 2>&1 || true
[[ -s $work/recorded.jsonl ]] || { echo "error: the driver suite recorded no scenario" >&2; exit 1; }
/usr/bin/env python3 - "$work" "$root/tests/web/scripts" <<'EOF'
import json, os, sys
work, webScripts = sys.argv[1], sys.argv[2]
seen, n = set(), 0
with open(os.path.join(work, "jobs.txt"), "w") as jobs:
    def add(name, script, options):
        global n
        key = json.dumps([options, script])
        if key in seen: return
        seen.add(key)
        n += 1
        path = os.path.join(work, "s%04d.txt" % n)
        open(path, "w").write(script)
        jobs.write("%s\t%s\t%s\n" % (name, path, " ".join(options)))
    for f in sorted(os.listdir(webScripts)):
        if f.endswith(".txt"):
            add("web-" + f[:-4], open(os.path.join(webScripts, f)).read(), ["--seed", "7"])
    for i, line in enumerate(open(os.path.join(work, "recorded.jsonl"))):
        r = json.loads(line)
        add("%04d-%s" % (i + 1, r["test"].replace("/", "_")), r["script"], ["--seed", "3"] + r["args"].split())
EOF
# The suite's loopback ports and scratch folders, which differ from run to
# run, are written as PORT and PID.
run_one() {
    local name=$1 script=$2 options=$3 docs
    docs=$(mktemp -d)
    # shellcheck disable=SC2086  # the options are words, as the suite passes them
    status=0
    "$game" --headless --documents "$docs" $options --script "$script" >"$docs.out" 2>"$docs.err" || status=$?
    {
        echo "options: $options"
        echo "--- script ---"
        cat "$script"
        echo "--- exit: $status ---"
        echo "--- stdout ---"
        cat "$docs.out"
        echo "--- stderr ---"
        cat "$docs.err"
    } | sed -E -e "s#$docs#DOCS#g" -e "s#$script#SCRIPT#g" \
        -e 's#fq-driver-[0-9]+#fq-driver-PID#g' -e 's#([a-z]\.port=)[0-9]+#\1PORT#g' >"$OUT/driver/$name.txt"
    rm -rf "$docs" "$docs.out" "$docs.err"
}
export -f run_one
export game OUT=$out
tr '\t' '\0' <"$work/jobs.txt" | tr '\n' '\0' | xargs -0 -n 3 -P "$jobs" bash -c 'run_one "$@"' _

# The fuzzer's scripts, each with how the game ended and what it printed.
FQ_RECORD_FUZZ_RUNS=$out/fuzz "$fuzz" >"$work/fuzz.log" 2>&1 || {
    echo "note: the fuzzer reported a fault (see its log below); its runs are recorded all the same" >&2
    tail -n 20 "$work/fuzz.log" >&2
}

# Play-tester games: five levels spread over the table, Medium and Hard (modes 3 and 4), both
# players on every level, seeds 1 to 5: 100 games.
"$playtest" --levels 1,8,23,47,60 --modes 3,4 --players greedy,paced --seeds 5 \
    --jobs "$jobs" --paced-all >"$out/playtest/games.jsonl" 2>"$work/playtest.err" || {
    echo "error: the play-tester failed:" >&2
    cat "$work/playtest.err" >&2
    exit 1
}

echo "recorded $(find "$out" -type f | wc -l) files into $out"
