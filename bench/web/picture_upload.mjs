// How long the page's own thread is held when a downloaded picture first
// shows: a picture written into the page's file system, as a download
// lands there, asked for as the canvas asks (FQPage.imageTexture), and the
// time its load spends on the page's thread, in the handler that makes its
// texture (FQPage.upload: the browser decodes an <img> there, when WebGL
// takes it), and the longest gap between animation frames meanwhile. For
// comparison, the same file through createImageBitmap, which the browser
// decodes off the page's thread, and its texture made from the bitmap. In
// Debian's headless Chromium (WebGL on SwiftShader): a benchmark, not a test.
//   node bench/web/picture_upload.mjs [--runs N] WEB_DIR
// (WEB_DIR: a page folder as the web build leaves it, build/web or build-web)
import { Browser, serve } from "../../tests/web/cdp.mjs";

const args = process.argv.slice(2);
let runs = 3, dir = null;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--runs") runs = Number(args[++i]);
  else dir = args[i];
}
if (!dir || !(runs >= 1)) {
  console.error("usage: node bench/web/picture_upload.mjs [--runs N] WEB_DIR");
  process.exit(2);
}

// Runs in the page once the game has started: for each kind and side,
// `runs` fresh pictures, each timed both ways. Times in ms.
const kMeasure = (runs) => `(async () => {
  const frameGaps = () => {
    let last = performance.now(), longest = 0, on = true;
    const tick = (t) => { longest = Math.max(longest, t - last); last = t; if (on) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    return () => { on = false; return longest; };
  };
  // A PNG of flat tiles with a sprinkle of noise, or a JPEG photograph of
  // a gradient with noise at the quality of a web picture.
  const picture = async (kind, side, salt) => {
    const c = new OffscreenCanvas(side, side), g = c.getContext("2d");
    if (kind === "png") {
      for (let y = 0; y < side; y += 32)
        for (let x = 0; x < side; x += 32) {
          g.fillStyle = "hsl(" + ((x * 7 + y * 3 + salt * 37) % 360) + ",70%,55%)";
          g.fillRect(x, y, 32, 32);
        }
    } else {
      const grad = g.createLinearGradient(0, 0, side, side);
      grad.addColorStop(0, "hsl(" + salt * 37 + ",80%,50%)");
      grad.addColorStop(1, "hsl(" + (salt * 37 + 180) + ",80%,50%)");
      g.fillStyle = grad;
      g.fillRect(0, 0, side, side);
    }
    const noise = g.getImageData(0, 0, side, side);
    const step = kind === "png" ? 4096 : 16;
    for (let i = 0; i < noise.data.length; i += step) noise.data[i] ^= (i * 2654435761 + salt) >>> 27;
    g.putImageData(noise, 0, 0);
    const type = kind === "png" ? "image/png" : "image/jpeg";
    return new Uint8Array(await (await c.convertToBlob({ type, quality: 0.8 })).arrayBuffer());
  };
  const upload = FQPage.upload.bind(FQPage);
  const out = [];
  let salt = 0;
  for (const kind of ["png", "jpeg"]) for (const side of [1024, 2048, 4096]) {
    for (let r = 0; r < ${runs}; r++) {
      const bytes = await picture(kind, side, ++salt);
      const path = "/tmp/fq-bench-" + salt + "." + kind;
      Module.FS.writeFile(path, bytes);
      // The page's way: an <img> of the file, its texture made in its onload.
      let uploadMs = -1, done = null;
      const loaded = new Promise((ok) => { done = ok; });
      FQPage.upload = (id, source) => {
        const a = performance.now();
        upload(id, source);
        FQPage.gl.finish();
        uploadMs = performance.now() - a;
        done();
      };
      const stop = frameGaps();
      let a = performance.now();
      const id = FQPage.imageTexture(true, path, false);
      const askMs = performance.now() - a;
      await loaded;
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      const gapMs = stop();
      FQPage.upload = upload;
      FQPage.release(id);
      // Decoded off the page's thread, then made a texture.
      const stop2 = frameGaps();
      const bitmap = await createImageBitmap(new Blob([bytes]));
      a = performance.now();
      const gl = FQPage.gl, tex = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      gl.finish();
      const bitmapMs = performance.now() - a;
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      const gap2Ms = stop2();
      gl.deleteTexture(tex);
      bitmap.close();
      Module.FS.unlink(path);
      out.push({ kind, side, kb: bytes.length / 1024, askMs, uploadMs, gapMs, bitmapMs, gap2Ms });
    }
  }
  return out;
})()`;

const server = await serve(dir);
const browser = new Browser();
let results;
try {
  const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
  await page.goto(server.url);
  const started = await page.waitFor("(document.getElementById('game-state') || {}).textContent", 30000);
  if (!started) throw new Error("the game did not start");
  results = await page.eval(kMeasure(runs));
} finally {
  await browser.close();
  server.close();
}
const f = (v) => v.toFixed(1).padStart(9);
console.log("kind   side    KB   ask ms  onload ms  frame gap   bitmap ms  frame gap");
for (const r of results)
  console.log(`${r.kind.padEnd(4)} ${String(r.side).padStart(6)} ${String(Math.round(r.kb)).padStart(5)} ${f(r.askMs)} ${f(r.uploadMs)}  ${f(r.gapMs)}   ${f(r.bitmapMs)}  ${f(r.gap2Ms)}`);
console.log("onload ms: the <img>'s texture made on the page's thread (decode and upload); frame gap: the longest");
console.log("between animation frames meanwhile; bitmap ms: a texture of a bitmap the browser decoded off the thread");
