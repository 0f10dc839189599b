// The driver in the page: each script of scripts/ runs natively (headless,
// seed 7) and in headless Chromium (?script=ADDRESS&seed=7), and both print
// the same lines; a text's position may differ by rounding, within one unit.
// The browser letters the same font files as the desktop's FreeType, but a
// line may come out a pixel wider or narrower; the main screen's logo flings
// its letters far beyond the screen when it goes, which makes that pixel
// several units there, so a text off the screen is compared by its words.
//   node driver_test.mjs WEB_DIR NATIVE_BINARY
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Browser, serve } from "./cdp.mjs";

const [webDir, nativeBinary] = process.argv.slice(2);
const scriptsDir = join(dirname(fileURLToPath(import.meta.url)), "scripts");
const scripts = readdirSync(scriptsDir).filter((f) => f.endsWith(".txt")).sort();
const work = mkdtempSync(join(tmpdir(), "fq-driver-"));

// A text of `texts` whose centre lies beyond the 320 by 480 screen.
const offScreen = (t) => typeof t.text === "string" && typeof t.x === "number" &&
  (t.x < 0 || t.x > 320 || t.y < 0 || t.y > 480);

// Where two decoded lines part, as a path and the two values; null when they
// agree. Positions (x and y) may differ by one unit.
function difference(a, b, path = "") {
  if (typeof a === "number" && typeof b === "number") {
    const slack = /\.(x|y)$/.test(path) ? 1 : 0;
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

const extra = Object.fromEntries(scripts.map((s) => [s, join(scriptsDir, s)]));
const server = await serve(webDir, extra);
const browser = new Browser();
let failures = 0;
try {
  const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
  for (const s of scripts) {
    const native = execFileSync(nativeBinary, ["--headless", "--seed", "7", "--documents", join(work, s),
                                               "--script", join(scriptsDir, s)]).toString();
    const t0 = Date.now();
    await page.goto(`${server.url}?script=extra/${s}&seed=7`);
    const status = await page.waitFor("document.body && document.body.dataset.driverStatus", 60000);
    const ms = Date.now() - t0;
    const out = await page.eval("document.getElementById('driver-out').textContent");
    const err = await page.eval("document.getElementById('driver-err').textContent");
    const a = native.trim().split("\n"), b = out.trim().split("\n");
    let d = status === "0" ? null : { path: "exit status", a: "0", b: status + " " + err };
    if (!d && a.length !== b.length) d = { path: "lines", a: a.length, b: b.length };
    for (let i = 0; !d && i < a.length; i++) {
      d = difference(JSON.parse(a[i]), JSON.parse(b[i]));
      if (d) d.path = `line ${i + 1}${d.path}`;
    }
    if (d) {
      failures++;
      console.log(`FAIL ${s}: ${d.path}: native ${JSON.stringify(d.a)}, page ${JSON.stringify(d.b)}`);
    } else {
      console.log(`ok   ${s}: ${a.length} lines alike (${ms} ms in the page)`);
    }
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
