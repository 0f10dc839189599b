// The game's heaviest frame in the browser beside the native window, in one
// run (bench/README.md). The native side is `fq_peer_bench rounds` (the
// game's own window, 640 by 960, the accelerated renderer, vsync off); the
// web side is the built page (build/web) served on 127.0.0.1 by this script,
// in Chromium at 320 by 480 CSS pixels and two device pixels each (a 640 by
// 960 canvas), through the page's benchmark hook (?bench, web_main.cpp).
// Rounds alternate between the sides, each side leading in turn; each round
// plays the burst after the swap of the two colour bombs (every frame played
// and drawn) and then the heaviest frame frozen and drawn again, and both
// sides print their frame times, their main thread's time and the CPU of all
// their processes, with the ratio web/native.
//   node web_bench.mjs --web DIR --native FQ_PEER_BENCH [options]   (under a display)
import { spawn } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { cpus, loadavg } from "node:os";
import { Browser, kSwiftShader, serve } from "../../tests/web/cdp.mjs";

const kUsage = `usage: node web_bench.mjs --web DIR --native FQ_PEER_BENCH [options]
  --rounds N      timed rounds of each side (5)
  --warmup N      untimed rounds of each side first (1)
  --burst N       frames after the swap played and drawn in a round (120)
  --frozen N      draws of the frozen heaviest frame in a round (120)
  --seed N        the game's seed (7)
  --browsers LIST which Chromium WebGL to run, of: swiftshader (headless, Chromium's
                  own rasteriser), llvmpipe (a window on the display, WebGL through
                  ANGLE on Mesa's llvmpipe, as the native window's) (swiftshader,llvmpipe)
  --profile FILE  after the rounds, one more burst in the first browser under
                  Chromium's sampling profiler: FILE.cpuprofile, and its top functions
  --json FILE     the figures as JSON as well
`;

function parse(argv) {
  const o = { rounds: 5, warmup: 1, burst: 120, frozen: 120, seed: 7, browsers: ["swiftshader", "llvmpipe"] };
  const number = (name, v, lo, hi) => {
    const n = Number(v);
    if (!Number.isInteger(n) || n < lo || n > hi) fail(`${name} must be a whole number from ${lo} to ${hi}`);
    return n;
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => (i + 1 < argv.length ? argv[++i] : fail(`${a} needs a value`));
    if (a === "--web") o.web = v();
    else if (a === "--native") o.native = v();
    else if (a === "--rounds") o.rounds = number(a, v(), 1, 1000);
    else if (a === "--warmup") o.warmup = number(a, v(), 0, 100);
    else if (a === "--burst") o.burst = number(a, v(), 1, 100000);
    else if (a === "--frozen") o.frozen = number(a, v(), 1, 100000);
    else if (a === "--seed") o.seed = number(a, v(), 0, 4294967295);
    else if (a === "--browsers") o.browsers = v().split(",").filter(Boolean);
    else if (a === "--profile") o.profile = v();
    else if (a === "--json") o.json = v();
    else if (a === "-h" || a === "--help") { process.stdout.write(kUsage); process.exit(0); }
    else fail(`unknown option ${a}\n${kUsage}`);
  }
  if (!o.web || !o.native) fail(kUsage);
  for (const b of o.browsers) if (!kBrowsers[b]) fail(`unknown browser ${b}: swiftshader or llvmpipe`);
  if (o.browsers.includes("llvmpipe") && !process.env.DISPLAY) fail("llvmpipe needs a display (run under xvfb-run)");
  return o;
}

// Ends the run: the browsers and the native side are closed on the way out.
function fail(what) {
  throw new Error(what);
}

// Each WebGL the browser may draw with. Frames are not held to the display's
// rate (rAF runs as soon as the last frame is done): each timed frame ends
// with a wait for its drawing instead, so that no frame piles up behind it.
const kUnpaced = ["--disable-frame-rate-limit", "--disable-gpu-vsync"];
const kBrowsers = {
  swiftshader: { headless: true, gl: kSwiftShader, flags: kUnpaced },
  llvmpipe: {
    headless: false,
    gl: ["--ozone-platform=x11", "--use-gl=angle", "--use-angle=gl", "--ignore-gpu-blocklist"],
    flags: [...kUnpaced, "--window-size=400,600"],
  },
};

// ---- statistics ----

const sorted = (v) => [...v].sort((a, b) => a - b);
const median = (v) => {
  if (!v.length) return NaN;
  const s = sorted(v), n = s.length;
  return n % 2 ? s[n >> 1] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
// The nearest-rank 90th percentile.
const p90 = (v) => (v.length ? sorted(v)[Math.max(0, Math.ceil(0.9 * v.length) - 1)] : NaN);
const mean = (v) => (v.length ? v.reduce((a, b) => a + b, 0) / v.length : NaN);
const sum = (a, b) => a.map((x, i) => x + b[i]);

// ---- the CPU of a tree of processes, from /proc ----

function readOr(path, fallback = "") {
  try { return readFileSync(path, "utf8"); } catch { return fallback; }
}

// Every process under `root` (itself included), by pid.
function processTree(root) {
  const parent = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    const stat = readOr(`/proc/${d}/stat`);
    const close = stat.lastIndexOf(")");
    if (close < 0) continue;
    parent.set(Number(d), Number(stat.slice(close + 2).split(" ")[1]));
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) if (!tree.has(pid) && tree.has(ppid)) { tree.add(pid); grew = true; }
  }
  return [...tree];
}

// The CPU time (ns, the scheduler's own count) of every thread under `root`,
// each named by its process's kind (Chromium's --type=, else "browser") and
// its own name.
function cpuSnapshot(root) {
  const threads = new Map();
  for (const pid of processTree(root)) {
    // (Chromium's helpers rewrite their command line, with blanks between the words.)
    const words = readOr(`/proc/${pid}/cmdline`).split(/[\0 ]/);
    const type = (words.find((a) => a.startsWith("--type=")) || "--type=browser").slice(7);
    let tids = [];
    try { tids = readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const tid of tids) {
      const ns = Number(readOr(`/proc/${pid}/task/${tid}/schedstat`, "0").split(" ")[0]);
      // Pools of threads under one name: llvmpipe-0, llvmpipe-1 ...; SwiftShader's Thread<00> ...
      const name = readOr(`/proc/${pid}/task/${tid}/comm`).trim().replace(/-\d+$/, "-*").replace(/<\d+>$/, "<*>");
      // A renderer's main thread is the process's first (the page's is the
      // only busy one: about:blank's is idle).
      threads.set(`${pid}/${tid}`, { ns, name: `${type}: ${tid === String(pid) ? "main" : name}`,
                                     main: type === "renderer" && tid === String(pid) });
    }
  }
  return threads;
}

// What ran between two snapshots: all of it, the renderer's main thread, and
// by thread name, in ms.
function cpuBetween(a, b) {
  let all = 0, main = 0;
  const byName = {};
  for (const [key, t] of b) {
    const d = (t.ns - (a.get(key)?.ns ?? 0)) / 1e6;
    all += d;
    if (t.main) main += d;
    byName[t.name] = (byName[t.name] || 0) + d;
  }
  return { all, main, byName };
}

// ---- the sides ----

class NativeSide {
  constructor(o) {
    this.name = "native";
    this.proc = spawn(o.native, ["rounds", "--burst", String(o.burst), "--frozen", String(o.frozen),
                                 "--seed", String(o.seed)],
                      { stdio: ["pipe", "pipe", "inherit"], env: { SDL_VIDEODRIVER: "x11", ...process.env } });
    this.lines = [];
    this.waiting = null;
    let buffer = "";
    this.proc.stdout.on("data", (d) => {
      buffer += d;
      let end;
      while ((end = buffer.indexOf("\n")) >= 0) {
        this.lines.push(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
      }
      this.wake();
    });
    this.proc.on("exit", (code) => { this.exited = code ?? "a signal"; this.wake(); });
  }
  wake() {
    if (this.waiting) { const w = this.waiting; this.waiting = null; w(); }
  }
  async line() {
    while (!this.lines.length) {
      if (this.exited !== undefined) fail(`fq_peer_bench rounds ended (${this.exited})`);
      await new Promise((ok) => { this.waiting = ok; });
    }
    return JSON.parse(this.lines.shift());
  }
  async start() {
    this.info = await this.line();
    if (this.info.drawable[0] !== 640 || this.info.drawable[1] !== 960)
      fail(`the window's drawable is ${this.info.drawable.join("x")}, not 640x960`);
  }
  async round() {
    this.proc.stdin.write("round\n");
    const r = await this.line();
    const side = (f) => ({
      wall: f.wall, work: sum(f.update, f.draw), update: f.update, draw: f.draw, finish: f.present, calls: f.calls,
      // Per frame, each frame's own.
      mainCpu: mean(f.cpu), allCpu: mean(f.process),
    });
    return { burst: side(r.burst), frozen: side(r.frozen), particles: r.particles, level: r.level };
  }
  async close() {
    this.proc.stdin.end("quit\n");
    if (this.exited === undefined) await new Promise((ok) => this.proc.once("exit", ok));
  }
}

class WebSide {
  constructor(kind, o, url) {
    this.name = `web (${kind})`;
    this.kind = kind;
    this.o = o;
    this.url = url;
  }
  async start() {
    this.browser = new Browser(undefined, kBrowsers[this.kind]);
    this.page = await this.browser.newPage({ width: 320, height: 480, ratio: 2, touch: false });
    await this.page.goto(`${this.url}?bench&seed=${this.o.seed}`);
    const ready = await this.page.waitFor("document.body && document.body.dataset.bench === 'ready'", 60000);
    if (!ready) fail(`the page did not start its benchmark (${this.kind}): ${this.page.errors.join("; ")}` +
                     `\n${this.browser.stderr.slice(-2000)}`);
    this.info = await this.page.eval(`(() => {
      const gl = FQPage.gl, ext = gl.getExtension("WEBGL_debug_renderer_info");
      return { renderer: ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER),
               isolated: crossOriginIsolated, ratio: devicePixelRatio, agent: navigator.userAgent };
    })()`);
  }
  async round() {
    const p = this.page, pid = this.browser.proc.pid;
    await p.eval("FQPage.bench.setUp()");
    const c0 = cpuSnapshot(pid);
    const burst = await p.eval(`FQPage.bench.frames(${this.o.burst}, true)`);
    const c1 = cpuSnapshot(pid);
    await p.eval("FQPage.bench.setUp()");
    await p.eval(`FQPage.bench.advance(${this.heaviest})`);
    const c2 = cpuSnapshot(pid);
    const frozen = await p.eval(`FQPage.bench.frames(${this.o.frozen}, false)`);
    const c3 = cpuSnapshot(pid);
    if (!this.canvas) this.canvas = await p.eval("[FQPage.gl.drawingBufferWidth, FQPage.gl.drawingBufferHeight]");
    const side = (f, cpu) => {
      const n = f.update.length;
      return {
        wall: sum(sum(f.update, f.draw), f.sync), work: sum(f.update, f.draw), update: f.update, draw: f.draw,
        finish: f.sync, calls: f.calls, interval: f.start.slice(1).map((t, i) => t - f.start[i]),
        mainCpu: cpu.main / n, allCpu: cpu.all / n, byName: Object.fromEntries(Object.entries(cpu.byName).map(([k, v]) => [k, v / n])),
      };
    };
    return { burst: side(burst, cpuBetween(c0, c1)), frozen: side(frozen, cpuBetween(c2, c3)),
             particles: frozen.particles, level: frozen.level, loading: await p.eval("FQPage.picturesLoading") };
  }
  // One more burst under Chromium's sampling profiler: the profile, and the
  // functions the samples fell in most (self time).
  async profile(file) {
    const p = this.page;
    await p.eval("FQPage.bench.setUp()");
    await p.send("Profiler.enable");
    await p.send("Profiler.setSamplingInterval", { interval: 100 });
    await p.send("Profiler.start");
    await p.eval(`FQPage.bench.frames(${this.o.burst}, true)`);
    const { profile } = await p.send("Profiler.stop");
    writeFileSync(file, JSON.stringify(profile));
    // The wasm functions' names, from the symbol map the build writes beside game.js.
    // (Written escaped: "\\28" for "(" ...; templates' arguments are left out here.)
    const symbols = new Map(readOr(`${this.o.web}/game.js.symbols`).split("\n").map((l) => {
      const at = l.indexOf(":");
      let name = l.slice(at + 1).replace(/\\([0-9a-f]{2})/g, (m, h) => String.fromCharCode(parseInt(h, 16)));
      for (let before = ""; before !== name;) { before = name; name = name.replace(/<[^<>]*>/g, ""); }
      return [l.slice(0, at), name.replace(/\(anonymous namespace\)/g, "{anonymous}").replace(/\(.*$/, "")];
    }));
    const self = new Map();
    let total = 0;
    for (const n of profile.nodes) {
      const f = n.callFrame, hits = n.hitCount || 0;
      const index = /^(?:wasm-function\[|\$?func)(\d+)\]?$/.exec(f.functionName || "");
      const fn = index && symbols.has(index[1]) ? symbols.get(index[1]) : f.functionName || "(anonymous)";
      const name = `${fn}${f.url ? " (" + f.url.replace(/.*\//, "").replace(/-[0-9a-f]+$/, "") + ")" : ""}`;
      self.set(name, (self.get(name) || 0) + hits);
      total += hits;
    }
    // Each function's samples as time per frame.
    const perFrame = (profile.endTime - profile.startTime) / 1000 / total / this.o.burst;
    return { total, top: [...self].sort((a, b) => b[1] - a[1]).slice(0, 20).map(([n, h]) => [n, h, h * perFrame]) };
  }
  async close() { await this.browser.close(); }
}

// ---- the run ----

async function main(o) {
  const loadBefore = loadavg();
  // Cross-origin isolated, the page's clock reads to 5 microseconds, not 100.
  const server = await serve(o.web, {}, {}, { "Cross-Origin-Opener-Policy": "same-origin",
                                              "Cross-Origin-Embedder-Policy": "require-corp" });
  const native = new NativeSide(o);
  const webs = o.browsers.map((b) => new WebSide(b, o, server.url));
  const sides = [native, ...webs];
  const results = new Map(sides.map((s) => [s, []]));
  let profiled = null;
  const t0 = Date.now();
  try {
    await native.start();
    for (const w of webs) {
      w.heaviest = native.info.heaviest;
      await w.start();
    }
    for (let r = 0; r < o.warmup; r++) for (const s of sides) await s.round();
    // Every picture the frames draw has come before the timed rounds.
    for (const w of webs) {
      if (!(await w.page.waitFor("FQPage.picturesLoading === 0", 30000)))
        fail(`${w.name}: pictures still loading after the warm-up`);
    }
    for (let r = 0; r < o.rounds; r++) {
      for (let k = 0; k < sides.length; k++) {
        const s = sides[(r + k) % sides.length];
        results.get(s).push(await s.round());
      }
      process.stderr.write(`round ${r + 1} of ${o.rounds}\n`);
    }
    if (o.profile && webs.length) profiled = await webs[0].profile(o.profile + ".cpuprofile");
  } finally {
    for (const s of sides) await s.close().catch(() => {});
    server.close();
  }
  const seconds = (Date.now() - t0) / 1000;
  const loadAfter = loadavg();

  // ---- the report ----

  const pooled = (s, part, key) => results.get(s).flatMap((r) => r[part][key]);
  const perRound = (s, part, key) => results.get(s).map((r) => r[part][key]);
  const f3 = (v) => (Number.isFinite(v) ? `${v.toFixed(3)} ms` : "-");
  const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}x` : "-");
  const cols = [native, ...webs];
  const row = (label, values) => {
    let line = `  ${label.padEnd(52)}${String(values[0]).padStart(13)}`;
    for (let i = 1; i < values.length; i++) line += String(values[i]).padStart(22);
    console.log(line);
  };
  const header = () => row("", cols.map((s) => s.name));
  // A row of figures in ms for each side, each web side with its ratio to the native one.
  const figures = (label, f) => {
    const v = cols.map(f);
    row(label, [f3(v[0]), ...v.slice(1).map((x) => `${f3(x)} ${ratio(x, v[0]).padStart(6)}`)]);
    return v;
  };

  const info = native.info;
  console.log(`\nThe heaviest frame in the page beside the native window: a 9x11 board, two colour bombs swapped,`);
  console.log(`every particle family bursting, snow falling; frame ${info.heaviest} after the swap is the heaviest ` +
              `(${info.calls} draw calls in the recorded list; ${info.particles})`);
  console.log(`  native: the game's window ${info.drawable.join("x")}, SDL renderer ${info.renderer}` +
              `${info.accelerated ? " (accelerated" : " (software"}, vsync ${info.vsync ? "on" : "off"})`);
  for (const w of webs)
    console.log(`  ${w.name}: canvas ${w.canvas.join("x")} at ratio ${w.info.ratio}, ${w.info.renderer}; ` +
                `page clock ${w.info.isolated ? "cross-origin isolated (5 us)" : "coarse (100 us)"}`);
  console.log(`  ${o.rounds} timed rounds of each side after ${o.warmup} untimed, alternating, each side leading in ` +
              `turn; a round: the ${o.burst} frames after the swap (played and drawn), then the frozen frame drawn ` +
              `${o.frozen} times; ${seconds.toFixed(1)} s`);
  console.log(`  load average before ${loadBefore.map((x) => x.toFixed(2)).join(" ")}, after ` +
              `${loadAfter.map((x) => x.toFixed(2)).join(" ")} (${cpus().length} cores)`);

  // Both sides must have drawn the same frame: the board, the score and the particles in flight.
  for (const w of webs) {
    let differs = null;
    results.get(w).forEach((r, i) => {
      const n = results.get(native)[i];
      if (differs) return;
      if (r.particles !== n.particles) differs = `round ${i + 1}: particles ${r.particles}, natively ${n.particles}`;
      for (const k of Object.keys(n.level || {}))
        if (!differs && JSON.stringify(r.level?.[k]) !== JSON.stringify(n.level[k]))
          differs = `round ${i + 1}: ${k} ${JSON.stringify(r.level?.[k])}, natively ${JSON.stringify(n.level[k])}`;
    });
    console.log(`  ${w.name}: the frozen frame is the native one (board, score, particles in flight): ` +
                (differs ? `NO (${differs})` : "yes, in every round"));
    if (results.get(w).some((r) => r.loading)) console.log(`  ${w.name}: NOTE: pictures were still loading in a round`);
  }

  const json = { heaviest: info.heaviest, native: info, browsers: webs.map((w) => ({ name: w.name, ...w.info, canvas: w.canvas })),
                 rounds: o.rounds, burst: o.burst, frozen: o.frozen, load: { before: loadBefore, after: loadAfter }, parts: {} };
  for (const [part, title] of [["burst", `the burst: the ${o.burst} frames after the swap, each played and drawn`],
                               ["frozen", `the heaviest frame (${info.heaviest} after the swap) frozen, drawn again`]]) {
    console.log(`\n ${title} (per frame, every timed frame of every round)`);
    header();
    const j = {};
    const pool = (key, stat) => (s) => stat(pooled(s, part, key));
    j.wall_median = figures("wall, median", pool("wall", median));
    j.wall_p90 = figures("wall, p90", pool("wall", p90));
    j.work_median = figures("before the present / the wait, median", pool("work", median));
    j.work_p90 = figures("before the present / the wait, p90", pool("work", p90));
    j.update_median = figures("  the game's frame, median", pool("update", median));
    j.draw_median = figures("  the drawing (walk, canvas, GL calls), median", pool("draw", median));
    j.finish_median = figures("present / wait for the drawing, median", pool("finish", median));
    j.main_cpu = figures("main thread's CPU per frame", (s) => mean(perRound(s, part, "mainCpu")));
    j.all_cpu = figures("all processes' CPU per frame", (s) => mean(perRound(s, part, "allCpu")));
    const calls = cols.map((s) => median(pooled(s, part, "calls")));
    row("draw calls (median)", calls.map((c) => String(c)));
    j.calls = calls;
    const intervals = webs.map((w) => median(pooled(w, part, "interval")));
    row("web: animation frame to animation frame, median", ["-", ...intervals.map(f3)]);
    j.interval_median = [null, ...intervals];
    const spread = (s) => perRound(s, part, "wall").map((w) => median(w).toFixed(2)).join(" ");
    for (const s of cols) console.log(`    wall median by round, ${s.name}: ${spread(s)}`);
    for (const w of webs) {
      const by = {};
      for (const r of results.get(w)) for (const [k, v] of Object.entries(r[part].byName)) by[k] = (by[k] || 0) + v / o.rounds;
      const top = Object.entries(by).sort((a, b) => b[1] - a[1]).filter(([, v]) => v >= 0.05).slice(0, 8);
      console.log(`    ${w.name}, CPU per frame by thread: ` + top.map(([k, v]) => `${k} ${v.toFixed(2)}`).join(", "));
      j[`threads ${w.name}`] = by;
    }
    json.parts[part] = j;
  }
  console.log(`
  native: wall is the game's frame, the drawing and the present (SDL_RenderPresent, which waits for
  llvmpipe), on CLOCK_MONOTONIC; the main thread's CPU its thread CPU clock, all processes' the process
  CPU clock (llvmpipe's threads; the X server apart). web: wall is the game's frame, the drawing and the
  wait for the drawing to be done (a one-pixel readPixels), on performance.now(); the CPU figures are
  the scheduler's counts (schedstat) of the renderer's main thread and of every Chromium process over
  the frames of a part, so they hold what the browser does around the frames too (the compositing).`);
  if (profiled) {
    console.log(`\n ${webs[0].name}: one more burst under the sampling profiler (${o.profile}.cpuprofile), ` +
                `the main thread's time by function (self time, ${profiled.total} samples):`);
    for (const [name, hits, ms] of profiled.top)
      console.log(`    ${(100 * hits / profiled.total).toFixed(1).padStart(5)}% ${ms.toFixed(3).padStart(8)} ms a frame  ${name}`);
    json.profile = profiled;
  }
  if (o.json) writeFileSync(o.json, JSON.stringify(json, null, 2) + "\n");
}

try {
  await main(parse(process.argv.slice(2)));
} catch (e) {
  console.error("web_bench: " + e.message);
  process.exitCode = 1;
}
