#!/usr/bin/python3
"""The balance report: reads the play-tester's games (one JSON line a game)
and the level table, writes report.md and winrate.png, and prints the table's
checks with PASS or FAIL.

Usage: balance_report.py --games FILE --table FILE --out DIR [--speed TEXT]
                         [--strict]
--strict: exit 1 when a check fails.
"""

import argparse
import hashlib
import json
import math
import os
import statistics
import sys
from collections import Counter, defaultdict

MODES = {1: "Relax", 2: "Easy", 3: "Medium", 4: "Hard", 5: "Expert"}

# The targets the table is balanced to.
MIN_WIN_RATE = 25.0          # every level and mode, every player
MAX_RANK_CORRELATION = -0.8  # Medium's win rate against the level number
MAX_DIP = 15.0               # points below the mean of the two neighbours
MODE_ORDER_SLACK = 5.0       # points a harder mode may lie above an easier one
MAX_SCORE_RATIO = 1.5        # median end score over target, score-only levels
FIXED_LEVELS = (1, 2)        # the table's first two entries stay exactly as given


def ranks(values):
    """Average ranks, ties sharing the mean of their places (1-based)."""
    order = sorted(range(len(values)), key=lambda i: values[i])
    r = [0.0] * len(values)
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            r[order[k]] = (i + j) / 2 + 1
        i = j + 1
    return r


def spearman(xs, ys):
    """Spearman's rank correlation: Pearson's on the average ranks."""
    rx, ry = ranks(xs), ranks(ys)
    mx, my = statistics.fmean(rx), statistics.fmean(ry)
    sxy = sum((a - mx) * (b - my) for a, b in zip(rx, ry))
    sxx = sum((a - mx) ** 2 for a in rx)
    syy = sum((b - my) ** 2 for b in ry)
    if sxx == 0 or syy == 0:
        return float("nan")
    return sxy / math.sqrt(sxx * syy)


def objectives(entry):
    kinds = []
    if entry["jelly"]:
        kinds.append("pulp")
    if entry["twirl"]:
        kinds.append("twirls")
    if entry["ing"]:
        kinds.append("Popcorn")
    if entry["lock"]:
        kinds.append("nets")
    if entry["scorecap"] > 0:
        kinds.append("score")
    return kinds


def score_only(entry):
    return not (entry["jelly"] or entry["twirl"] or entry["ing"] or entry["lock"])


def pct(won, n):
    return 100.0 * won / n if n else float("nan")


def fmt_pct(v):
    return "–" if v is None or math.isnan(v) else f"{v:.0f}"


def median(values):
    return statistics.median(values) if values else None


class Sweep:
    def __init__(self, games, table):
        self.table = table
        self.games = [g for g in games if "error" not in g]
        self.errors = [g for g in games if "error" in g]
        self.by = defaultdict(list)  # (player, level, mode) -> games
        for g in self.games:
            self.by[(g["player"], g["level"], g["mode"])].append(g)
        self.levels = sorted({g["level"] for g in self.games})
        self.modes = sorted({g["mode"] for g in self.games})
        self.players = sorted({g["player"] for g in self.games}, key=lambda p: p != "greedy")

    def rate(self, player, level, mode):
        gs = self.by.get((player, level, mode))
        if not gs:
            return None
        return pct(sum(g["won"] for g in gs), len(gs))

    def entry(self, level):
        return self.table[level - 1]


def checks(s):
    """The table's checks, each (name, passed, lines of detail)."""
    out = []
    # Every level and mode won in at least a quarter of the games, by each player.
    fails = []
    for p in s.players:
        for lv in s.levels:
            for m in s.modes:
                r = s.rate(p, lv, m)
                if r is not None and r < MIN_WIN_RATE:
                    fails.append(f"level {lv} {MODES[m]} ({p}): {r:.0f} %")
    out.append((f"every level and mode won in at least {MIN_WIN_RATE:.0f} % of games (greedy; paced on the timed levels)",
                not fails, fails))

    # Level 1 in every game.
    fails = []
    for p in s.players:
        for m in s.modes:
            r = s.rate(p, 1, m)
            if r is not None and r < 100:
                fails.append(f"level 1 {MODES[m]} ({p}): {r:.0f} %")
    out.append(("level 1 won in every game (every mode and player)", not fails and 1 in s.levels, fails))

    # Medium falls with the level number.
    medium = [(lv, s.rate("greedy", lv, 3)) for lv in s.levels if s.rate("greedy", lv, 3) is not None]
    if len(medium) >= 3:
        rho = spearman([lv for lv, _ in medium], [r for _, r in medium])
        out.append((f"Medium's win rate falls with the level number (greedy; Spearman's rank correlation ≤ {MAX_RANK_CORRELATION})",
                    rho <= MAX_RANK_CORRELATION, [f"rank correlation {rho:+.2f}"]))
        rates = dict(medium)
        fails = []
        for lv in s.levels:
            if lv - 1 in rates and lv + 1 in rates and lv in rates:
                mean = (rates[lv - 1] + rates[lv + 1]) / 2
                if rates[lv] < mean - MAX_DIP:
                    fails.append(f"level {lv}: {rates[lv]:.0f} % against {mean:.0f} % beside it "
                                 f"({mean - rates[lv]:.0f} points harder)")
        out.append((f"no level more than {MAX_DIP:.0f} points harder than the mean of its two neighbours (Medium, greedy; levels 2 to 59)",
                    not fails, fails))

    # Relax ≥ Easy ≥ Medium ≥ Hard ≥ Expert on every level, within the slack.
    fails = []
    for p in s.players:
        for lv in s.levels:
            for m in range(1, 5):
                a, b = s.rate(p, lv, m), s.rate(p, lv, m + 1)
                if a is not None and b is not None and b > a + MODE_ORDER_SLACK:
                    fails.append(f"level {lv} ({p}): {MODES[m + 1]} {b:.0f} % above {MODES[m]} {a:.0f} %")
    out.append((f"Relax ≥ Easy ≥ Medium ≥ Hard ≥ Expert on every level, within {MODE_ORDER_SLACK:.0f} points "
                "(greedy; paced on the timed levels)", not fails, fails))

    # Where the score is the only objective, won games end near the target.
    # Levels 1 and 2 are the table's fixed first examples: their limits and
    # targets are not the designer's to move, so they are shown, not judged.
    fails, fixed = [], []
    for lv in s.levels:
        e = s.entry(lv)
        if not score_only(e):
            continue
        for m in s.modes:
            ratios = [g["score"] / g["target"] for g in s.by.get(("greedy", lv, m), []) if g["won"] and g["target"] > 0]
            med = median(ratios)
            if med is not None and med > MAX_SCORE_RATIO:
                line = f"level {lv} {MODES[m]}: {med:.3f} × the target"
                (fixed if lv in FIXED_LEVELS else fails).append(line)
    out.append((f"levels whose only objective is the score: won games end at no more than {MAX_SCORE_RATIO} × the target "
                 f"(median of each mode, greedy; levels {FIXED_LEVELS[0]} and {FIXED_LEVELS[1]} kept as given are shown, "
                 "not judged)",
                not fails, fails + [f"kept as given, not judged: {x}" for x in fixed]))
    return out


def place(entry, cell):
    """A cell number as its column and row (row 1 at the bottom)."""
    rows = entry["boardsize"][1]
    return f"{cell} (c{(cell - 1) // rows + 1} r{(cell - 1) % rows + 1})"


def leftover(lost, entry):
    """What the lost games left, as a short text: the mean of each kind and
    the places seen most often."""
    if not lost:
        return ""
    parts = []
    n = len(lost)
    for key, label in (("pulp", "pulp layers"), ("twirls", "twirls"), ("popcorn", "Popcorn"), ("nets", "nets")):
        total = sum(g["left"][key] for g in lost)
        if total:
            parts.append(f"{label} {total / n:.1f}")
    short = [g["left"]["score"] for g in lost if g["left"]["score"] > 0]
    if short:
        parts.append(f"points short in {len(short)}/{n} (median {median(short):,.0f})")
    cells = Counter(c for g in lost for c in g["left_at"]["pulp"])
    if cells:
        common = ", ".join(place(entry, c) for c, _ in cells.most_common(4))
        parts.append(f"pulp at cells {common}")
    rows = Counter(r for g in lost for r in g["left_at"]["popcorn_rows"])
    if rows:
        parts.append("Popcorn at row " + ", ".join(f"{r} ({k})" for r, k in sorted(rows.items())))
    ends = Counter(g["end"] for g in lost)
    why = ", ".join(f"{k} {v}" for k, v in ends.most_common())
    return f"ended by {why}; " + "; ".join(parts) if parts else f"ended by {why}"


def level_rows(s, lv):
    rows = []
    for p in s.players:
        for m in s.modes:
            gs = s.by.get((p, lv, m))
            if not gs:
                continue
            won = [g for g in gs if g["won"]]
            lost = [g for g in gs if not g["won"]]
            limit = gs[0]["swap_limit"]
            swaps = median([g["swaps"] for g in won])
            swap_text = "–" if swaps is None else f"{swaps:.0f}"
            swap_text += f" / {limit}" if limit > 0 else " (no limit)"
            target = gs[0]["target"]
            if target > 0 and won:
                score_text = f"{median([g['score'] for g in won]):,.0f} / {target:,} ({median([g['score'] / target for g in won]):.2f}×)"
            elif target > 0:
                score_text = f"– / {target:,}"
            else:
                score_text = f"{median([g['score'] for g in gs]):,.0f}"
            tl = gs[0]["time_limit_ms"]
            times = [g["time_ms"] / 1000 for g in won]
            time_text = "–" if not times else f"{median(times):.0f} s"
            time_text += f" / {tl / 1000:.0f} s" if tl > 0 else ""
            player = p if p == "greedy" else f"paced {gs[0]['pace_ms'] / 1000:g} s"
            rows.append(f"| {MODES[m]} | {player} | {pct(len(won), len(gs)):.0f} % ({len(won)}/{len(gs)}) | "
                        f"{swap_text} | {score_text} | {time_text} | {leftover(lost, s.entry(lv))} |")
    return rows


def chart(s, path):
    """Win rate by level: the greedy player in the five modes above, and
    below, on the levels with a clock, the paced player beside the greedy one."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    colours = {1: "#2a9d8f", 2: "#8ab17d", 3: "#d4a017", 4: "#f4a261", 5: "#e76f51"}
    timed = sorted({lv for (p, lv, m) in s.by if p == "paced"})
    panels = 2 if timed else 1
    fig, axes = plt.subplots(panels, 1, figsize=(12, 8 if panels == 2 else 5), dpi=100, squeeze=False,
                             gridspec_kw={"height_ratios": [3, 2] if panels == 2 else [1]})
    ax = axes[0][0]
    for m in s.modes:
        xs = [lv for lv in s.levels if s.rate("greedy", lv, m) is not None]
        ax.plot(xs, [s.rate("greedy", lv, m) for lv in xs], marker="o", markersize=3, linewidth=1.4,
                color=colours[m], label=MODES[m])
    ax.axhline(MIN_WIN_RATE, color="#888888", linestyle="--", linewidth=1)
    ax.set_xlim(0.5, max(s.levels) + 0.5)
    ax.set_ylim(-2, 102)
    ax.set_xticks(range(1, max(s.levels) + 1, 1 if len(s.levels) <= 30 else 2))
    ax.set_xlabel("level")
    ax.set_ylabel("games won (%)")
    ax.set_title("Win rate by level and mode: the greedy player")
    ax.grid(True, alpha=0.3)
    ax.legend(ncol=5, fontsize=8, loc="lower left")
    if timed:
        ax = axes[1][0]
        modes = [m for m in s.modes if any(s.rate("paced", lv, m) is not None for lv in timed)]
        width = 0.8 / max(1, len(modes))
        pace = sorted({g["pace_ms"] for g in s.games if g["player"] == "paced"})
        for i, m in enumerate(modes):
            xs = [j + (i - (len(modes) - 1) / 2) * width for j in range(len(timed))]
            paced = [s.rate("paced", lv, m) or 0 for lv in timed]
            greedy = [s.rate("greedy", lv, m) or 0 for lv in timed]
            ax.bar(xs, greedy, width, color=colours[m], alpha=0.25, edgecolor=colours[m])
            ax.bar(xs, paced, width, color=colours[m], label=MODES[m])
        ax.axhline(MIN_WIN_RATE, color="#888888", linestyle="--", linewidth=1)
        ax.set_xticks(range(len(timed)))
        ax.set_xticklabels([str(lv) for lv in timed])
        ax.set_ylim(0, 122)
        ax.set_yticks(range(0, 101, 20))
        ax.set_xlabel("level (with a clock)")
        ax.set_ylabel("games won (%)")
        ax.set_title("The paced player, waiting " + ", ".join(f"{p / 1000:g} s" for p in pace)
                     + " before each swap (solid), against the greedy one (pale)")
        ax.grid(True, axis="y", alpha=0.3)
        ax.legend(ncol=len(modes), fontsize=8, loc="upper left")
    fig.tight_layout()
    fig.savefig(path, metadata={"Software": None})
    plt.close(fig)


def report(s, results, speed, seeds_text, table_name, table_digest):
    L = []
    L.append("# Balance report")
    L.append("")
    L.append(f"Made by `bash scripts/balance.sh` from the level table `{table_name}` (SHA-256 {table_digest[:16]}): the play-tester "
             "(`fq_playtest`) plays the levels in the modes through the scenario driver, as a player does, "
             f"{seeds_text}. The greedy player swaps at once; the paced player waits before every swap and plays "
             "only the levels with a clock. Win rates are of those games; swaps, scores and times are medians "
             "of the won games. Seed N of a level deals the same board in every mode, so that the modes of a level "
             "differ by their limits and not by the luck of the draw.")
    L.append("")
    if speed:
        L.append(f"This sweep: {speed}.")
        L.append("")
    L.append("![Win rate by level and mode](winrate.png)")
    L.append("")
    L.append("## Checks")
    L.append("")
    for name, ok, detail in results:
        L.append(f"- **{'PASS' if ok else 'FAIL'}** {name}" + (f": {detail[0]}" if len(detail) == 1 and ok else ""))
        if not ok:
            for d in detail[:40]:
                L.append(f"  - {d}")
            if len(detail) > 40:
                L.append(f"  - ... and {len(detail) - 40} more")
    L.append("")
    if s.errors:
        L.append(f"**{len(s.errors)} games ended in an error** and are left out.")
        L.append("")
    refused = sum(g["refused"] for g in s.games)
    no_move = sum(g["no_move"] for g in s.games)
    unsettled = sum(g["unsettled"] for g in s.games)
    L.append(f"The player's model of the rules: {refused} swaps it chose were refused by the game, "
             f"{no_move} games had no swap it could see while the game saw one, {unsettled} turns did not settle.")
    L.append("")

    L.append("## By mode")
    L.append("")
    L.append("| mode | player | games | won | won, score-only levels | median score / target, won games with other objectives |")
    L.append("|---|---|---|---|---|---|")
    for p in s.players:
        for m in s.modes:
            gs = [g for g in s.games if g["player"] == p and g["mode"] == m]
            if not gs:
                continue
            so = [g for g in gs if score_only(s.entry(g["level"]))]
            other = [g["score"] / g["target"] for g in gs if g["won"] and g["target"] > 0 and not score_only(s.entry(g["level"]))]
            L.append(f"| {MODES[m]} | {p} | {len(gs)} | {pct(sum(g['won'] for g in gs), len(gs)):.1f} % | "
                     f"{pct(sum(g['won'] for g in so), len(so)):.1f} % | "
                     f"{'–' if not other else f'{median(other):.2f}×'} |")
    L.append("")

    L.append("## Win rate by level (greedy; paced in brackets)")
    L.append("")
    L.append("| level | objectives | swaps | time | " + " | ".join(MODES[m] for m in s.modes) + " |")
    L.append("|---|---|---|---|" + "---|" * len(s.modes))
    for lv in s.levels:
        e = s.entry(lv)
        cells = []
        for m in s.modes:
            t = fmt_pct(s.rate("greedy", lv, m))
            pr = s.rate("paced", lv, m)
            if pr is not None:
                t += f" ({fmt_pct(pr)})"
            cells.append(t)
        sw = str(e["movesleft"]) if e["movesleft"] > 0 else "–"
        tm = f"{e['expires']} s" if e["expires"] > 0 else "–"
        L.append(f"| {lv} | {', '.join(objectives(e))} | {sw} | {tm} | " + " | ".join(cells) + " |")
    L.append("")
    L.append("Swaps and time are the table's (Medium); the other modes scale them.")
    L.append("")

    L.append("## Levels in detail")
    L.append("")
    L.append("Swaps used, score and time are medians of the won games against the limit of the mode; "
             "the last column tells how the lost games ended and what they left on the board (means over the "
             "lost games; a cell is given by its number, counted up each column from the bottom row and the "
             "columns from the left, and by its column c and row r, row 1 at the bottom).")
    L.append("")
    for lv in s.levels:
        e = s.entry(lv)
        L.append(f"### Level {lv}")
        L.append("")
        L.append(f"{e['note']} Objectives: {', '.join(objectives(e))}.")
        L.append("")
        L.append("| mode | player | won | swaps used | score / target | time used | lost games |")
        L.append("|---|---|---|---|---|---|---|")
        L.extend(level_rows(s, lv))
        L.append("")
    return "\n".join(L)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--games", required=True)
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--speed", default="")
    ap.add_argument("--strict", action="store_true")
    a = ap.parse_args()
    with open(a.table, "rb") as f:
        raw = f.read()
    table = json.loads(raw.decode("utf-8"))
    digest = hashlib.sha256(raw).hexdigest()
    name = os.path.relpath(os.path.abspath(a.table), os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    with open(a.games, encoding="utf-8") as f:
        games = [json.loads(line) for line in f if line.strip()]
    s = Sweep(games, table)
    if not s.games:
        print("balance_report: no games", file=sys.stderr)
        return 2
    seeds = sorted({g["seed"] for g in s.games})
    seeds_text = f"{len(seeds)} seeds per level and mode"
    paced = {g["pace_ms"] for g in s.games if g["player"] == "paced"}
    if paced:
        seeds_text += ", the paced player waiting " + ", ".join(f"{p / 1000:g} s" for p in sorted(paced))
    results = checks(s)
    os.makedirs(a.out, exist_ok=True)
    chart(s, os.path.join(a.out, "winrate.png"))
    with open(os.path.join(a.out, "report.md"), "w", encoding="utf-8") as f:
        f.write(report(s, results, a.speed, seeds_text, name, digest) + "\n")
    failed = 0
    for name, ok, detail in results:
        print(f"{'PASS' if ok else 'FAIL'}  {name}")
        for d in detail if not ok else detail[:1] if len(detail) == 1 else []:
            print(f"        {d}")
        failed += not ok
    if s.errors:
        print(f"ERROR  {len(s.errors)} games ended in an error")
    print(f"{len(results) - failed} of {len(results)} checks pass; report in {os.path.join(a.out, 'report.md')}")
    return 1 if a.strict and (failed or s.errors) else 0


if __name__ == "__main__":
    sys.exit(main())
