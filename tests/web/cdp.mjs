// A small driver of headless Chromium for the browser tests: a static server
// of the built page on 127.0.0.1, and the browser spoken to over its
// DevTools pipe (--remote-debugging-pipe: JSON messages closed by a NUL
// byte on file descriptors 3 and 4), so that nothing beyond Node and the
// system's Chromium is needed.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";

const kTypes = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json",
  ".png": "image/png", ".jpg": "image/jpeg", ".otf": "font/otf", ".ttf": "font/ttf", ".txt": "text/plain",
  ".webmanifest": "application/manifest+json", ".data": "application/octet-stream",
  ".mp3": "audio/mpeg",
};

// Serves `root` (and, under /extra/, the files of `extra`) on a free port;
// `routes` answers the paths it names itself, as route(req, res); `headers`
// go with every file served. A file of the folder `over` (such as a build's
// game.js, game.wasm and game.data) is served in place of root's file of the
// same name.
export async function serve(root, extra = {}, routes = {}, headers = {}, over = null) {
  const bytes = { total: 0, files: new Set() };
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (routes[path]) return routes[path](req, res);
    const rel = normalize(path === "/" ? "/index.html" : path);
    let file = null;
    if (path.startsWith("/extra/") && extra[path.slice(7)]) file = extra[path.slice(7)];
    else if (over && existsSync(join(over, rel))) file = join(over, rel);
    else file = join(root, rel);
    try {
      const body = await readFile(file);
      bytes.total += body.length;
      bytes.files.add(path);
      res.writeHead(200, { ...headers, "Content-Type": kTypes[extname(file)] || "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, bytes, close: () => server.close() };
}

// The query of a page kept off the network: the page a player opens takes
// the maker's addresses, and with no probe host it finds no network at once
// and asks nothing of it (a driver run and the benchmark have no address
// but those their settings name).
export const kOffline = "setting=" + encodeURIComponent("probe.host=");

// WebGL on SwiftShader, Chromium's own rasteriser on the CPU.
export const kSwiftShader = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"];

export class Browser {
  // Headless, WebGL on `gl`'s flags, and any other `flags` (the benchmark's).
  constructor(executable = process.env.FQ_CHROMIUM || "/usr/bin/chromium",
              { headless = true, gl = kSwiftShader, flags = [] } = {}) {
    // A profile of its own, removed again when the browser is closed.
    this.profile = mkdtempSync(join(tmpdir(), "fq-chromium-"));
    this.proc = spawn(executable, [
      ...(headless ? ["--headless"] : []), "--no-sandbox", "--remote-debugging-pipe", "--no-first-run",
      "--no-default-browser-check", ...gl, ...flags, "--mute-audio", "--disable-extensions",
      "--user-data-dir=" + this.profile, "about:blank",
    ], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.stderr = "";
    this.proc.stdio[2].on("data", (d) => { this.stderr += d; });
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const msg = JSON.parse(buffer.subarray(0, end).toString());
        buffer = buffer.subarray(end + 1);
        if (msg.id && this.pending.has(msg.id)) {
          const { ok, fail } = this.pending.get(msg.id);
          this.pending.delete(msg.id);
          if (msg.error) fail(new Error(msg.error.message));
          else ok(msg.result);
        } else {
          for (const l of this.listeners) l(msg);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + "\0");
    return new Promise((ok, fail) => this.pending.set(id, { ok, fail }));
  }

  // A new tab of `width` by `height` CSS pixels at `ratio` device pixels
  // each, a phone's touch screen when `touch`.
  async newPage({ width = 360, height = 640, ratio = 2, touch = true } = {}) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await page.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: ratio, mobile: touch });
    if (touch) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    this.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled")
        page.console.push(msg.params.type + ": " + msg.params.args.map((a) => a.value ?? a.description).join(" "));
      if (msg.method === "Runtime.exceptionThrown") page.errors.push(msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text);
      for (const [method, handler] of page.handlers) if (msg.method === method) handler(msg.params);
    });
    return page;
  }

  async close() {
    if (this.proc.exitCode === null) {
      const gone = new Promise((ok) => this.proc.once("exit", ok));
      this.proc.kill("SIGTERM");
      await gone;
    }
    // Chromium's helper processes may still be writing to the profile for
    // a moment after the browser itself has gone: try again, and leave a
    // folder that will not go rather than fail a run that passed.
    try {
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.error(`the browser's profile ${this.profile} was left behind: ${e.message}`);
    }
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    this.errors = [];
    this.handlers = [];
  }
  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  // Calls `handler(params)` at each of the page's events named `method`.
  on(method, handler) { this.handlers.push([method, handler]); }

  // Closes the tab, as a player closing it: whatever the page is doing.
  async close() { await this.browser.send("Target.closeTarget", { targetId: this.targetId }); }

  async goto(url) { await this.send("Page.navigate", { url }); }

  // The value of a JavaScript expression in the page (awaited when a promise).
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description ?? r.exceptionDetails.text);
    return r.result.value;
  }

  // Polls `expression` until it is truthy, at most `ms`; its last value.
  async waitFor(expression, ms, everyMs = 50) {
    const end = Date.now() + ms;
    for (;;) {
      const v = await this.eval(expression);
      if (v || Date.now() > end) return v;
      await new Promise((ok) => setTimeout(ok, everyMs));
    }
  }

  // The game's state as the page shows it (#game-state), or null.
  async state() {
    const text = await this.eval("(document.getElementById('game-state') || {}).textContent || ''");
    return text ? JSON.parse(text) : null;
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  // A finger down at (x1, y1) CSS pixels, moved in `steps` to (x2, y2), and up there.
  async drag(x1, y1, x2, y2, steps = 6) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: x1, y: y1, id: 1 }] });
    for (let i = 1; i <= steps; i++) {
      await new Promise((ok) => setTimeout(ok, 20));
      const x = x1 + ((x2 - x1) * i) / steps, y = y1 + ((y2 - y1) * i) / steps;
      await this.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y, id: 1 }] });
    }
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  // A finger down at (x, y) CSS pixels, then up there after `holdMs`.
  async tap(x, y, holdMs = 60) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    await new Promise((ok) => setTimeout(ok, holdMs));
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }
}
