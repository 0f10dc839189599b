// What a frame of the page's game costs in headless Chromium, and what the
// page weighs, for one or more builds side by side (such as the page before
// and after a change to the build): a benchmark, not a test; it passes or
// fails nothing. The machine is shared and noisy, so the builds take turns,
// round after round, each in a browser of its own, and what counts is the
// ratio of their figures in the same run.
//   node bench/web/frame_cost.mjs [--rounds N] NAME=WEB_DIR [NAME=WEB_DIR ...]
// (WEB_DIR: a page folder as the web build leaves it, build/web or build-web)
//
// For each build:
// - the page's weight: game.wasm and game.js, raw and compressed (gzip -9,
//   as a server would send them), and the whole download (the page, its
//   script, the game, the JSON files, fonts, icons, pictures and sounds);
// - played on the real clock, as a phone (360 by 640 at two pixels a point):
//   the main thread's time in each animation frame (the game's frame, its
//   drawing through WebGL, and the page's script around it), timed by a
//   wrapper of requestAnimationFrame, on the main screen with its snow (an
//   ordinary frame), while level 1's board drops in, and after a swap that
//   makes a run (the busy ones): mean, median and 90th percentile;
// - a driver run on the virtual clock (no drawing): the real time per frame
//   of 20 s on the main screen, and of the 4 s after two colour bombs are
//   swapped on a full board (every balloon bursts: the busiest turn there
//   is), five times over.
import { createServer } from "node:http";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { Browser, kOffline, serve } from "../../tests/web/cdp.mjs";

const args = process.argv.slice(2);
let rounds = 3;
const builds = [];
let bad = false;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--rounds") rounds = Number(args[++i]);
  else if (/^[^=]+=./.test(args[i])) builds.push({ name: args[i].split("=")[0], dir: args[i].slice(args[i].indexOf("=") + 1) });
  else bad = true;
}
if (bad || !builds.length || !(rounds >= 1)) {
  console.error("usage: node bench/web/frame_cost.mjs [--rounds N] NAME=WEB_DIR [NAME=WEB_DIR ...]");
  process.exit(2);
}

// ---- the page's weight ----

const kPage = ["index.html", "manifest.webmanifest", "web_page.js", "game.js", "game.wasm", "game.data", "fonts", "icons", "res"];
const bytesIn = (p) => statSync(p).isDirectory() ? readdirSync(p).reduce((n, f) => n + bytesIn(join(p, f)), 0) : statSync(p).size;
const weight = (dir) => {
  const file = (f) => readFileSync(join(dir, f));
  return {
    wasm: file("game.wasm").length, wasmGz: gzipSync(file("game.wasm"), { level: 9 }).length,
    js: file("game.js").length, jsGz: gzipSync(file("game.js"), { level: 9 }).length,
    total: kPage.reduce((n, f) => n + bytesIn(join(dir, f)), 0),
  };
};

// ---- the scenes ----

// Every animation frame's time on the main thread, by the phase the
// benchmark has set (window.fqPhase), kept in window.fqFrames; and the times
// at which the driver's lines come (each is added to #driver-out's text).
const kHooks = `(() => {
  window.fqPhase = "";
  window.fqFrames = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const phase = window.fqPhase, a = performance.now();
    try { cb(t); } finally { if (phase) window.fqFrames.push([phase, performance.now() - a]); }
  });
  window.fqLines = [];
  const text = Object.getOwnPropertyDescriptor(Node.prototype, "textContent");
  Object.defineProperty(Node.prototype, "textContent", {
    configurable: true, get() { return text.get.call(this); },
    set(v) { if (this.id === "driver-out") window.fqLines.push(performance.now()); text.set.call(this, v); },
  });
})()`;

// A board of plain balloons with no run on it ("abcdef"[(c + 2r) % 6],
// row 1 at the bottom) and two colour bombs side by side mid-board, and the
// swap of the two (a cell's number counts up each column from the bottom).
const cols = 9, rows = 11, bombCol = 5, bombRow = 6;
let board = "board\n";
for (let r = rows; r >= 1; --r) {
  const row = [];
  for (let c = 1; c <= cols; ++c) row.push(r === bombRow && (c === bombCol || c === bombCol + 1) ? "Z" : "abcdef"[(c + 2 * r) % 6]);
  board += row.join(" ") + "\n";
}
board += "end\n";
// The main screen for 20 s, then five boards, each swapped and played for 4 s.
const kMainFrames = 1200, kBoards = 5, kBusyFrames = 2 + 240;
const turn = `${board}advance 2000\nstate\nswap ${(bombCol - 1) * rows + bombRow} right\nadvance 4000\nstate\n`;
const script = `advance 9000\nstate\nadvance 20000\nstate\n` + turn.repeat(kBoards);

const closedPort = await new Promise((ok) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => ok(p)); });
});

async function realClock(page, url) {
  const stateIs = (test) =>
    `(() => { try { return (${test})(JSON.parse(document.getElementById('game-state').textContent)); }` +
    ` catch { return false; } })()`;
  const rest = async (ms) => {
    const from = (await page.state()).time;
    await page.waitFor(stateIs(`s => s.time >= ${from + ms}`), 60000);
  };
  const phase = (p) => page.eval(`window.fqPhase = ${JSON.stringify(p)}`);
  const css = (x, y) => [x * 1.125, y * 1.125 + 50];
  const expect = async (test, what) => {
    if (!(await page.waitFor(stateIs(test), 30000))) throw new Error(`the page did not get to ${what}`);
  };
  await page.goto(`${url}?${kOffline}`);
  await expect("s => s.screen === 'mainscreen' && s.time >= 10000", "the main screen");
  await phase("main screen");
  await rest(3000);
  await phase("");
  // Into level 1 of Medium, as a player (see tests/web/page_test.mjs).
  await page.tap(...css(160, 318));
  await expect("s => s.screen === 'choosemain'", "the mode selection");
  await rest(1500);
  await page.tap(...css(129, 214));
  await expect("s => s.screen === 'levelchoose'", "the level selection");
  await rest(1500);
  await page.tap(...css(35, 48));
  await expect("s => s.screen === 'level' && s.panel === 'objectives'", "level 1");
  await rest(2500);
  await phase("board dropping in");
  await page.tap(...css(160, 432));
  await expect("s => s.panel === '' && s.level.status === 'playing'", "play");
  await rest(2500);
  await phase("");
  const b = (await page.state()).level.board.map((row) => row.split(" "));
  const plain = (t) => /^[a-f]$/.test(t);
  const runAt = (g, r, c) => {
    const t = g[r][c], at = (rr, cc) => (g[rr] && g[rr][cc] === t ? 1 : 0);
    let h = 1, v = 1;
    for (let k = 1; at(r, c - k); k++) h++;
    for (let k = 1; at(r, c + k); k++) h++;
    for (let k = 1; at(r - k, c); k++) v++;
    for (let k = 1; at(r + k, c); k++) v++;
    return plain(t) && (h >= 3 || v >= 3);
  };
  let move = null;
  for (let r = 0; r < b.length && !move; r++)
    for (let c = 0; c < b[r].length && !move; c++)
      for (const [dr, dc] of [[0, 1], [1, 0]]) {
        const r2 = r + dr, c2 = c + dc;
        if (!b[r2] || b[r2][c2] === undefined || !plain(b[r][c]) || !plain(b[r2][c2])) continue;
        const g = b.map((row) => [...row]);
        [g[r][c], g[r2][c2]] = [g[r2][c2], g[r][c]];
        if (runAt(g, r, c) || runAt(g, r2, c2)) { move = { r, c, dr, dc }; break; }
      }
  if (move) {
    const [x, y] = [24 + 35 * move.c, 104 + 35 * move.r];
    await phase("after a swap");
    await page.drag(...css(x, y), ...css(x + 30 * move.dc, y + 30 * move.dr));
    await rest(1500);
    await phase("");
  }
  return page.eval("window.fqFrames");
}

// Run twice, the first to warm the browser's compiler up; the second counts.
async function virtualClock(page, url) {
  const query = new URLSearchParams({ script: "extra/bench.txt", seed: "7" });
  // Offline at once: a probe of a port nobody listens on, so that no frame waits long.
  query.append("setting", "probe.host=127.0.0.1");
  query.append("setting", `probe.port=${closedPort}`);
  let t = [];
  for (let run = 0; run < 2; run++) {
    await page.goto(`${url}?${query}`);
    const status = await page.waitFor("document.body && document.body.dataset.driverStatus", 120000);
    t = await page.eval("window.fqLines");
    if (status !== "0" || t.length !== 2 + 2 * kBoards) throw new Error(`the driver run ended ${status} with ${t.length} lines`);
  }
  let busy = 0;
  for (let k = 0; k < kBoards; k++) busy += t[3 + 2 * k] - t[2 + 2 * k];
  return { "main screen": (t[1] - t[0]) / kMainFrames, "two colour bombs swapped": busy / (kBoards * kBusyFrames) };
}

// ---- the rounds ----

const work = mkdtempSync(join(tmpdir(), "fq-frame-cost-"));
writeFileSync(join(work, "bench.txt"), script);
const results = builds.map(() => ({ real: {}, virtual: {} }));
try {
  for (let round = 0; round < rounds; round++) {
    for (let k = 0; k < builds.length; k++) {
      const i = (k + round) % builds.length;  // each build takes the lead in turn
      const server = await serve(builds[i].dir, { "bench.txt": join(work, "bench.txt") });
      const browser = new Browser();
      try {
        const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
        await page.send("Page.addScriptToEvaluateOnNewDocument", { source: kHooks });
        for (const [p, ms] of await realClock(page, server.url)) (results[i].real[p] ??= []).push(ms);
        for (const [p, ms] of Object.entries(await virtualClock(page, server.url))) (results[i].virtual[p] ??= []).push(ms);
        if (page.errors.length) console.error(`${builds[i].name}: the page reported ${page.errors.join("; ")}`);
      } finally {
        await browser.close();
        server.close();
      }
      process.stderr.write(`round ${round + 1}/${rounds}: ${builds[i].name} done\n`);
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

// ---- the figures ----

const quantile = (xs, q) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(q * s.length))]; };
const mb = (n) => (n / 1e6).toFixed(2) + " MB";
const ms = (v) => (v < 0.1 ? (v * 1000).toFixed(1) + " µs" : v.toFixed(3) + " ms");
const ratio = (v, base) => (builds.length > 1 ? `  (${(v / base).toFixed(2)}x)` : "");
const weights = builds.map((b) => weight(b.dir));
console.log(`The page (the ratio is to ${builds[0].name})`);
for (const [i, b] of builds.entries()) {
  const w = weights[i], w0 = weights[0];
  console.log(`  ${b.name}: download ${mb(w.total)}${ratio(w.total, w0.total)}; game.wasm ${mb(w.wasm)}${ratio(w.wasm, w0.wasm)},` +
              ` gzipped ${mb(w.wasmGz)}${ratio(w.wasmGz, w0.wasmGz)}; game.js ${mb(w.js)}, gzipped ${mb(w.jsGz)}`);
}
// The page's clock counts in steps of 0.1 ms: the mean of many frames sees
// below that, a median does not.
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
console.log(`\nOn the real clock: main-thread time of an animation frame, mean / median / 90th percentile` +
            ` (frames), ${rounds} rounds; the ratio is of the means`);
for (const p of Object.keys(results[0].real)) {
  console.log(`  ${p}`);
  const mean0 = mean(results[0].real[p]);
  for (const [i, b] of builds.entries()) {
    const xs = results[i].real[p] || [];
    if (!xs.length) { console.log(`    ${b.name}: no frames`); continue; }
    console.log(`    ${b.name}: ${ms(mean(xs))} / ${ms(quantile(xs, 0.5))} / ${ms(quantile(xs, 0.9))} (${xs.length})` +
                ratio(mean(xs), mean0));
  }
}
console.log(`\nA driver run on the virtual clock (nothing drawn): real time per frame, median of ${rounds} rounds (each round's)`);
for (const p of Object.keys(results[0].virtual)) {
  console.log(`  ${p}`);
  const med0 = quantile(results[0].virtual[p], 0.5);
  for (const [i, b] of builds.entries()) {
    const xs = results[i].virtual[p];
    console.log(`    ${b.name}: ${ms(quantile(xs, 0.5))} (${xs.map(ms).join(", ")})${ratio(quantile(xs, 0.5), med0)}`);
  }
}
