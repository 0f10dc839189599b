// What the page's text layout costs for long texts: 1, 10 and 100 KB of words
// measured (FQPage.textSize, what the game asks when it sizes a text box) and
// lettered (FQPage.textTexture, what a drawn text costs the first time) in
// the alert's message box, in the promotion card's pitch box and on one
// line, at two pixels a unit, in Debian's headless Chromium: a benchmark,
// not a test. The cost should grow with the length, not its square.
//   node bench/web/text_layout.mjs [--runs N] NAME=WEB_DIR [NAME=WEB_DIR ...]
// (WEB_DIR: a page folder as the web build leaves it, build/web or build-web;
// builds side by side take turns, each in a browser of its own)
import { Browser, serve } from "../../tests/web/cdp.mjs";

const args = process.argv.slice(2);
let runs = 3;
const builds = [];
let bad = false;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--runs") runs = Number(args[++i]);
  else if (/^[^=]+=./.test(args[i])) builds.push({ name: args[i].split("=")[0], dir: args[i].slice(args[i].indexOf("=") + 1) });
  else bad = true;
}
if (bad || !builds.length || !(runs >= 1)) {
  console.error("usage: node bench/web/text_layout.mjs [--runs N] NAME=WEB_DIR [NAME=WEB_DIR ...]");
  process.exit(2);
}

// Runs in the page once the game has started (its fonts are in): for each
// style and size, the median time of `runs` layouts of texts not seen before,
// in ms. The words are those of bench/text_bench.cpp.
const kMeasure = (runs) => `(() => {
  const words = ["the", "balloon", "caf\\u00e9", "na\\u00efve", "popcorn", "\\u00fcber", "levels", "\\u2014",
                 "sweet", "a", "jelly", "bursts"];
  const prose = (bytes, salt) => {
    let s = salt + " ", n = (salt * 7 + 1) >>> 0, size = s.length;
    while (size < bytes) {
      n = (Math.imul(n, 1103515245) + 12345) >>> 0;
      const w = words[(n >>> 16) % words.length] + ((n >>> 8) % 9 === 0 ? ". " : " ");
      s += w;
      size += new TextEncoder().encode(w).length;
    }
    return s;
  };
  // The alert's message, the card's pitch and its title, at two pixels a unit.
  const styles = [["alert message", "Architects Daughter", 30, 456, 1], ["card pitch", "Gill Sans MT Condensed", 28, 260, 0],
                  ["one line", "Gill Sans MT Condensed", 30, 0, 0]];
  const out = [];
  let salt = 0;
  for (const [name, font, px, wrap, align] of styles) {
    for (const kb of [1, 10, 100]) {
      for (const what of ["measure", "letter"]) {
        const times = [];
        for (let r = 0; r < ${runs}; r++) {
          const text = prose(kb * 1024, ++salt);
          const a = performance.now();
          if (what === "measure") FQPage.textSize(text, font, px, wrap, align);
          else { const id = FQPage.textTexture(text, font, px, wrap, align); if (id) FQPage.release(id); }
          times.push(performance.now() - a);
        }
        times.sort((x, y) => x - y);
        out.push({style: name, kb, what, ms: times[Math.floor(times.length / 2)]});
      }
    }
  }
  return out;
})()`;

const results = {};
for (const build of builds) {
  const server = await serve(build.dir);
  const browser = new Browser();
  try {
    const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
    await page.goto(server.url);
    const started = await page.waitFor("(document.getElementById('game-state') || {}).textContent", 30000);
    if (!started) throw new Error(`${build.name}: the game did not start`);
    results[build.name] = await page.eval(kMeasure(runs));
  } finally {
    await browser.close();
    server.close();
  }
}

console.log("median ms per text, of " + runs + " texts each");
const first = results[builds[0].name];
for (let i = 0; i < first.length; i++) {
  const r = first[i];
  const cells = builds.map((b) => results[b.name][i].ms.toFixed(2).padStart(10));
  console.log(`${r.style.padEnd(14)} ${String(r.kb).padStart(4)} KB ${r.what.padEnd(8)} ${cells.join(" ")}`);
}
console.log(" ".repeat(32) + builds.map((b) => b.name.padStart(10)).join(" "));
