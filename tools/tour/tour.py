#!/usr/bin/python3
"""The tour of the game: plays through every screen, panel, dialog, banner,
card and ad with the headless driver, takes a screenshot of each, and writes
them with a contact sheet and a README listing them.

Usage: tour.py --game BINARY --out DIR [--jobs N] [--exact] [--keep-work]

Each reel below is one run of the game (a fixed seed, a fresh documents
folder in a temporary folder, loopback addresses only); a reel's `shot` lines
take a screenshot and check, through `state` and `texts`, that the game shows
what the caption says. A reel that ends badly or a shot that shows something
else stops the tour with the reason, and writes nothing into DIR.

The promotion feed and its picture come from an HTTP server on 127.0.0.1
started here, and the network probe connects to it too, so nothing leaves the
machine.

DIR receives one PNG per shot (320 by 480, the driver's scale 1), sheet.png
and README.md. The shots are stored with a palette of 256 colours, which
keeps them under a quarter of the size of the driver's full-colour frames
and looks the same; --exact keeps the driver's files as they are.
"""

import argparse
import concurrent.futures
import http.server
import json
import os
import re
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

# libimagequant's threads only wait for each other on a busy machine: one
# thread a picture, the pictures side by side.
os.environ.setdefault("OMP_NUM_THREADS", "1")

from PIL import Image, features  # noqa: E402

SEED = 7
SCALE = 1
WIDTH, HEIGHT = 320 * SCALE, 480 * SCALE
FEED_KEY = "com.quillory.fizzlumquirk_google"
FEED_FILE = "prfizzlumquirk_google.txt"
PICTURE = "balloonblast.png"

# A drawn board (top row first) where swapping cell 23 (column 3, bottom
# row) to the right lines up a run in the bottom row, and each burst lets the
# columns above fall into the next run, one column further right: at least
# four waves in the one turn, whatever the refill brings.
CASCADE = """\
f d b d c a f a b
b c c d d c e a c
d c e f c d e e c
f d f e b d f e f
a c d f e e d c d
d f d b d b d b f
f e b c d c a b b
b f d a f e b e a
d d e b c b f a f
f a a e b d f d e
e e a e e b c d c
end"""

# A board in diagonal stripes, where no swap can line up three: the game
# reshuffles it once its move search finds nothing.
STUCK = """\
e f a b c d e f a
d e f a b c d e f
c d e f a b c d e
b c d e f a b c d
a b c d e f a b c
f a b c d e f a b
e f a b c d e f a
d e f a b c d e f
c d e f a b c d e
b c d e f a b c d
a b c d e f a b c
end"""

INTRO = ["Balloon Party!", "Cheer me up!.", "Lets get the balloons popin!", "Blow `em up!.",
         "Paint the sky with balloons!"]
PRAISE = ["Good job", "Nice one", "Superb!", "Dazzling!", "Magnifico!", "Magnifico", "Wonderful!",
          "Delightful", "Splendid!", "Pik pak boom!", "Fun bursting balloons!", "Ooh Balloons pop popin'!",
          "By golly,be jolly!"]
COMPLETION = ["Goodie ole goodie.", "Fly fly to the sky.", "Hep hep hooray!.", "Love lovely balloons!",
              "Sky is the limit!"]

ADS = ["adkeys.appid=sim-app", "adkeys.banner_id=sim-ban", "adkeys.interstitial_id=sim-int",
       "adkeys.adtoshow=all"]


def shot(name, caption, screen, panel="", texts=None, alert=None, state=None):
    """A screenshot and what it must show: the screen and panel the state
    names, one of `texts` drawn on the screen, the open alert's title (none
    when not given), and the state's fields named in `state` (a dotted path
    such as "ads.banner" to its value)."""
    return {"name": name, "caption": caption, "screen": screen, "panel": panel, "texts": texts,
            "alert": alert, "state": state or {}}


# Each reel: its name, its extra settings, and its script, where a shot
# stands in the place of its screenshot.
REELS = [
    ("menus", [], [
        "advance 4000",
        shot("splash", "The splash: the title's letter tiles and the balloons fly together.", "splash"),
        "advance 6000",
        shot("mainscreen", "The main screen: the logo, the play button, the sound switch, How to Play and About.",
             "mainscreen", texts=["How to Play"]),
        "press About", "advance 1500",
        shot("about", "The about panel: version, maker, links and the rating line.", "mainscreen", "about"),
        "press image:exit.png", "advance 800",
        "press How to Play", "advance 1500",
        shot("howto", "How to Play, the first of its fourteen pages.", "mainscreen", "howto",
             texts=["How to Play - Page 1 of 14"]),
        "press image:exit.png", "advance 800",
        "key back", "advance 1500",
        shot("exitdialog", "The quit confirmation (the back key or the red cross).", "mainscreen", "exitdialog",
             texts=["Quit Fizzlum Quirk ?"]),
        "key back", "advance 800",
        "press image:playbtn.png", "advance 1500",
        shot("choosemain", "The mode selection: the five modes.", "choosemain", texts=["Hard"]),
        "press Hard", "advance 1500",
        shot("levelchoose", "The level selection of Hard: the first page of level boxes, level 1 open.",
             "levelchoose"),
        "tap 35 48", "advance 2000",
        shot("objectives", "A level begins: the objectives panel of Hard level 1.", "level", "objectives",
             texts=["Hard L-1"]),
        "press image:resume.png", "advance 1500",
        shot("intro", "The panel gone, the board drops in under the intro's voice banner.", "level",
             texts=INTRO),
        "advance 3000",
        shot("level", "Play: the board and the HUD (level, score, the target to reach, Options).", "level",
             texts=["Need to score"]),
        "press Options", "advance 1500",
        shot("options", "The options menu over the paused level.", "level", "leveloptions"),
    ]),
    ("praise", [], [
        "board moves=10 target=1000000", CASCADE,
        "swap 23 right", "settle", "advance 300",
        shot("praise", "A turn of many cascades earns spoken praise and its banner.", "level", texts=PRAISE),
    ]),
    ("won", [], [
        "board moves=10 target=2000", CASCADE,
        "swap 23 right", "settle", "advance 300",
        shot("completion", "The target reached: a completion phrase, and the board's short celebration.", "level",
             "completed", texts=COMPLETION),
        "advance 12000",
        shot("won", "The level won: points, bonuses, and the ways on (home, levels, replay, next, like).",
             "level", "completed"),
    ]),
    ("lost", [], [
        "board moves=1 target=1000000", CASCADE,
        "swap 23 right", "settle", "advance 12000",
        shot("lost", "The level lost: out of swaps, the score, and the ways on.", "level", "gameover",
             texts=["You ran out of swaps."]),
    ]),
    ("reshuffle", [], [
        "board moves=10", STUCK,
        "advance 4900",
        shot("reshuffle", "No swap left on the board: the game reshuffles it, with its banner.", "level",
             texts=["Reshuffling"]),
    ]),
    ("ads", ADS, [
        "advance 13000",
        shot("ads-mainscreen", "With ads on, a banner ad below the main screen, which shrinks a little above it.",
             "mainscreen", state={"ads.banner": "visible", "ads.interstitial": "loaded"}),
        "press image:playbtn.png", "advance 1500", "press Medium", "advance 1500",
        "tap 35 48", "advance 1500",
        shot("interstitial", "A full-screen ad as a level begins, over its objectives panel.", "level",
             "objectives", texts=["Advertisement"], state={"ads.interstitial": "visible"}),
        # The card closed, the resume button shows whole above the banner.
        "press image:exit.png", "advance 1500", "press image:resume.png", "advance 4500",
        shot("ads-level", "The banner ad stays below the board in play.", "level", texts=["Need to score"],
             state={"ads.banner": "visible", "ads.interstitial": "closed"}),
    ]),
    ("offline", ["offline"], [
        "advance 10000", "press image:fb.png", "netwait", "advance 100",
        shot("offline", "Without a network, a link (here the Like button) answers with a notice.", "mainscreen",
             alert="Notification"),
    ]),
    ("promotion", ["feed"], [
        "advance 13800",
        shot("version", "The feed announces a newer version: the notice asks to update.", "mainscreen",
             alert="Fizzlum Quirk - New Version Available"),
        "alert Update later", "advance 600",
        shot("promotion", "The promotion card from the feed, with its ribbon; the play button steps aside.",
             "mainscreen", state={"promotion.gotpromotion": "T"}),
    ]),
]


def promotion_feed():
    """This app's record in the promotion feed: a picture card, a ribbon, and
    a newer version to announce."""
    record = {
        "appid": "https://store.example/app/balloonblast",
        "image": PICTURE,
        "appversion": "7.5",
        "ribbon": "new",
        "store": "google",
        "fromid": "fizzlum",
        "toid": "balloonblast",
        "show_endlevel": "T",
        "show_endlevel_every": 3,
        "show_mainscreen": "T",
        "title": "Balloon Blast",
        "pitch": "Pop your way through a hundred skies.",
        "show_image": "T",
        "log_view": "T",
        "nag_version_update": "T",
        "update_txt": " Now with five new modes.",
    }
    return json.dumps({FEED_KEY: record})


def promotion_picture(resources, path):
    """The promoted app's picture (328 by 158, the card's at double size),
    made of the game's own pictures: the sky, and balloons."""
    with Image.open(os.path.join(resources, "bg2.jpg")) as sky:
        sky = sky.convert("RGBA")
        w = sky.width
        picture = sky.crop((0, 0, w, w * 158 // 328)).resize((328, 158), Image.LANCZOS)
    for i, colour in enumerate("abcde"):
        with Image.open(os.path.join(resources, "candy%s@2x.png" % colour)) as candy:
            candy = candy.convert("RGBA").resize((64, 64), Image.LANCZOS)
            picture.alpha_composite(candy, (12 + i * 62, 47 + (20 if i % 2 else -20)))
    picture.convert("RGB").save(path)


class Server:
    """An HTTP server on 127.0.0.1 on a free port: the feed and its picture
    under /promote/, "ok" for the two logs, 404 for anything else. It keeps
    the paths it was asked for."""

    def __init__(self, folder):
        self.paths = []
        lock = threading.Lock()
        paths = self.paths

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_GET(self):
                with lock:
                    paths.append(self.path.split("?")[0])
                if self.path.startswith("/asp/"):
                    body = b"ok"
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        class Quiet(http.server.ThreadingHTTPServer):
            # The standard bind looks its own address up by name; this one
            # resolves nothing.
            def server_bind(self):
                socketserver.TCPServer.server_bind(self)
                self.server_name, self.server_port = self.server_address[:2]

        self.httpd = Quiet(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def closed_port():
    """A port on 127.0.0.1 where nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def settings_for(reel_settings, server):
    """Every run's network stays on 127.0.0.1: the probe connects to the
    server (or, offline, to a port where nothing listens), the logs go to
    it, and the feed is found only by the reel that asks for it (the others
    get a 404, so no card covers their screens)."""
    feed = "feed" in reel_settings
    port = closed_port() if "offline" in reel_settings else server.port
    s = ["probe.host=127.0.0.1", "probe.port=%d" % port,
         "promotions.url=" + server.url("/promote/" if feed else "/nofeed/"),
         "promotions.key=" + FEED_KEY,
         "promotions.log_pr=" + server.url("/asp/logpr.asp?"),
         "promotions.log_error=" + server.url("/asp/logerr.asp?")]
    return s + [x for x in reel_settings if x not in ("feed", "offline")]


def run_reel(game, work, server, reel):
    name, reel_settings, steps = reel
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shots, lines = [], []
    for step in steps:
        if isinstance(step, dict):
            shots.append(step)
            lines += ["screenshot %s %d" % (os.path.join(folder, step["name"] + ".png"), SCALE), "state", "texts"]
        else:
            first = step.split()[0]
            if first in ("state", "texts"):
                raise SystemExit("tour.py: reel %s: only shots print state or texts" % name)
            lines.append(step)
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    cmd = [game, "--headless", "--seed", str(SEED), "--documents", os.path.join(folder, "docs"),
           "--script", script]
    for s in settings_for(reel_settings, server):
        cmd += ["--setting", s]
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="dummy")
    done = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=120)
    if done.returncode != 0:
        return name, "exit status %d: %s" % (done.returncode, done.stderr.strip()[-600:]), []
    out = [json.loads(l) for l in done.stdout.splitlines()]
    states = [o for o in out if "time" in o]
    texts = [o["texts"] for o in out if "texts" in o]
    if len(states) != len(shots) or len(texts) != len(shots):
        return name, "the script printed %d states and %d texts for %d shots" % (
            len(states), len(texts), len(shots)), []
    problems = []
    for s, state, drawn in zip(shots, states, texts):
        problems += ["%s: %s" % (s["name"], p) for p in check(s, state, drawn)]
    return name, "; ".join(problems), [(s, os.path.join(folder, s["name"] + ".png")) for s in shots]


def check(s, state, drawn):
    problems = []
    if state.get("screen") != s["screen"]:
        problems.append("screen %r, not %r" % (state.get("screen"), s["screen"]))
    if state.get("panel") != s["panel"]:
        problems.append("panel %r, not %r" % (state.get("panel"), s["panel"]))
    alert = state.get("alert", {}).get("title")
    if alert != s["alert"]:
        problems.append("alert %r, not %r" % (alert, s["alert"]))
    for path, want in s["state"].items():
        got = state
        for key in path.split("."):
            got = got.get(key) if isinstance(got, dict) else None
        if got != want:
            problems.append("%s %r, not %r" % (path, got, want))
    if s["texts"]:
        shown = {t["text"] for t in drawn if 0 <= t["x"] <= 320 and 0 <= t["y"] <= 480}
        if not shown & set(s["texts"]):
            problems.append("none of %s is drawn" % s["texts"])
    return problems


def contact_sheet(entries, path):
    """A grid of the shots at half size, each with its number and name
    under it: five to eight columns, as few empty places as can be."""
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg

    columns = min(range(5, 9), key=lambda c: (-len(entries) % c, -c))
    rows = (len(entries) + columns - 1) // columns
    tw, th, caption = 160, 240, 22
    dpi = 100
    fig = Figure(figsize=(columns * (tw + 8) / dpi, rows * (th + caption + 8) / dpi), dpi=dpi,
                 facecolor="white")
    FigureCanvasAgg(fig)
    W, H = fig.get_figwidth() * dpi, fig.get_figheight() * dpi
    for i, (s, png) in enumerate(entries):
        r, c = divmod(i, columns)
        x0 = c * (tw + 8) + 4
        y0 = r * (th + caption + 8) + 4
        ax = fig.add_axes([x0 / W, 1 - (y0 + th) / H, tw / W, th / H])
        with Image.open(png) as im:
            ax.imshow(im.convert("RGB").resize((tw, th), Image.LANCZOS), interpolation="nearest")
        ax.set_axis_off()
        fig.text((x0 + tw / 2) / W, 1 - (y0 + th + caption / 2 + 1) / H, "%d. %s" % (i + 1, s["name"]),
                 ha="center", va="center", fontsize=9, family="DejaVu Sans")
    fig.savefig(path, dpi=dpi, facecolor="white", metadata={"Software": None})


def palette(path):
    """Rewrites a PNG with a palette of 256 colours: chosen by libimagequant
    where Pillow has it (Debian's does), and each pixel given the nearest,
    undithered, so that no stray speck of another colour shows where there
    is none."""
    with Image.open(path) as im:
        rgb = im.convert("RGB")
    if features.check_feature("libimagequant"):
        chosen = rgb.quantize(256, method=Image.Quantize.LIBIMAGEQUANT)
        small = rgb.quantize(palette=chosen, dither=Image.Dither.NONE)
    else:
        small = rgb.quantize(256, method=Image.Quantize.FASTOCTREE)
    small.save(path, optimize=True)


def remove_earlier(out):
    """Removes the shots that an earlier tour listed in OUT/README.md, so
    that a shot renamed or dropped leaves no file behind."""
    try:
        with open(os.path.join(out, "README.md")) as f:
            listed = re.findall(r"^\| \d+ \| \[[^]]+\]\(([a-z0-9-]+\.png)\) \|", f.read(), re.M)
    except FileNotFoundError:
        return
    for name in listed + ["sheet.png"]:
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))


def readme(entries):
    lines = [
        "# A tour of Fizzlum Quirk",
        "",
        "Every screen, panel, dialog, banner, card and ad of the game, as the headless",
        "driver draws it at scale 1 (320 by 480). `bash scripts/tour.sh` makes this folder",
        "again; its reels are in `tools/tour/tour.py`. Each reel is one run of the game,",
        "seed %d, with a fresh documents folder, and its network stays on 127.0.0.1, where" % SEED,
        "the tour serves the promotion feed. The shots are stored with a palette of 256",
        "colours, under a quarter of the size of the driver's full-colour frames",
        "(`scripts/tour.sh --exact` keeps those). The praise, end-of-level and reshuffle",
        "shots play boards that the script draws, so their level is numbered 0.",
        "",
        "![contact sheet](sheet.png)",
        "",
        "| # | shot | what it shows |",
        "|---|---|---|",
    ]
    for i, (s, _) in enumerate(entries):
        lines.append("| %d | [%s](%s.png) | %s |" % (i + 1, s["name"], s["name"], s["caption"]))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", required=True)
    ap.add_argument("--resources", help="the game's resource folder (default: BINARY's folder/resources)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--exact", action="store_true", help="keep the driver's full-colour PNG files")
    ap.add_argument("--keep-work", action="store_true", help="keep the runs' folders and print where")
    args = ap.parse_args()
    began = time.monotonic()
    resources = args.resources or os.path.join(os.path.dirname(os.path.abspath(args.game)), "resources")

    work = tempfile.mkdtemp(prefix="fq-tour-")
    server = None
    try:
        os.makedirs(os.path.join(work, "www", "promote"))
        with open(os.path.join(work, "www", "promote", FEED_FILE), "w") as f:
            f.write(promotion_feed())
        promotion_picture(resources, os.path.join(work, "www", "promote", PICTURE))
        server = Server(os.path.join(work, "www"))

        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            results = list(pool.map(lambda r: run_reel(args.game, work, server, r), REELS))
        failed = [(name, why) for name, why, _ in results if why]
        for name, why in failed:
            print("tour.py: reel %s: %s" % (name, why), file=sys.stderr)
        if failed:
            return 1
        entries = [e for _, _, shots in results for e in shots]
        for s, png in entries:
            with Image.open(png) as im:
                if im.size != (WIDTH, HEIGHT):
                    print("tour.py: %s is %dx%d, not %dx%d" % (s["name"], *im.size, WIDTH, HEIGHT),
                          file=sys.stderr)
                    return 1

        os.makedirs(args.out, exist_ok=True)
        remove_earlier(args.out)
        placed = []
        for s, png in entries:
            target = os.path.join(args.out, s["name"] + ".png")
            shutil.copyfile(png, target)
            placed.append((s, target))
        # The sheet's thumbnails come from the full-colour frames.
        sheet = os.path.join(args.out, "sheet.png")
        contact_sheet(entries, sheet)
        if not args.exact:
            with concurrent.futures.ProcessPoolExecutor(max(1, args.jobs)) as pool:
                list(pool.map(palette, [t for _, t in placed] + [sheet]))
        with open(os.path.join(args.out, "README.md"), "w") as f:
            f.write(readme(placed))
        size = sum(os.path.getsize(os.path.join(args.out, n)) for n in os.listdir(args.out))
        print("tour.py: %d shots in %s (%d KB), %d requests to the promotion server, %.1f s" % (
            len(placed), args.out, (size + 1023) // 1024, len(server.paths), time.monotonic() - began))
        return 0
    finally:
        if server:
            server.close()
        if args.keep_work:
            print("tour.py: the runs are kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
