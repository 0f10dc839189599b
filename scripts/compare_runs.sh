#!/usr/bin/env bash
# Compares two recordings of scripts/record_runs.sh file by file and names
# every file that is missing on one side or differs, with its first
# differing lines. A driver scenario is paired by its test, its options and
# its script, whatever its number. Only real-time figures are ignored: how long a netwait
# took ("ms" of a line with "netwait"). Exit 0 when all agree, 1 otherwise.
#
#   scripts/compare_runs.sh A B
set -euo pipefail

if [[ $# -ne 2 || ! -d $1 || ! -d $2 ]]; then
    echo "usage: scripts/compare_runs.sh A B   (two folders of scripts/record_runs.sh)" >&2
    exit 2
fi
exec /usr/bin/env python3 - "$1" "$2" <<'EOF'
import difflib, hashlib, json, os, re, sys

a, b = sys.argv[1], sys.argv[2]

def files(root):
    # A driver scenario's file is numbered in the order the suite played it;
    # it is paired by its test's name, its options and its script (what the
    # file holds before the game's exit), so that a scenario added to or
    # taken from a test leaves every other one paired with its own.
    found, scenarios = {}, {}
    for d, _, names in os.walk(root):
        for n in names:
            rel = os.path.relpath(os.path.join(d, n), root)
            m = re.match(r"driver/(\d+)-(.+)$", rel)
            if not m:
                found[rel] = rel
                continue
            with open(os.path.join(root, rel), "rb") as f:
                given = f.read().split(b"--- exit:")[0]
            key = "driver/%s %s" % (m.group(2), hashlib.sha1(given).hexdigest()[:12])
            scenarios.setdefault(key, []).append((int(m.group(1)), rel))
    for key, runs in scenarios.items():
        for i, (_, rel) in enumerate(sorted(runs)):
            found[key if i == 0 else "%s #%d" % (key, i + 1)] = rel
    return found

def drop_wall_clock(v):
    # A netwait's "ms" is the real network's time, not the game's.
    if isinstance(v, dict):
        return {k: drop_wall_clock(x) for k, x in v.items() if not (k == "ms" and "netwait" in v)}
    if isinstance(v, list):
        return [drop_wall_clock(x) for x in v]
    return v

def lines(path):
    out = []
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8", "replace").split("\n"):
            s = raw.strip()
            if s.startswith("{") and "netwait" in s:
                try:
                    raw = json.dumps(drop_wall_clock(json.loads(s)), separators=(",", ":"))
                except ValueError:
                    pass
            out.append(raw)
    return out

fa, fb = files(a), files(b)
differ = 0
for key in sorted(fa.keys() ^ fb.keys()):
    print("only in %s: %s" % (a, fa[key]) if key in fa else "only in %s: %s" % (b, fb[key]))
    differ += 1
same = sorted(fa.keys() & fb.keys())
for key in same:
    pa, pb = os.path.join(a, fa[key]), os.path.join(b, fb[key])
    la, lb = lines(pa), lines(pb)
    if la == lb:
        continue
    differ += 1
    print("differs: %s" % key)
    diff = list(difflib.unified_diff(la, lb, pa, pb, n=1, lineterm=""))
    for l in diff[:12]:
        print("    " + l[:300])
    if len(diff) > 12:
        print("    ... %d more diff lines" % (len(diff) - 12))
print("%d files compared, %d identical, %d differing or missing" % (len(fa.keys() | fb.keys()), len(same) - (differ - len(fa.keys() ^ fb.keys())), differ))
sys.exit(1 if differ else 0)
EOF
