#!/usr/bin/env bash
# Compares two recordings of scripts/record_runs.sh file by file and names
# every file that is missing on one side or differs, with its first
# differing lines. Only real-time figures are ignored: how long a netwait
# took ("ms" of a line with "netwait"). Exit 0 when all agree, 1 otherwise.
#
#   scripts/compare_runs.sh A B
set -euo pipefail

if [[ $# -ne 2 || ! -d $1 || ! -d $2 ]]; then
    echo "usage: scripts/compare_runs.sh A B   (two folders of scripts/record_runs.sh)" >&2
    exit 2
fi
exec /usr/bin/env python3 - "$1" "$2" <<'EOF'
import difflib, json, os, sys

a, b = sys.argv[1], sys.argv[2]

def files(root):
    found = set()
    for d, _, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(d, n), root))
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
for rel in sorted(fa ^ fb):
    print("only in %s: %s" % (a if rel in fa else b, rel))
    differ += 1
same = sorted(fa & fb)
for rel in same:
    la, lb = lines(os.path.join(a, rel)), lines(os.path.join(b, rel))
    if la == lb:
        continue
    differ += 1
    print("differs: %s" % rel)
    diff = list(difflib.unified_diff(la, lb, os.path.join(a, rel), os.path.join(b, rel), n=1, lineterm=""))
    for l in diff[:12]:
        print("    " + l[:300])
    if len(diff) > 12:
        print("    ... %d more diff lines" % (len(diff) - 12))
print("%d files compared, %d identical, %d differing or missing" % (len(fa | fb), len(same) - (differ - len(fa ^ fb)), differ))
sys.exit(1 if differ else 0)
EOF
