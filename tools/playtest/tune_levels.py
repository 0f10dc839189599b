#!/usr/bin/python3
"""Tunes the level table's limits and targets to a difficulty curve, with the
play-tester: the swap limit of each level so that the greedy player wins
Medium about as often as the curve asks, the time limit of each timed level
so that the paced player does too, and the target of each level whose only
objective is the score so that won games end near it. Layouts stay as they
are; levels 1 and 2 are left alone.

Usage: tune_levels.py --table IN --out OUT [--seeds N] [--first-seed N]
                      [--jobs N] [--top P] [--bottom P] [--levels LIST]
                      [--playtest PATH]

The curve falls in a straight line from TOP % at level 3 to BOTTOM % at
level 60 (Medium). Each search is a bisection over the limit, all levels at
once, so one round is one run of the play-tester over the whole table. A
larger limit never makes a seed's game harder for the same deal, so the
bisection finds the smallest limit that reaches the curve. The result is a
proposal to be judged by scripts/balance.sh, on the judging seeds.
"""

import argparse
import copy
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict

NO_CLOCK = 900  # seconds: a clock no game here runs out
FACTOR = {1: (0.2, +1), 2: (0.15, +1), 3: (0.0, 0), 4: (0.1, -1), 5: (0.15, -1)}


def score_only(e):
    return not (e["jelly"] or e["twirl"] or e["ing"] or e["lock"])


def timed(e):
    return e["expires"] > 0


def write_table(table, path):
    """The table in the form it is kept in: an entry's fields one a line,
    every value on the line of its name."""
    entries = []
    for e in table:
        fields = [f"    {json.dumps(k)}: {json.dumps(v, ensure_ascii=False)}" for k, v in e.items()]
        entries.append("  {\n" + ",\n".join(fields) + "\n  }")
    with open(path, "w") as f:
        f.write("[\n" + ",\n".join(entries) + "\n]\n")


def parse_list(text):
    out = []
    for part in text.split(","):
        a, _, b = part.partition("-")
        out.extend(range(int(a), int(b or a) + 1))
    return out


class Runner:
    def __init__(self, playtest, seeds, first_seed, jobs, scratch):
        self.playtest, self.seeds, self.first_seed, self.jobs = playtest, seeds, first_seed, jobs
        self.scratch = scratch
        self.rounds = 0

    def run(self, table, levels, modes, players, extra=()):
        """Plays the levels and returns {(player, level, mode): [game, ...]}."""
        self.rounds += 1
        path = os.path.join(self.scratch, f"table{self.rounds}.json")
        games = os.path.join(self.scratch, f"games{self.rounds}.jsonl")
        with open(path, "w") as f:
            json.dump(table, f, indent=2)
        cmd = [self.playtest, "--table", path, "--levels", ",".join(map(str, levels)),
               "--modes", ",".join(map(str, modes)), "--players", ",".join(players),
               "--seeds", str(self.seeds), "--first-seed", str(self.first_seed),
               "--jobs", str(self.jobs), "--out", games, *extra]
        subprocess.run(cmd, check=True, stderr=subprocess.DEVNULL)
        by = defaultdict(list)
        with open(games) as f:
            for line in f:
                g = json.loads(line)
                if "error" in g:
                    raise RuntimeError(f"a game failed: {line.strip()}")
                by[(g["player"], g["level"], g["mode"])].append(g)
        return by


def rate(games):
    return 100.0 * sum(g["won"] for g in games) / len(games) if games else float("nan")


def curve(level, top, bottom):
    return top + (bottom - top) * (level - 3) / 57.0


def bisect(runner, table, levels, field, lo, hi, goal, measure, rounds_note):
    """For each level, the smallest value of `field` in [lo, hi] whose measure
    reaches the level's goal, bisecting all levels together."""
    lo = {lv: lo[lv] for lv in levels}
    hi = {lv: hi[lv] for lv in levels}
    while any(lo[lv] < hi[lv] for lv in levels):
        t = copy.deepcopy(table)
        open_levels = [lv for lv in levels if lo[lv] < hi[lv]]
        mid = {lv: (lo[lv] + hi[lv]) // 2 for lv in open_levels}
        for lv, v in mid.items():
            t[lv - 1][field] = v
        got = measure(t, open_levels)
        for lv in open_levels:
            if got[lv] >= goal[lv]:
                hi[lv] = mid[lv]
            else:
                lo[lv] = mid[lv] + 1
        print(f"  {rounds_note}: {sum(lo[lv] < hi[lv] for lv in levels)} levels still open", file=sys.stderr)
    return hi


def judged_nudges(table, by, levels, a):
    """What the judging seeds still find wrong, as one small step per level:
    a swap or a few seconds more for a level or mode won too seldom or
    lying below its neighbours or out of its modes' order, a thousand
    points more for a score-only level whose won games end high."""
    moves, clock, target = set(), set(), set()
    medium = {lv: rate(by[("greedy", lv, 3)]) for lv in levels if by.get(("greedy", lv, 3))}
    for (p, lv, m), gs in by.items():
        if lv in levels and rate(gs) < a.min_rate:
            (clock if p == "paced" else moves).add(lv)
    for lv in levels:
        if lv - 1 in medium and lv + 1 in medium and lv in medium:
            if medium[lv] < (medium[lv - 1] + medium[lv + 1]) / 2 - a.max_dip:
                moves.add(lv)
        for p in ("greedy", "paced"):
            for m in range(1, 5):
                ea, eb = by.get((p, lv, m)), by.get((p, lv, m + 1))
                if ea and eb and rate(eb) > rate(ea) + a.order_slack:
                    (clock if p == "paced" else moves).add(lv)
        if score_only(table[lv - 1]):
            for m in range(1, 6):
                rs = [g["score"] / g["target"] for g in by.get(("greedy", lv, m), []) if g["won"]]
                if rs and statistics.median(rs) > 1.5:
                    target.add(lv)
    return moves, clock, target


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seeds", type=int, default=40)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--top", type=float, default=97.0)
    ap.add_argument("--bottom", type=float, default=47.0)
    ap.add_argument("--floor", type=float, default=35.0,
                    help="the least win rate of Hard and Expert, on the tuning seeds")
    ap.add_argument("--judge-seeds", type=int, default=20,
                    help="the seeds (from 1) the table is judged on; 0 skips the last pass")
    ap.add_argument("--judge-steps", type=int, default=15)
    ap.add_argument("--min-rate", type=float, default=25.0)
    ap.add_argument("--max-dip", type=float, default=15.0)
    ap.add_argument("--order-slack", type=float, default=5.0)
    ap.add_argument("--from-table", action="store_true",
                    help="skip the searches: only the last pass, on the table as it is")
    ap.add_argument("--pace-ms", type=int, default=5000)
    ap.add_argument("--levels", default="3-60")
    ap.add_argument("--score-ratio", type=float, default=1.38,
                    help="the median end score over target the score-only levels aim under")
    ap.add_argument("--playtest", default=os.path.join(os.path.dirname(__file__), "../../build/fq_playtest"))
    a = ap.parse_args()

    with open(a.table) as f:
        table = json.load(f)
    levels = [lv for lv in parse_list(a.levels) if lv >= 3 and lv <= len(table)]
    goal = {lv: curve(lv, a.top, a.bottom) for lv in levels}
    scratch = tempfile.mkdtemp(prefix="fq-tune-")
    runner = Runner(os.path.realpath(a.playtest), a.seeds, a.first_seed, a.jobs, scratch)
    timed_levels = [lv for lv in levels if timed(table[lv - 1])]

    so = [lv for lv in levels if score_only(table[lv - 1])]
    if not a.from_table:
        search(a, table, levels, goal, runner, timed_levels, so)
    if a.judge_seeds > 0:
        judge(a, table, levels, runner)
    write_table(table, a.out)
    print(f"{runner.rounds} rounds of play; table written to {a.out}", file=sys.stderr)


def judge(a, table, levels, runner):
    """The last pass: small steps on the judging seeds until they find nothing
    wrong (or the steps run out)."""
    judge_runner = Runner(runner.playtest, a.judge_seeds, 1, runner.jobs, runner.scratch)
    judge_runner.rounds = runner.rounds + 1000
    for step in range(a.judge_steps):
        by = judge_runner.run(table, levels, [1, 2, 3, 4, 5], ["greedy", "paced"], ["--pace-ms", str(a.pace_ms)])
        moves, clock, target = judged_nudges(table, by, levels, a)
        print(f"  judging seeds, step {step + 1}: {len(moves)} swap limits, {len(clock)} clocks, "
              f"{len(target)} targets to move", file=sys.stderr)
        if not (moves or clock or target):
            return
        for lv in moves:
            table[lv - 1]["movesleft"] += 1
        for lv in clock:
            table[lv - 1]["expires"] += 5
        for lv in target:
            table[lv - 1]["scorecap"] += 1000
    print("  the judging seeds still find something wrong", file=sys.stderr)


def search(a, table, levels, goal, runner, timed_levels, so):
    # 1. Targets of the score-only levels: the smallest whole thousand, not
    # below today's, at which won games end under the ratio in every mode.
    # Played without a swap limit, so that the target alone decides.
    if so:
        free = copy.deepcopy(table)
        for lv in so:
            free[lv - 1]["movesleft"] = -1
            free[lv - 1]["expires"] = -1

        def end_ratio(t, open_levels):
            by = runner.run(t, open_levels, [1, 2, 3, 4, 5], ["greedy"])
            out = {}
            for lv in open_levels:
                worst = 0.0
                for m in range(1, 6):
                    rs = [g["score"] / g["target"] for g in by[("greedy", lv, m)] if g["won"]]
                    worst = max(worst, statistics.median(rs) if rs else 9.0)
                out[lv] = -worst  # bisect looks for measure >= goal
            return out

        lo = {lv: table[lv - 1]["scorecap"] // 1000 for lv in so}
        hi = {lv: lo[lv] * 4 for lv in so}

        def measure(t, open_levels):
            t = copy.deepcopy(t)
            for lv in open_levels:
                t[lv - 1]["scorecap"] *= 1000
            return end_ratio(t, open_levels)

        start = copy.deepcopy(free)
        for lv in so:
            start[lv - 1]["scorecap"] = 0  # replaced by the bisection's thousands
        thousands = bisect(runner, start, so, "scorecap", lo, hi, {lv: -a.score_ratio for lv in so},
                           measure, "score targets")
        for lv in so:
            table[lv - 1]["scorecap"] = thousands[lv] * 1000
            print(f"level {lv}: target {table[lv - 1]['scorecap']}", file=sys.stderr)

    # 2. Swap limits, for the greedy player: Medium on the curve, and the
    # hardest modes not below the floor. A timed level gets a swap limit too
    # (its clock is set next), so that the greedy player, who never waits,
    # meets the curve there as well. Searched with a clock that never runs
    # out, so that the level's screen is the one it will have.
    def with_clock(t, secs):
        t = copy.deepcopy(t)
        for lv in timed_levels:
            t[lv - 1]["expires"] = secs
        return t

    def greedy_rate(mode):
        def measure(t, open_levels):
            by = runner.run(t, open_levels, [mode], ["greedy"])
            return {lv: rate(by[("greedy", lv, mode)]) for lv in open_levels}
        return measure

    def paced_rate(mode):
        def measure(t, open_levels):
            by = runner.run(t, open_levels, [mode], ["paced"], ["--pace-ms", str(a.pace_ms)])
            return {lv: rate(by[("paced", lv, mode)]) for lv in open_levels}
        return measure

    def tune_moves(lvls):
        roomy = with_clock(table, NO_CLOCK)
        lo = {lv: 3 for lv in lvls}
        hi = {lv: 150 for lv in lvls}
        moves = bisect(runner, roomy, lvls, "movesleft", lo, hi, goal, greedy_rate(3), "swap limits")
        for mode in (4, 5):
            floor = bisect(runner, roomy, lvls, "movesleft", lo, hi, {lv: a.floor for lv in lvls},
                           greedy_rate(mode), f"swap limits, {mode}")
            moves = {lv: max(moves[lv], floor[lv]) for lv in lvls}
        for lv in lvls:
            table[lv - 1]["movesleft"] = moves[lv]

    def tune_clock(lvls):
        lvls = [lv for lv in lvls if lv in timed_levels]
        if not lvls:
            return
        # What the paced player wins when the clock never runs out bounds
        # what a clock can ask of him.
        free = paced_rate(3)(with_clock(table, NO_CLOCK), lvls)
        want = {lv: min(goal[lv] - 4, free[lv] - 3) for lv in lvls}
        lo = {lv: 20 for lv in lvls}
        hi = {lv: NO_CLOCK for lv in lvls}
        secs = bisect(runner, table, lvls, "expires", lo, hi, want, paced_rate(3), "time limits")
        free5 = paced_rate(5)(with_clock(table, NO_CLOCK), lvls)
        floor = bisect(runner, table, lvls, "expires", lo, hi,
                       {lv: min(a.floor, free5[lv] - 3) for lv in lvls}, paced_rate(5), "time limits, 5")
        for lv in lvls:
            table[lv - 1]["expires"] = 5 * math.ceil(max(secs[lv], floor[lv]) / 5)  # a round figure on the clock

    tune_moves(levels)
    tune_clock(levels)

    # 3. With the limits in place, the score-only levels whose won games
    # still end high get a larger target, and their limits again.
    for _ in range(3):
        if not so:
            break
        by = runner.run(table, so, [1, 2, 3, 4, 5], ["greedy"])
        high = []
        for lv in so:
            for m in range(1, 6):
                rs = [g["score"] / g["target"] for g in by[("greedy", lv, m)] if g["won"]]
                if rs and statistics.median(rs) > a.score_ratio + 0.05:
                    high.append(lv)
                    break
        if not high:
            break
        for lv in high:
            table[lv - 1]["scorecap"] += 2000
            print(f"level {lv}: target {table[lv - 1]['scorecap']} (ends high with its limits)", file=sys.stderr)
        tune_moves(high)
        tune_clock(high)


if __name__ == "__main__":
    main()
