// What the browser tests read of the game's page: its state (#game-state)
// and texts (#game-texts), the game's own clock to wait on, colour figures
// of a screenshot, and the documents the browser has stored for it.
import { setTimeout as sleep } from "node:timers/promises";

// An expression: whether the page's state passes `test` (false while there is none yet).
export const stateIs = (test) =>
  `(() => { try { return (${test})(JSON.parse(document.getElementById('game-state').textContent)); }` +
  ` catch { return false; } })()`;

// The texts the page shows, as the driver's `texts` lists them.
export const texts = async (page) =>
  JSON.parse((await page.eval("(document.getElementById('game-texts') || {}).textContent || '[]'")) || "[]");

// Lets `ms` of the game's own clock pass. Screens slide in and panels come
// to rest by that clock, and a loaded machine draws fewer frames a second,
// so touches wait on it rather than on the wall clock.
export const rest = async (page, ms, capMs = 60000) => {
  const from = (await page.state()).time;
  return page.waitFor(stateIs(`s => s.time >= ${from + ms}`), capMs);
};

// Colour figures of a PNG (a data: or served address), worked out in the
// page: the box `box` of it (x, y, width, height; the whole picture when
// null) scaled to 80 by 120, its mean colour, the means of a grid of 8 by
// 12 cells, and how many distinct colours (to 4 bits a channel) it holds.
export const figures = (src, box = null) => `(async () => {
  const img = new Image(); img.src = ${JSON.stringify(src)}; await img.decode();
  const c = document.createElement("canvas"); c.width = 80; c.height = 120;
  const g = c.getContext("2d");
  const b = ${JSON.stringify(box)} || [0, 0, img.width, img.height];
  g.drawImage(img, b[0], b[1], b[2], b[3], 0, 0, 80, 120);
  const d = g.getImageData(0, 0, 80, 120).data;
  const mean = [0, 0, 0], cells = new Array(96).fill(0).map(() => [0, 0, 0]), seen = new Set();
  for (let y = 0; y < 120; y++) for (let x = 0; x < 80; x++) {
    const i = (y * 80 + x) * 4, cell = cells[Math.floor(y / 10) * 8 + Math.floor(x / 10)];
    for (let k = 0; k < 3; k++) { mean[k] += d[i + k] / 9600; cell[k] += d[i + k] / 100; }
    seen.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | d[i + 2] >> 4);
  }
  return { mean, cells, colours: seen.size };
})()`;

// Whether a PNG is mirrored about the upright line x = `seam` (in its
// pixels) below row `top`: the largest channel gap between the mean colours
// of the columns seam - 1 - k and seam + k, for k below `span`, and the mean
// colour of them all.
export const mirrorFigures = (src, seam, span, top) => `(async () => {
  const img = new Image(); img.src = ${JSON.stringify(src)}; await img.decode();
  const c = document.createElement("canvas"); c.width = img.width; c.height = img.height;
  const g = c.getContext("2d"); g.drawImage(img, 0, 0);
  const seam = ${Math.round(seam)}, span = ${span}, top = ${top}, rows = img.height - top;
  const d = g.getImageData(seam - span, top, 2 * span, rows).data;
  const column = (x) => {
    const m = [0, 0, 0];
    for (let y = 0; y < rows; y++) for (let k = 0; k < 3; k++) m[k] += d[(y * 2 * span + x) * 4 + k] / rows;
    return m;
  };
  let gap = 0;
  const mean = [0, 0, 0];
  for (let k = 0; k < span; k++) {
    const a = column(span - 1 - k), b = column(span + k);
    gap = Math.max(gap, ...a.map((v, i) => Math.abs(v - b[i])));
    a.forEach((v, i) => { mean[i] += (v + b[i]) / (2 * span); });
  }
  return { gap, mean };
})()`;

// Figures of the page's screen as it is now, over the game's content (the
// letterbox the page reports in data-content, in CSS pixels, times the
// device's pixel ratio).
export const screenFigures = async (page, ratio) => {
  const shot = await page.screenshot();
  const box = (await page.eval("document.body.dataset.content")).split(" ").map((v) => Number(v) * ratio);
  return page.eval(figures("data:image/png;base64," + shot.toString("base64"), box));
};

// How far apart two sets of figures are: the largest channel gap of their
// means, and of the typical cell (the median; snow falls at random).
export const gaps = (a, b) => {
  const cellGaps = a.cells.map((c, i) => Math.max(...c.map((v, k) => Math.abs(v - b.cells[i][k]))));
  return {
    mean: Math.max(...a.mean.map((v, k) => Math.abs(v - b.mean[k]))),
    cell: [...cellGaps].sort((x, y) => x - y)[cellGaps.length >> 1],
    cells: cellGaps,
  };
};

// An expression: the text of the documents file `name` as the browser has
// stored it (IndexedDB, where Emscripten's IDBFS keeps the page's documents
// folder), or null when it holds none.
export const storedDocument = (name) => `new Promise((ok) => {
  const open = indexedDB.open("/documents");
  open.onerror = () => ok(null);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); ok(null); return; }
    const get = db.transaction("FILE_DATA", "readonly").objectStore("FILE_DATA").get(${JSON.stringify("/documents/" + name)});
    get.onsuccess = () => { db.close(); ok(get.result ? new TextDecoder().decode(get.result.contents) : null); };
    get.onerror = () => { db.close(); ok(null); };
  };
})`;

export { sleep };
