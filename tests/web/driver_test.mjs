// The driver in the page: the scenarios of the native driver suite (its
// scripts and command lines, as the suite records them when asked) and the
// scripts of scripts/ (seed 7) run natively (headless) and in headless
// Chromium (?script=ADDRESS&seed=N&setting=NAME=VALUE), and both end alike:
// the same exit status, the same lines, and for a refused script the same
// message. A text's position may differ by rounding, within one unit, and
// the width and height of its lettering within two units or 3 %.
// The browser letters the same font files as the desktop's FreeType, but a
// line may come out a pixel wider or narrower; the main screen's logo flings
// its letters far beyond the screen when it goes, which makes that pixel
// several units there, so a text off the screen is compared by its words.
// Left out are the scenarios that need the desktop: another resources folder,
// a picture written to a file.
// With --game DIR the page runs the game.js, game.wasm and game.data of DIR:
// the checked build (web/web.cmake), whose asserts trap where a wait for the
// network unwinds the stack through a function Asyncify was not told of.
//   node driver_test.mjs [--game DIR] WEB_DIR NATIVE_BINARY [DRIVER_SUITE_BINARY]
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Browser, serve } from "./cdp.mjs";

const argv = process.argv.slice(2);
const gameAt = argv.indexOf("--game");
const gameDir = gameAt >= 0 ? argv.splice(gameAt, 2)[1] : null;
const [webDir, nativeBinary, suiteBinary] = argv;
if (gameDir && !existsSync(join(gameDir, "game.js"))) {
  console.log(`FAIL no game.js in ${gameDir}`);
  process.exit(1);
}
const scriptsDir = join(dirname(fileURLToPath(import.meta.url)), "scripts");
const work = mkdtempSync(join(tmpdir(), "fq-driver-"));

// Each scenario: a name, its script file, and its command line's options.
const scenarios = readdirSync(scriptsDir).filter((f) => f.endsWith(".txt")).sort()
  .map((f) => ({ name: f, file: join(scriptsDir, f), args: ["--seed", "7"] }));
const skipped = [];
if (suiteBinary) {
  const record = join(work, "recorded.jsonl");
  execFileSync(suiteBinary, ["--gtest_filter=Driver.*"], { env: { ...process.env, FQ_RECORD_DRIVER_SCRIPTS: record },
                                                           stdio: ["ignore", "ignore", "inherit"] });
  const seen = new Set();
  readFileSync(record, "utf8").trim().split("\n").forEach((line, i) => {
    const { test, args, script } = JSON.parse(line);
    const options = ["--seed", "3", ...args.split(" ").filter((w) => w)];
    const key = JSON.stringify([options, script]);
    if (seen.has(key)) return;
    seen.add(key);
    const name = `${test} #${i + 1}`;
    const desktopOnly = options.filter((w, k) => w.startsWith("--") && w !== "--seed" && w !== "--setting" &&
                                                 !(k > 0 && options[k - 1].startsWith("--")));
    if (desktopOnly.length || /^\s*screenshot\b/m.test(script)) {
      skipped.push(`${name} (${desktopOnly.length ? desktopOnly.join(" ") : "screenshot"})`);
      return;
    }
    const file = join(work, `recorded-${i + 1}.txt`);
    writeFileSync(file, script);
    scenarios.push({ name, file, args: options });
  });
}

// The page's address for a scenario: its script, the last --seed and every --setting.
const pageQuery = (served, args) => {
  const q = new URLSearchParams({ script: served });
  let seed = null;
  for (let k = 0; k + 1 < args.length; k++) {
    if (args[k] === "--seed") seed = args[k + 1];
    if (args[k] === "--setting") q.append("setting", args[k + 1]);
  }
  if (seed !== null) q.set("seed", seed);
  return q.toString();
};

// Runs the native game headless on a scenario: its exit status, output and message.
const runNative = (sc, documents) => {
  try {
    const out = execFileSync(nativeBinary, ["--headless", "--documents", documents, ...sc.args, "--script", sc.file],
                             { stdio: ["ignore", "pipe", "pipe"] });
    return { status: 0, out: out.toString(), err: "" };
  } catch (e) {
    if (typeof e.status !== "number") throw e;
    return { status: e.status, out: e.stdout.toString(), err: e.stderr.toString() };
  }
};

// A text of `texts` whose centre lies beyond the 320 by 480 screen.
const offScreen = (t) => typeof t.text === "string" && typeof t.x === "number" &&
  (t.x < 0 || t.x > 320 || t.y < 0 || t.y > 480);

// Where two decoded lines part, as a path and the two values; null when they
// agree. Positions (x and y) may differ by one unit, a lettering's w and h by
// two units or 3 %.
function difference(a, b, path = "") {
  if (typeof a === "number" && typeof b === "number") {
    // A lettering's drawn box (w, h): the browser's glyphs may come out a
    // pixel wider or narrower each, so a long line by a few units.
    const lettering = /\.texts\[\d+\]\.(w|h)$/.test(path);
    const slack = /\.(x|y)$/.test(path) ? 1 : lettering ? Math.max(2, 0.03 * Math.max(a, b)) : 0;
    return Math.abs(a - b) <= slack ? null : { path, a, b };
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    if (a.length !== b.length) return { path: path + ".length", a: a.length, b: b.length };
    for (let i = 0; i < a.length; i++) {
      const d = difference(a[i], b[i], `${path}[${i}]`);
      if (d) return d;
    }
    return null;
  }
  if (a && b && typeof a === "object" && typeof b === "object") {
    if (offScreen(a) && offScreen(b)) return a.text === b.text ? null : { path: path + ".text", a: a.text, b: b.text };
    // How long a netwait took is the real network's time, not the game's.
    if ("netwait" in a && "netwait" in b && ("ms" in a || "ms" in b)) {
      const { ms: _a, ...restA } = a, { ms: _b, ...restB } = b;
      return difference(restA, restB, path);
    }
    const ka = Object.keys(a), kb = Object.keys(b);
    if (ka.join() !== kb.join()) return { path: path + " keys", a: ka.join(), b: kb.join() };
    for (const k of ka) {
      const d = difference(a[k], b[k], `${path}.${k}`);
      if (d) return d;
    }
    return null;
  }
  return a === b ? null : { path, a, b };
}

const extra = Object.fromEntries(scenarios.map((sc, i) => [`s${i}.txt`, sc.file]));
const server = await serve(webDir, extra, {}, {}, gameDir);
if (gameDir) console.log(`the page runs the game of ${gameDir}`);
const browser = new Browser();
let failures = 0;
try {
  const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
  for (const [i, sc] of scenarios.entries()) {
    const native = runNative(sc, join(work, `docs-${i}`));
    const t0 = Date.now();
    await page.goto(`${server.url}?${pageQuery(`extra/s${i}.txt`, sc.args)}`);
    const status = await page.waitFor("document.body && document.body.dataset.driverStatus", 60000);
    const ms = Date.now() - t0;
    const out = await page.eval("document.getElementById('driver-out').textContent");
    const err = await page.eval("document.getElementById('driver-err').textContent");
    const lines = (text) => text.trim().split("\n").filter((l) => l);
    const a = lines(native.out), b = lines(out);
    let d = status === String(native.status) ? null
      : { path: "exit status", a: `${native.status} ${native.err.trim()}`, b: `${status} ${err.trim()}` };
    // A refused script or command line: the page says what the desktop says.
    if (!d && native.status !== 0 && !err.includes(lines(native.err)[0] ?? ""))
      d = { path: "message", a: native.err.trim(), b: err.trim() };
    if (!d && a.length !== b.length) d = { path: "lines", a: a.length, b: b.length };
    for (let k = 0; !d && k < a.length; k++) {
      d = difference(JSON.parse(a[k]), JSON.parse(b[k]));
      if (d) d.path = `line ${k + 1}${d.path}`;
    }
    if (d) {
      failures++;
      console.log(`FAIL ${sc.name}: ${d.path}: native ${JSON.stringify(d.a)}, page ${JSON.stringify(d.b)}`);
      if (gameDir && /RuntimeError: unreachable/.test(err))
        console.log("     (the checked build traps where a sleep unwinds the stack through a function that is not" +
                    " instrumented: the first one of the stack above; see FQ_ASYNCIFY_ONLY in web/web.cmake)");
    } else {
      console.log(`ok   ${sc.name}: exit ${native.status}, ${a.length} lines alike (${ms} ms in the page)`);
    }
  }
  for (const s of skipped) console.log(`skip ${s}: needs the desktop`);
  if (suiteBinary && !scenarios.some((sc) => sc.name.includes("#"))) {
    failures++;
    console.log("FAIL the native suite recorded no scenario");
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
