// The network in the page, against a promotions server of the test's own on
// 127.0.0.1 (the same server serves the page): the game's settings point
// its promotions and its connectivity probe there (&setting=NAME=VALUE, as
// --setting natively).
// - In driver runs, natively and in the page, each kind of answer leaves
//   the promotion in the same state: a good feed and picture are taken; a
//   404, a feed slower than the time-out, a picture above the cap (by its
//   stated length, and by the bytes of one that states none) and a redirect
//   are failures. Each wrong turn (no time-out, no cap, a redirect followed)
//   would take the promotion instead, since every answer here is a good one.
//   A probe of a port nobody listens on finds no network: nothing is asked.
//   A feed whose server never takes the connection (a listening socket
//   whose queue of connections is full and never emptied: the system drops
//   the new ones unanswered) fails by the connect time-out alone, the total
//   time-out a minute away, before the run's netwait gives up on it.
// - Played on the real clock, the page probes, fetches the feed and the
//   picture, keeps the picture in the downloads folder inside its documents
//   folder and draws it on the main screen's card, and draws it anew once
//   the folder's change count has moved; a tap on the card opens the
//   promoted address in a new tab. The browser's storage keeps the downloads
//   folder with the rest: a new page, offline, finds the picture there.
//   node net_test.mjs WEB_DIR NATIVE_BINARY
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:http";
import { connect } from "node:net";
import { Worker } from "node:worker_threads";
import { Browser, serve } from "./cdp.mjs";

const [webDir, nativeBinary] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); console.log((ok ? "ok   " : "FAIL ") + what); };

const key = "com.quillory.fizzlumquirk_google";
const feedFile = "prfizzlumquirk_google.txt";
const record = {
  appid: "https://store.example/app/balloonblast", image: "promo1.png", appversion: "7.0", ribbon: "new",
  store: "google", fromid: "fizzlum", toid: "balloonblast", show_endlevel: "T", show_endlevel_every: 3,
  show_mainscreen: "T", title: "Balloon Blast", pitch: "Pop your way through a hundred skies.",
  show_image: "T", log_view: "F", nag_version_update: "F", update_txt: "",
};
const feed = JSON.stringify({ [key]: record });
const picture = readFileSync(join(webDir, "res", "playbtn.png"));
// A good picture made larger than the game's cap on pictures (2 MiB) by
// bytes after its end, which a decoder passes over. (The feed's cap is its
// parser's too, so a large feed would fail even if the client took it.)
const bigPicture = Buffer.concat([picture, Buffer.alloc(2200 * 1024)]);
// A few bytes of PNG whose header says 40,000 pixels square: refused by its
// header before anything decodes it, natively and in the page alike.
const be32 = (v) => { const b = Buffer.alloc(4); b.writeUInt32BE(v); return b; };
const hugePicture = Buffer.concat([Buffer.from("89504e470d0a1a0a", "hex"), be32(13), Buffer.from("IHDR"), be32(40000),
                                   be32(40000), Buffer.from([8, 0, 0, 0, 0]), be32(0), be32(0), Buffer.from("IEND"), be32(0)]);

const held = new Set();
const routes = {};
const asked = new Set();  // the paths of the routes asked for
const at = (folder, file, answer) => {
  routes[`/${folder}/${file}`] = (req, res) => { asked.add(`/${folder}/${file}`); answer(req, res); };
};
at("offline", feedFile, (req, res) => { res.writeHead(200, { "Content-Type": "text/plain" }); res.end(feed); });
for (const folder of ["ok", "slow", "moved"])
  at(folder, "promo1.png", (req, res) => { res.writeHead(200, { "Content-Type": "image/png" }); res.end(picture); });
for (const folder of ["ok", "huge", "stream", "toobig"])
  at(folder, feedFile, (req, res) => { res.writeHead(200, { "Content-Type": "text/plain" }); res.end(feed); });
// The good feed, but after 2 s: the game's time-outs are 400 ms for it.
at("slow", feedFile, (req, res) => {
  const t = setTimeout(() => { held.delete(t); res.writeHead(200, { "Content-Type": "text/plain" }); res.end(feed); }, 2000);
  held.add(t);
  req.on("close", () => { clearTimeout(t); held.delete(t); });
});
at("huge", "promo1.png", (req, res) => {
  res.writeHead(200, { "Content-Type": "image/png", "Content-Length": bigPicture.length });
  res.end(bigPicture);
});
// No stated length (chunked): the cap must count the bytes as they come.
at("stream", "promo1.png", (req, res) => {
  res.writeHead(200, { "Content-Type": "image/png" });
  for (let i = 0; i < bigPicture.length; i += 65536) res.write(bigPicture.subarray(i, i + 65536));
  res.end();
});
at("toobig", "promo1.png", (req, res) => { res.writeHead(200, { "Content-Type": "image/png" }); res.end(hugePicture); });
at("moved", feedFile, (req, res) => { res.writeHead(302, { Location: `/ok/${feedFile}` }); res.end("moved"); });

const work = mkdtempSync(join(tmpdir(), "fq-net-"));
const scriptFile = join(work, "net.txt");
const server = await serve(webDir, { "net.txt": scriptFile }, routes);
const port = new URL(server.url).port;
// A port nobody listens on, for a probe that finds no network.
const closedPort = await new Promise((ok) => {
  const s = createServer().listen(0, "127.0.0.1", () => { const p = s.address().port; s.close(() => ok(p)); });
});
// A port whose listener never takes a connection: its queue (backlog 1)
// holds two, filled here at once, and a thread of its own that never runs its
// loop again so never empties it. Further connections get no answer at all.
const unanswering = new Worker(`
  const { parentPort } = require("node:worker_threads");
  const server = require("node:net").createServer();
  server.listen({ port: 0, host: "127.0.0.1", backlog: 1 }, () => {
    parentPort.postMessage(server.address().port);
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0);
  });`, { eval: true });
const unansweredPort = await new Promise((ok) => unanswering.once("message", ok));
const fillers = [];
for (let i = 0; i < 2; i++) {
  await new Promise((ok, fail) => {
    const c = connect(unansweredPort, "127.0.0.1", ok);
    c.on("error", fail);
    fillers.push(c);
  });
}
const settings = (folder) => folder === "unanswered" ? [
  `promotions.url=http://127.0.0.1:${unansweredPort}/${folder}/`, `promotions.key=${key}`, "probe.host=127.0.0.1",
  `probe.port=${port}`, "http.connect_timeout_ms=400", "http.timeout_ms=60000",
] : [
  `promotions.url=${server.url}${folder}/`, `promotions.key=${key}`, "probe.host=127.0.0.1",
  `probe.port=${folder === "offline" ? closedPort : port}`,
  // Short time-outs for the slow feed alone: every other case must end as
  // it does by its own rule, even on a machine too loaded to answer in 400 ms.
  ...(folder === "slow" ? ["http.connect_timeout_ms=400", "http.timeout_ms=400"]
                        : ["http.connect_timeout_ms=10000", "http.timeout_ms=10000"]),
];
// The promotion is fetched once the main screen shows (after the splash); `netwait` waits for whatever
// is left, and `state` tells how it went.
writeFileSync(scriptFile, "advance 8500\nnetwait\nadvance 100\nstate\n");
const promotionOf = (lines) => {
  const states = lines.filter((l) => l.startsWith("{")).map((l) => JSON.parse(l)).filter((j) => j.promotion);
  return states.length ? JSON.stringify(states[states.length - 1].promotion) : "none";
};

const browser = new Browser();
let status = 1;
try {
  const page = await browser.newPage({ width: 360, height: 640, ratio: 2, touch: true });
  const cases = [
    ["ok", "a good feed and picture are taken", "T"],
    ["missing", "a feed that is not there (404) fails", "F"],
    ["slow", "a feed slower than the time-out fails", "F"],
    ["huge", "a picture stating a length above the cap is refused", "F"],
    ["stream", "a picture stating no length is refused once its bytes pass the cap", "F"],
    ["toobig", "a picture whose header says it is 40,000 pixels square is refused", "F"],
    ["moved", "a redirect is not followed", "F"],
    ["unanswered", "a connection never taken fails by the connect time-out, the total one a minute away", "F"],
    ["offline", "a probe that reaches nothing fetches nothing", "none"],
  ];
  for (const [folder, what, got] of cases) {
    const args = settings(folder).flatMap((s) => ["--setting", s]);
    const docs = join(work, "docs-" + folder);
    // Not a synchronous run: the server answering it lives in this process.
    const native = (await promisify(execFile)(nativeBinary, ["--headless", "--seed", "7", "--documents", docs,
                                                              "--script", scriptFile, ...args])).stdout.trim().split("\n");
    const query = settings(folder).map((s) => "&setting=" + encodeURIComponent(s)).join("");
    const t0 = Date.now();
    // The last run's page must not answer for this one.
    await page.eval("document.body && delete document.body.dataset.driverStatus");
    await page.goto(`${server.url}?script=extra/net.txt&seed=7${query}`);
    const done = await page.waitFor("document.body && document.body.dataset.driverStatus", 60000);
    const ms = Date.now() - t0;
    const out = (await page.eval("document.getElementById('driver-out').textContent")).trim().split("\n");
    const a = promotionOf(native), b = promotionOf(out);
    const took = a.includes(got === "T" ? `"gotpromotion":"T"` : got === "F" ? `"promotionerror":"T"` :
                            `"gotpromotion":"F","initiating":"F","promotionerror":"F"`) &&
                 (got !== "none" || !asked.has("/offline/" + feedFile));
    const err = done === "0" && b !== "none" ? "" : " " + out.join("|").slice(0, 400) + " " + (await page.eval("document.getElementById('driver-err').textContent"));
    check(done === "0" && a === b && took, `${what}: natively ${a}, in the page ${b} (${ms} ms)${err}` + (done === "0" ? "" : ` status ${done}`));
    if (folder === "ok") {
      const saved = await page.eval("(() => { try { return Module.FS.stat('/documents/downloads/promo1.png').size; } catch { return -1; } })()");
      const beside = await page.eval("(() => { try { return Module.FS.stat('/documents/promo1.png').size; } catch { return -1; } })()");
      check(saved === picture.length && beside === -1,
            `the picture is saved in the page's downloads folder (${saved} bytes), not beside the player's files`);
    }
  }

  // Played on the real clock: the card on the main screen draws the picture
  // downloaded into the documents folder.
  const query = settings("ok").map((s) => "setting=" + encodeURIComponent(s)).join("&");
  await page.goto(`${server.url}?${query}`);
  const stateIs = (test) =>
    `(() => { try { return (${test})(JSON.parse(document.getElementById('game-state').textContent)); }` +
    ` catch { return false; } })()`;
  const promoted = await page.waitFor(stateIs("s => s.promotion.gotpromotion === 'T'"), 60000);
  check(promoted, "on the real clock the promotion arrives");
  const drawn = await page.waitFor("Number(document.body.dataset.documentsPictures || 0) >= 1", 20000);
  check(drawn && (await page.eval("document.body.dataset.documentsPicture")) === "promo1.png 90x90",
        "the main screen's card draws the downloaded picture from the downloads folder");
  // A tap on the card, once the probe has found the network, opens the
  // promoted app's address in a new tab with no hold on the game's.
  const css = (x, y) => [x * 1.125, y * 1.125 + 50];
  await page.eval("window.opened = []; window.open = function() { window.opened.push([].slice.call(arguments)); return null; }");
  await page.tap(...css(100, 315));
  const opened = await page.waitFor("window.opened.length > 0 && JSON.stringify(window.opened)", 20000);
  check(opened === JSON.stringify([[record.appid, "_blank", "noopener"]]),
        `a tap on the card opens the promoted address in a new tab (${opened})`);
  // The picture replaced behind the canvas's back shows once the documents
  // folder's change count moves (here by the sound switch's save).
  await page.eval(`(async () => {
    const bytes = new Uint8Array(await (await fetch("res/bar2.png")).arrayBuffer());
    Module.FS.writeFile("/documents/downloads/promo1.png", bytes);
  })()`);
  const storedBefore = Number(await page.eval("document.body.dataset.stored || 0"));
  await page.tap(...css(70, 22));  // the loudspeaker
  const replaced = await page.waitFor("document.body.dataset.documentsPicture === 'promo1.png 320x10'", 20000);
  check(replaced, "a replaced picture shows once the documents folder has changed");
  // Stored with the sound switch's save; a new page that finds no network
  // reads the downloads folder back from the browser's storage.
  await page.waitFor(`Number(document.body.dataset.stored || 0) > ${storedBefore}`, 20000);
  const offline = settings("offline").map((s) => "setting=" + encodeURIComponent(s)).join("&");
  await page.goto(`${server.url}?${offline}`);
  await page.waitFor(stateIs("s => s.screen === 'splash' || s.screen === 'mainscreen'"), 60000);
  const kept = await page.eval("(() => { try { return Module.FS.stat('/documents/downloads/promo1.png').size; } catch { return -1; } })()");
  const barBytes = readFileSync(join(webDir, "res", "bar2.png")).length;
  check(kept === barBytes, `the browser's storage keeps the downloads folder (${kept} bytes, ${barBytes} stored)`);
  check(page.errors.length === 0, "the page reports no error" + (page.errors.length ? ": " + page.errors.join("; ") : ""));
  status = failures.length ? 1 : 0;
} finally {
  for (const t of held) clearTimeout(t);
  for (const c of fillers) c.destroy();
  await unanswering.terminate();
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
