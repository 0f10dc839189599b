// The game in headless Chromium, as a phone shows it (360 by 640 CSS pixels
// at two device pixels each, a touch screen): the page loads, the splash
// draws and then the main screen, which looks like the native game's main
// screen at the same moment; by touch the player goes on through the mode
// and level selection into level 1 of Medium, makes a swap that scores and
// plays on to the win; after a reload (the documents folder is the
// browser's) the sound switch turned off on the main screen is still off,
// the browser's back opens and closes the quit confirmation there, level 1
// shows its best score and level 2 is open; nothing goes wrong in the
// page's console on the way.
//   node page_test.mjs WEB_DIR NATIVE_BINARY SCREENSHOT_OUT
// (the main screen goes to SCREENSHOT_OUT, the level after the swap beside it
// as NAME-level.png)
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Browser, kOffline, serve } from "./cdp.mjs";
import { figures, rest as restOn, sleep, stateIs, storedDocument, texts } from "./game_page.mjs";

const [webDir, nativeBinary, screenshotOut] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); console.log((ok ? "ok   " : "FAIL ") + what); };

// The native game's main screen at `ms`, at two pixels a unit like the
// page's, with the snow of seed `seed`.
const work = mkdtempSync(join(tmpdir(), "fq-page-"));
const kNativeSeeds = [1, 2, 3];
const nativePng = (seed) => join(work, `native-${seed}.png`);
const drawNative = (ms, seed) =>
  execFileSync(nativeBinary, ["--headless", "--seed", String(seed), "--documents", join(work, `docs-${seed}`),
                              "--script", "-"], { input: `advance ${ms}\nscreenshot ${nativePng(seed)} 2\n` });

const server = await serve(webDir, Object.fromEntries(kNativeSeeds.map((n) => [`native-${n}.png`, nativePng(n)])));
const browser = new Browser();
let status = 1;
try {
  const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
  const t0 = Date.now();
  await page.goto(`${server.url}?${kOffline}`);
  const rest = (ms) => restOn(page, ms);
  const first = await page.waitFor("(document.getElementById('game-state') || {}).textContent", 20000);
  const firstMs = Date.now() - t0;
  check(first && JSON.parse(first).screen === "splash", "the splash shows first");
  // Past the splash's first frames, once its pictures have come.
  await page.waitFor(stateIs("s => s.time > 1500"), 10000);
  const splash = await page.eval(figures("data:image/png;base64," + (await page.screenshot()).toString("base64")));
  check(splash.colours > 8, `the splash is drawn (${splash.colours} colours)`);

  const main = await page.waitFor(stateIs("s => s.screen === 'mainscreen' && s.time >= 10000"), 20000);
  const mainMs = Date.now() - t0;
  const bytes = server.bytes.total, files = server.bytes.files.size;
  const soundsByMain = [...server.bytes.files].filter((f) => f.endsWith(".mp3")).map((f) => f.replace(/.*\//, ""));
  check(main, "the main screen follows the splash");
  const shot = await page.screenshot();
  const shotMs = (await page.state()).time;
  writeFileSync(screenshotOut, shot);
  // 720 by 1280 pixels: the content is 720 by 1080, 100 pixels from the top.
  const web = await page.eval(figures("data:image/png;base64," + shot.toString("base64"), [0, 100, 720, 1080]));
  // Snow falls at random (large flakes near the eye now and then) and the
  // logo moves: the page is held against the native screen at the same moment
  // of the game's clock under a few seeds, and the closest one counts. Cell by
  // cell the pictures differ where a flake is, so the typical cell is
  // compared (the splash's is 79 away).
  const median = (gaps) => [...gaps].sort((x, y) => x - y)[gaps.length >> 1];
  let native = null, meanGap = Infinity, cellGap = Infinity;
  for (const seed of kNativeSeeds) {
    drawNative(Math.round(shotMs), seed);
    const n = await page.eval(figures(server.url + `extra/native-${seed}.png`));
    meanGap = Math.min(meanGap, Math.max(...web.mean.map((v, k) => Math.abs(v - n.mean[k]))));
    cellGap = Math.min(cellGap, median(web.cells.map((c, i) => Math.max(...c.map((v, k) => Math.abs(v - n.cells[i][k]))))));
    native = native || n;
  }
  check(web.colours > 200, `the main screen is drawn (${web.colours} colours; the native one ${native.colours})`);
  check(meanGap < 20, `its mean colour is the native one's within 20 (${meanGap.toFixed(1)})`);
  check(cellGap < 45, `its typical cell of 8 by 12 is the native one's within 45 (${cellGap.toFixed(1)})`);

  // Sound: held back by the browser until the first touch, while the sounds
  // the splash asked for are fetched and decoded all the same.
  const audio = () => page.eval("FQAudio.report()");
  const before = await audio();
  check(before.state !== "running" && before.started === 0 && before.decoded >= 2,
        `before a touch nothing sounds (${before.state}, ${before.started} started) but sounds are decoded (${before.decoded})`);

  // Content units to CSS pixels: 2.25 device pixels a unit, the content 100
  // device pixels from the top.
  const css = (x, y) => [x * 1.125, y * 1.125 + 50];
  await page.tap(...css(70, 22));  // the loudspeaker: sound off, saved
  check(await page.waitFor(stateIs("s => s.config.soundstate === 'off'"), 20000) &&
        await page.waitFor("document.body.dataset.stored", 20000), "a touch on the loudspeaker turns sound off and is stored");
  // The touch let sound on: the music the splash began now loops, from as
  // far into it as the game's clock has gone, over the sound's length as the
  // game counts it (the browser's decoded copy holds no more and no less).
  const unlocked = await page.waitFor("(r => r.state === 'running' && r.looping === 1 && r)(FQAudio.report())", 20000);
  const loop = unlocked && Object.values(unlocked.loops)[0];
  check(unlocked && unlocked.started >= 1 && Math.abs(loop.loopMs - loop.gameMs) < 1 &&
        Math.abs(loop.decodedMs - loop.gameMs) < 1 && (await page.eval("FQAudio.masterVolume")) === 0,
        "after the first touch Web Audio runs, the music loops without a gap at its length, and sound off is master volume 0" +
        (unlocked ? ` (${unlocked.started} started; loop ${JSON.stringify(loop)})` : ""));
  // Out of sight the page is silent; back in sight the music loops again.
  const seen = (state) => `(() => { Object.defineProperty(document, "visibilityState", {value: "${state}",` +
    ` configurable: true}); document.dispatchEvent(new Event("visibilitychange")); return true; })()`;
  await page.eval(seen("hidden"));
  const away = await page.waitFor("FQAudio.ctx.state === 'suspended'", 20000);
  await page.eval(seen("visible"));
  const back = await page.waitFor("(r => r.state === 'running' && r.looping === 1)(FQAudio.report())", 20000);
  check(away && back, "a page out of sight is silent, and sounds again when it is back");
  await page.tap(...css(160, 318));  // the play button
  check(await page.waitFor(stateIs("s => s.screen === 'choosemain'"), 20000),
        "a touch on the play button opens the mode selection");
  await rest(1500);
  await page.tap(...css(129, 214));  // "Medium"
  check(await page.waitFor(stateIs("s => s.screen === 'levelchoose'"), 20000), "a touch on Medium opens its levels");
  await rest(1500);
  // A level box shows its number once the level is open, and its best score
  // under it once won (box n of the first row at 35 + 63 (n - 1), 48).
  const shownAt = (list, x, y) => list.filter((t) => Math.abs(t.x - x) < 2 && Math.abs(t.y - y) < 2).map((t) => t.text);
  const firstLevels = await texts(page);
  check(shownAt(firstLevels, 35, 36).includes("1") && shownAt(firstLevels, 35, 58).length === 0 &&
        shownAt(firstLevels, 98, 36).length === 0,
        "at first level 1 is open and not won, and level 2 locked");
  await page.tap(...css(35, 48));  // the box of level 1
  check(await page.waitFor(stateIs("s => s.screen === 'level' && s.panel === 'objectives'"), 20000),
        "a touch on level 1 shows its objectives");
  // The panel's resume button once the panel has come to rest.
  await rest(2500);
  await page.tap(...css(160, 432));
  const playing = await page.waitFor(
    stateIs("s => s.panel === '' && s.level.status === 'playing' && s.level.score === 0"), 20000);
  check(playing, "a touch on the resume button starts play");
  const mode = playing && (await page.state()).level.levelmode;
  // The board drops in, then takes swaps.
  await rest(2500);
  // A swap of two plain balloons that makes a run, found on the board the
  // page shows (9 by 11 cells of 35 units, the top left one's centre at 24,
  // 104): of those, one that makes the longest run, the lowest on the board
  // (which leaves the most to fall into new runs).
  const plain = (t) => /^[a-f]$/.test(t);
  const runAt = (b, r, c) => {
    const t = b[r][c], at = (rr, cc) => (b[rr] && b[rr][cc] === t ? 1 : 0);
    let h = 1, v = 1;
    for (let k = 1; at(r, c - k); k++) h++;
    for (let k = 1; at(r, c + k); k++) h++;
    for (let k = 1; at(r - k, c); k++) v++;
    for (let k = 1; at(r + k, c); k++) v++;
    return plain(t) ? (h >= 3 ? h : 0) + (v >= 3 ? v : 0) : 0;
  };
  const bestMove = (board) => {
    let best = null;
    for (let r = 0; r < board.length; r++)
      for (let c = 0; c < board[r].length; c++)
        for (const [dr, dc] of [[0, 1], [1, 0]]) {
          const r2 = r + dr, c2 = c + dc;
          if (!board[r2] || board[r2][c2] === undefined || !plain(board[r][c]) || !plain(board[r2][c2])) continue;
          const b = board.map((row) => [...row]);
          [b[r][c], b[r2][c2]] = [b[r2][c2], b[r][c]];
          const run = Math.max(runAt(b, r, c), runAt(b, r2, c2));
          if (run && (!best || run > best.run || (run === best.run && r2 > best.r2))) best = { r, c, dr, dc, r2, run };
        }
    return best;
  };
  const swapBy = (move) => {
    const [x, y] = [24 + 35 * move.c, 104 + 35 * move.r];
    return page.drag(...css(x, y), ...css(x + 30 * move.dc, y + 30 * move.dr));
  };
  const board = (await page.state()).level.board.map((row) => row.split(" "));
  const move = bestMove(board);
  check(board.length === 11 && board[0].length === 9 && move, "level 1 deals a 9 by 11 board with a swap to make");
  let won = null, recordedBest = null;
  if (move) {
    await swapBy(move);
    const scored = await page.waitFor(stateIs("s => s.level.score > 0"), 20000);
    check(scored, `a swap by touch (row ${move.r + 1}, column ${move.c + 1}, ${move.dc ? "right" : "down"}) scores`);
    // The swap's and the run's sounds, each decoded at its first play, at
    // the random pitch the game gives them.
    const played = await page.waitFor(`(r => r.started > ${unlocked.started} && r.decoded > ${unlocked.decoded} &&` +
                                      ` r.pitched > ${unlocked.pitched} && r)(FQAudio.report())`, 20000);
    check(played, "the level's sounds are fetched at their first play and sound through Web Audio, pitched by rate" +
          (played ? ` (${played.decoded} decoded, ${played.started} started, ${played.pitched} pitched)` : ""));
    await rest(1500);
    writeFileSync(screenshotOut.replace(/\.png$/, "") + "-level.png", await page.screenshot());

    // Played on by touch to the win (10,000 points, no limit on swaps or
    // time): a swap each time the board has come to rest, the same in two
    // states 700 ms of the game's clock apart, nothing swapping or falling.
    const atRest = async () => {
      let last = null;
      for (const end = Date.now() + 60000; Date.now() < end;) {
        const s = await page.state();
        if (s.screen !== "level" || s.level.status !== "playing") return s;
        const key = s.level.board.join("/") + " " + s.level.score;
        if (!last || last.key !== key) last = { key, time: s.time };
        else if (s.time - last.time >= 700 && !s.level.swapping && !s.level.cascading && !key.includes(".")) return s;
        await sleep(100);
      }
      return null;
    };
    let swaps = 1;
    for (let s = await atRest(); s && s.level.status === "playing" && swaps < 80; s = await atRest()) {
      const next = bestMove(s.level.board.map((row) => row.split(" ")));
      if (!next) { await rest(1000); continue; }  // a board without a swap is dealt anew
      await swapBy(next);
      swaps++;
      const before = JSON.stringify(s.level.board.join("/"));
      await page.waitFor(stateIs(`s => s.screen !== "level" || s.level.status !== "playing" ||` +
                                 ` s.level.board.join("/") !== ${before}`), 20000);
    }
    won = await page.waitFor(stateIs("s => s.screen === 'level' && s.level.status === 'completed' && s"), 30000);
    // The won level is recorded once the completed dialog has come to its
    // buttons; the page stores the documents after that frame.
    const record = won && await page.waitFor(`${storedDocument("levels.json")}.then((t) => {
      const p = t && JSON.parse(t)[${JSON.stringify(mode)}];
      return p && p["2"] && p["2"].unlocked === "T" && p["1"].score > 0 && p;
    })`, 60000);
    recordedBest = record && record["1"].score;
    check(won && record, `level 1 is won by touch in ${swaps} swaps` +
          (won ? ` (${won.level.score} points)` : "") + " and the browser has stored level 2 open" +
          (record ? ` (level 1's best ${record["1"].score})` : ""));
  }

  // Read again from the browser's storage by a new page.
  await page.goto(`${server.url}?${kOffline}`);
  const again = await page.waitFor(stateIs("s => s.screen === 'mainscreen'"), 20000);
  const kept = again && (await page.state()).config.soundstate;
  check(kept === "off", `after a reload the sound is still off (${kept})`);
  // The browser's way back, as a phone's back key: the quit confirmation, and closed again.
  await page.eval("history.back()");
  const asked = await page.waitFor(stateIs("s => s.panel === 'exitdialog'"), 20000);
  await rest(1000);
  await page.eval("history.back()");
  const closed = await page.waitFor(stateIs("s => s.screen === 'mainscreen' && s.panel === ''"), 20000);
  check(asked && closed, "the browser's back opens the quit confirmation on the main screen, and closes it");
  // The level won before the reload: its box shows its best score, and the
  // next level is open, its box taking a touch.
  await rest(1500);
  await page.tap(...css(160, 318));
  await page.waitFor(stateIs("s => s.screen === 'choosemain'"), 20000);
  await rest(1500);
  await page.tap(...css(129, 214));
  await page.waitFor(stateIs("s => s.screen === 'levelchoose'"), 20000);
  await rest(1500);
  const levels = await texts(page);
  const best = shownAt(levels, 35, 58);
  check(recordedBest >= 10000 && best.length === 1 && Number(best[0].replace(/,/g, "")) === recordedBest &&
        shownAt(levels, 98, 36).includes("2"),
        `after a reload level 1 shows the best score stored (${best.join(" ")}) and level 2 is open`);
  await page.tap(...css(98, 48));  // the box of level 2
  const second = await page.waitFor(stateIs("s => s.screen === 'level' && s.panel === 'objectives' && s.level.levelid === 2"), 20000);
  check(second, "a touch on level 2 shows its objectives");

  // A text of any length lays out, in a time that grows with its length: one
  // of 200 000 lines (more widths than one call of Math.max takes) and 100 KB
  // of words, in the alert's box at two pixels a unit.
  const laidOut = await page.eval(`(() => {
    const lines = FQPage.textSize("\\n".repeat(200000), "Architects Daughter", 30, 456, 1);
    const words = FQPage.textSize("pop balloons ".repeat(7900), "Architects Daughter", 30, 456, 1);
    return [lines[1], words[0], words[1]];
  })()`);
  check(laidOut[0] > 100000 && laidOut[1] > 400 && laidOut[1] <= 456 && laidOut[2] > 10000,
        `long texts lay out in the page (${laidOut.join(" by ")})`);

  // The game's own complaints (a sound or picture it cannot have) go to #driver-err.
  const complaints = (await page.eval("document.getElementById('driver-err').textContent")).trim();
  const broken = page.console.filter((l) => /did not load|error/i.test(l));
  if (complaints) broken.push(complaints);
  check(page.errors.length === 0 && broken.length === 0,
        "the page reports no error" + (page.errors.length + broken.length ? ": " + [...page.errors, ...broken].join("; ") : ""));
  console.log(`first frame after ${firstMs} ms, main screen after ${mainMs} ms; ` +
              `${(bytes / 1e6).toFixed(2)} MB in ${files} files by then (the sounds ${soundsByMain.join(", ")})`);
  status = failures.length ? 1 : 0;
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
