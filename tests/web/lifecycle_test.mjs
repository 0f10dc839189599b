// What the browser does to the game's page in its life, in headless
// Chromium as a phone (360 by 640 CSS pixels at two device pixels each, a
// touch screen):
// - Full screen: the page's control sits in the bar above the game, outside
//   its content; the first touch goes to the game and asks for full screen,
//   which the browser grants on that touch; out of it again (as by the
//   browser's own way) the game plays on, the control is back, and later
//   touches do not ask again, while a touch on the control does.
// - A store of the documents cut off at its worst moment (every file handed
//   to the browser, the transaction not yet committed, the page held there by
//   the debugger) by the end of the tab's process, as when a phone's system
//   ends the browser: the next page finds the copy stored before, in the
//   browser's storage and in the game. (A tab closed in the ordinary way is
//   let go by the debugger and may still commit, so it cannot be held at
//   that moment.)
// - A lost drawing context (WEBGL_lose_context), on a screen at rest:
//   nothing is drawn while it is gone, the game's clock goes on, no error;
//   once restored, every picture's and text's texture holds what it held
//   before, and the screen is drawn as before.
// - A new size of the page (a turned phone, full screen on or off): the
//   canvas takes the new size at the device's pixel ratio, the letterbox
//   follows and draws the same screen, the bars beside it show the backdrop
//   carried on mirrored, and a touch lands where the letterbox now puts the
//   button.
// - A banner ad: the letterbox makes room for it below the content, which
//   keeps its size on this phone's shape; the banner shows there, a touch
//   on it never reaches the content below it, and a touch on a control
//   lands where the letterbox now puts the control.
//   node lifecycle_test.mjs WEB_DIR
import { Browser, kOffline, serve } from "./cdp.mjs";
import { gaps, mirrorFigures, rest, screenFigures, sleep, stateIs, storedDocument, texts } from "./game_page.mjs";

const [webDir] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); console.log((ok ? "ok   " : "FAIL ") + what); };

const ratio = 2;
// Where the game fits its 320 by 480 content into a page of w by h CSS
// pixels, with a strip of `strip` units below it.
const fit = (w, h, strip = 0) => {
  const s = Math.min((w * ratio) / 320, (h * ratio) / (480 + strip));
  return [(w * ratio - 320 * s) / 2 / ratio, (h * ratio - (480 + strip) * s) / 2 / ratio, (320 * s) / ratio,
          (480 * s) / ratio];
};
const near = (a, b) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) < 0.02);
const contentOf = async (page) => (await page.eval("document.body.dataset.content || ''")).split(" ").map(Number);
// Content units to CSS pixels in the letterbox the page reports.
const at = (box, x, y) => [box[0] + (x * box[2]) / 320, box[1] + (y * box[3]) / 480];
const control = "(() => { const c = document.getElementById('fullscreen'); const r = c.getBoundingClientRect();" +
  " return {hidden: c.hidden, x: r.x, y: r.y, w: r.width, h: r.height}; })()";
// Whether the control is shown within the page and clear of the content box.
const clear = (c, box, w, h) => !c.hidden && c.x >= 0 && c.y >= 0 && c.x + c.w <= w && c.y + c.h <= h &&
  (c.y + c.h <= box[1] || c.x >= box[0] + box[2]);
const fullscreen = "!!document.fullscreenElement && document.body.dataset.fullscreen === '1'";
const windowed = "!document.fullscreenElement && document.body.dataset.fullscreen === '0'";

const server = await serve(webDir);
const browser = new Browser();
let status = 1;
try {
  const pages = [];
  const open = async (query = "") => {
    const page = await browser.newPage({ width: 360, height: 640, ratio, touch: true });
    pages.push(page);
    await page.goto(`${server.url}?${kOffline}${query}`);
    return page;
  };

  // ---- full screen on request, and a store cut off ----
  const a = await open();
  check(await a.waitFor(stateIs("s => s.screen === 'mainscreen' && s.time >= 10000"), 40000), "the main screen shows");
  let box = await contentOf(a);
  const shown = await a.eval(control);
  check(near(box, fit(360, 640)) && clear(shown, box, 360, 640) &&
        !(await a.eval("!!document.fullscreenElement || 'fullscreenAsked' in document.body.dataset")),
        `the full screen control is in the bar above the game (${JSON.stringify(shown)}; content ${box}),` +
        " and nothing has asked for full screen before a touch");
  // The first touch: on the loudspeaker.
  const speaker = at(box, 70, 22);
  await a.tap(...speaker);
  const off = await a.waitFor(stateIs("s => s.config.soundstate === 'off'"), 20000);
  const granted = await a.waitFor(fullscreen, 20000);
  check(off && granted && (await a.eval("document.body.dataset.fullscreenAsked")) === "1" && (await a.eval(control)).hidden,
        "the first touch goes to the game (sound off) and asks for full screen, granted on it; the control steps aside");
  const storedOff = await a.waitFor(`${storedDocument("settings.json")}.then((t) => t && JSON.parse(t).soundstate === "off")`, 20000);
  check(storedOff, "the browser has stored the sound off");
  // Leaving full screen, as the browser's own way (Escape, a back gesture) does.
  await a.eval("document.exitFullscreen().then(() => true)");
  const left = await a.waitFor(windowed, 20000);
  const playsOn = left && (await rest(a, 1000, 30000));
  check(left && playsOn && clear(await a.eval(control), box, 360, 640),
        "out of full screen the game plays on and the control is back");

  // The next store held by the debugger once the browser has been handed
  // every file of it, just before its transaction commits, and the tab's
  // process ended there.
  await a.send("Debugger.enable");
  await a.send("Inspector.enable");
  await a.eval(`(() => {
    const idbfs = Module.FS.filesystems.IDBFS, reconcile = idbfs.reconcile, put = idbfs.storeRemoteEntry;
    idbfs.reconcile = function(src, dst, callback) {
      if (dst.type !== "remote") return reconcile.apply(this, arguments);
      const files = {};
      let handed = 0, taken = 0;
      idbfs.storeRemoteEntry = function(store, path, entry, done) {
        handed++;
        files[path] = new TextDecoder().decode(entry.contents);
        return put.call(this, store, path, entry, function(e) {
          if (++taken === handed) { window.fqCut = files; debugger; }
          done(e);
        });
      };
      try { return reconcile.apply(this, arguments); } finally { idbfs.storeRemoteEntry = put; }
    };
    return true;
  })()`);
  const paused = new Promise((ok) => a.on("Debugger.paused", ok));
  await a.tap(...speaker);  // sound on again, stored at the end of the frame
  const hold = await Promise.race([paused, sleep(30000).then(() => null)]);
  let cut = null, asked = null;
  if (hold) {
    const r = await a.send("Debugger.evaluateOnCallFrame", {
      callFrameId: hold.callFrames[0].callFrameId, returnByValue: true,
      expression: "JSON.stringify({cut: window.fqCut, asked: document.body.dataset.fullscreenAsked})" });
    ({ cut, asked } = JSON.parse(r.result.value));
  }
  // The save's own file, whole: no temporary file of it goes to the browser.
  const cutOn = cut && JSON.parse(cut["/documents/settings.json"] || "{}").soundstate === "on" &&
    Object.keys(cut).every((name) => !/\.tmp/.test(name));
  check(cutOn && asked === "1",
        "a later touch asks for no full screen; the next store (" + (cut ? Object.keys(cut).join(", ") : "none") +
        ") holds the sound on, and is held just before it commits");
  const gone = new Promise((ok) => a.on("Inspector.targetCrashed", () => ok(true)));
  a.send("Page.crash").catch(() => {});  // answered by no one: the process is gone
  check(await Promise.race([gone, sleep(20000).then(() => false)]), "the tab's process ends in the middle of that store");
  await a.close();
  a.gone = true;

  const b = await open();
  check(await b.waitFor(stateIs("s => s.screen === 'mainscreen' && s.time >= 10000"), 40000), "a new page shows the main screen");
  const stored = await b.eval(storedDocument("settings.json"));
  const sound = (await b.state()).config.soundstate;
  check(stored && JSON.parse(stored).soundstate === "off" && sound === "off",
        `after the store was cut off, the browser and the game have the copy stored before (sound ${sound})`);

  // ---- full screen from the control ----
  box = await contentOf(b);
  await b.tap(...at(box, 160, 318));  // the play button: the page's first touch
  check(await b.waitFor(stateIs("s => s.screen === 'choosemain'"), 20000) && (await b.waitFor(fullscreen, 20000)),
        "in the new page too the first touch goes to the game and asks for full screen");
  await b.eval("document.exitFullscreen().then(() => true)");
  await b.waitFor(windowed, 20000);
  const c = await b.eval(control);
  await b.tap(c.x + c.w / 2, c.y + c.h / 2);
  check(await b.waitFor(fullscreen, 20000) && (await b.eval("document.body.dataset.fullscreenAsked")) === "2" &&
        (await b.state()).screen === "choosemain",
        "out of it, a touch on the control asks for full screen again, and the game is left alone");
  await b.eval("document.exitFullscreen().then(() => true)");
  await b.waitFor(windowed, 20000);

  // The objectives of level 1, a screen that comes to rest: texts and
  // pictures, and nothing moving once the panel has come down.
  await rest(b, 1500, 30000);
  await b.tap(...at(box, 129, 214));  // "Medium"
  await b.waitFor(stateIs("s => s.screen === 'levelchoose'"), 20000);
  await rest(b, 1500, 30000);
  await b.tap(...at(box, 35, 48));  // level 1
  const objectives = await b.waitFor(stateIs("s => s.screen === 'level' && s.panel === 'objectives'"), 20000);
  await rest(b, 3000, 30000);
  const shownTexts = (await texts(b)).filter((t) => t.text.trim() && t.x >= 0 && t.x < 320 && t.y >= 0 && t.y < 480);
  // The cells of the figures (40 by 40 units) that hold those texts.
  const textCells = [...new Set(shownTexts.map((t) => Math.floor(t.y / 40) * 8 + Math.floor(t.x / 40)))];
  // Whether two figures show the same screen: their means and typical cells
  // within `most` (a balloon may float by behind the panel), the cells of
  // texts within `textMost`.
  const like = (x, y, most, textMost) => {
    const g = gaps(x, y), text = Math.max(...textCells.map((i) => g.cells[i]));
    return { ok: g.mean < most && g.cell < most && text < textMost,
             say: `mean ${g.mean.toFixed(1)}, typical cell ${g.cell.toFixed(1)}, the ${textCells.length} cells of texts` +
                  ` at most ${text.toFixed(1)} apart` };
  };
  const drawn = await screenFigures(b, ratio);
  check(objectives && shownTexts.length >= 3 && drawn.colours > 100 && like(drawn, await screenFigures(b, ratio), 5, 6).ok,
        `level 1's objectives come to rest (${shownTexts.map((t) => t.text).join(" | ")})`);

  // ---- a lost drawing context ----
  // What each of the page's textures holds, read back through a framebuffer.
  const sums = `(() => {
    const gl = FQPage.gl, fb = gl.createFramebuffer(), sums = {};
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    FQPage.textures.forEach((e, id) => {
      if (!id || !e.tex || !e.width) return;
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, e.tex, 0);
      if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) return;
      const px = new Uint8Array(e.width * e.height * 4);
      gl.readPixels(0, 0, e.width, e.height, gl.RGBA, gl.UNSIGNED_BYTE, px);
      let h = 2166136261;
      for (const v of new Uint32Array(px.buffer)) h = Math.imul(h ^ v, 16777619) >>> 0;
      sums[id] = (e.text ? "text " : "picture ") + e.width + "x" + e.height + " " + h;
    });
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(fb);
    return sums;
  })()`;
  // Read just before the context goes, and as soon as it is back (after
  // the page's own handler, before another frame).
  const held = await b.eval(`(() => {
    const canvas = document.getElementById("canvas"), sums = () => ${sums};
    window.fqLose = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
    canvas.addEventListener("webglcontextrestored", () => { window.fqSumsBack = sums(); }, { once: true });
    const before = sums();
    window.fqLose.loseContext();
    return before;
  })()`);
  const lost = await b.waitFor("document.body.dataset.glLost === '1'", 20000);
  const frames = await b.eval("FQPage.frames"), from = (await b.state()).time;
  await rest(b, 1500, 30000);
  const meanwhile = await b.state();
  const still = await b.eval("FQPage.frames");
  check(lost && meanwhile.time >= from + 1500 && still === frames && meanwhile.screen === "level" && b.errors.length === 0,
        `with the drawing context lost the game's clock goes on (${from} to ${meanwhile.time} ms), nothing is drawn` +
        ` (${still - frames} frames) and nothing fails`);
  await b.eval("window.fqLose.restoreContext(), true");
  const restored = await b.waitFor("document.body.dataset.glRestored === '1' && window.fqSumsBack && document.body.dataset.glReuploaded", 20000);
  const back = await b.eval("window.fqSumsBack");
  const ids = Object.keys(held), kinds = (k) => ids.filter((id) => held[id].startsWith(k)).length;
  const same = restored && ids.length > 0 && ids.length === Object.keys(back).length && ids.every((id) => back[id] === held[id]);
  check(same && kinds("picture") > 0 && kinds("text") > 0,
        `restored, each of its ${kinds("picture")} pictures and ${kinds("text")} texts holds what it held before` +
        ` (uploaded again: ${restored})`);
  await rest(b, 1000, 30000);
  const redrawn = await screenFigures(b, ratio), r = like(drawn, redrawn, 5, 6);
  check((await b.eval("FQPage.frames")) > still && r.ok, `and the screen is drawn as before (${r.say})`);

  // ---- new sizes: the canvas and the letterbox follow ----
  const resize = async (w, h) => {
    await b.send("Emulation.setDeviceMetricsOverride", { width: w, height: h, deviceScaleFactor: ratio, mobile: true });
    const fitted = await b.waitFor(`document.body.dataset.content === ${JSON.stringify(fit(w, h).map((v) => Math.round(v * 100) / 100).join(" "))}` +
                                   ` && (c => c.width === ${w * ratio} && c.height === ${h * ratio})(document.getElementById("canvas"))`, 20000);
    await rest(b, 1000, 30000);
    return fitted;
  };
  const tall = await resize(412, 892);
  box = await contentOf(b);
  // Texts are lettered anew at the new size, a pixel here or there apart.
  const t = like(drawn, await screenFigures(b, ratio), 10, 40);
  check(tall && clear(await b.eval(control), box, 412, 892) && t.ok,
        `a taller page: the canvas takes its size, the letterbox (${box}) draws the same screen (${t.say}),` +
        " the control in the bar above");
  const wide = await resize(640, 360);
  box = await contentOf(b);
  const turned = await b.eval(control), w = like(drawn, await screenFigures(b, ratio), 10, 40);
  check(wide && clear(turned, box, 640, 360) && turned.x >= box[0] + box[2] && w.ok,
        `a phone turned: the letterbox (${box}) stands in the middle and draws the same screen (${w.say}),` +
        " the control in the bar on its right");
  // The bars beside the content show the backdrop (500 by 710 units about
  // the content's middle) and, past its sides, its copies mirrored; the
  // panels and the board stop at the content's edge.
  {
    const shot = "data:image/png;base64," + (await b.screenshot()).toString("base64");
    const unit = (box[2] * ratio) / 320, edges = [box[0] * ratio - 90 * unit, box[0] * ratio + 410 * unit];
    const seams = [];
    for (const x of edges) seams.push(await b.eval(mirrorFigures(shot, x, 40, 100 * ratio)));
    const sky = (m) => m[2] > 150 && m[2] > m[0];  // the backdrop's blue, not the black under the bars
    check(seams.every((f) => f.gap < 6 && sky(f.mean)),
          "the bars show the backdrop, carried on mirrored past its sides (" +
          seams.map((f) => `gap ${f.gap.toFixed(1)}, mean ${f.mean.map((v) => v.toFixed(0))}`).join("; ") + ")");
  }
  await b.tap(...at(box, 160, 432));  // the resume button, where this letterbox puts it
  check(await b.waitFor(stateIs("s => s.panel === '' && s.level.status === 'playing'"), 20000),
        "a touch lands on the resume button where the turned letterbox puts it");
  check(await resize(360, 640), "upright again");

  // ---- a banner ad below the game ----
  const ads = ["adkeys.appid=sim-app", "adkeys.interstitial_id=sim-int", "adkeys.banner_id=sim-ban", "adkeys.adtoshow=all"];
  const d = await open(ads.map((v) => "&setting=" + encodeURIComponent(v)).join(""));
  const bannered = fit(360, 640, 50);
  const roomMade = await d.waitFor(stateIs("s => s.screen === 'mainscreen' && s.ads.banner === 'visible'") +
                                   ` && document.body.dataset.content === ${JSON.stringify(bannered.map((v) => Math.round(v * 100) / 100).join(" "))}`,
                                   40000);
  box = await contentOf(d);
  const plain = fit(360, 640);
  check(roomMade && box[3] === plain[3] && box[1] < plain[1],
        `with a banner up the content (${box}) keeps its size on a phone of 16 by 9 and moves up, the banner below it`);
  await rest(d, 1500, 30000);
  {
    // The banner's fill at its left end, clear of its lettering, in the
    // strip of 50 units right below the content.
    const shot = "data:image/png;base64," + (await d.screenshot()).toString("base64");
    const [x, y] = at(box, 12, 505).map((v) => Math.round(v * ratio));
    const px = await d.eval(`(async () => { const img = new Image(); img.src = ${JSON.stringify(shot)}; await img.decode();` +
      " const k = document.createElement('canvas'); k.width = img.width; k.height = img.height;" +
      ` const g = k.getContext('2d'); g.drawImage(img, 0, 0); return [...g.getImageData(${x}, ${y}, 1, 1).data]; })()`);
    check(Math.max(Math.abs(px[0] - 230), Math.abs(px[1] - 230), Math.abs(px[2] - 235)) <= 4,
          `the banner shows in the strip below the content (${px} at ${x},${y})`);
  }
  // "More Apps" hangs its box over where the strip is: a touch on the strip
  // is the banner's, and asks for no connection.
  await d.tap(...at(box, 260, 505));
  await rest(d, 1000, 30000);
  const untouched = await d.state();
  check(!untouched.alert && untouched.panel === "", "a touch on the banner reaches nothing of the content below it");
  await d.tap(...at(box, 80, 455));  // About, where the banner used to lie
  check(await d.waitFor(stateIs("s => s.panel === 'about'"), 20000),
        "a touch lands on About where the letterbox now puts it, above the banner");

  const broken = [];
  for (const page of pages) {
    broken.push(...page.errors, ...page.console.filter((l) => /did not load|error/i.test(l)));
    if (page.gone) continue;
    const complaints = (await page.eval("document.getElementById('driver-err').textContent")).trim();
    if (complaints) broken.push(complaints);
  }
  check(broken.length === 0, "the pages report no error" + (broken.length ? ": " + broken.join("; ") : ""));
  status = failures.length ? 1 : 0;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
