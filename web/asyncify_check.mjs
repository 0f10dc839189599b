// Runs a link of the page's game (the command line after "--") and checks
// what Asyncify was told about the functions that may wait (FQ_ASYNCIFY_ONLY
// in web/web.cmake). A link that fails a check fails, and its output goes.
//   node asyncify_check.mjs LIST_FILE [--calls WASM_DIS] -- LINK COMMAND...
// - The link instruments the functions of LIST_FILE alone
//   (-sASYNCIFY_ONLY=@LIST_FILE): each name there must still name a
//   function, and each pattern match one, or the list has gone stale.
// - With --calls, the linked module (one that keeps its function names) is
//   read back (by Binaryen's wasm-dis) and its calls followed: every function
//   from which a call, or a call through Emscripten's invoke_* (a call that
//   may throw) of a known function, leads to an import that sleeps must be on
//   the list. Asyncify's own analysis (ASYNCIFY_ADVISE) misses the second
//   kind when it is told to leave calls through pointers alone, and counts
//   every one of them when it is not. A function left off the list would be
//   passed through, not set aside, while the stack is unwound for a sleep,
//   and the page would go on wrong.
// What this cannot see, a sleep reached through a virtual call or a
// std::function, the checked build's traps catch in the browser tests.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

const args = process.argv.slice(2);
const dashes = args.indexOf("--");
const [listFile, ...options] = dashes >= 0 ? args.slice(0, dashes) : [];
const link = dashes >= 0 ? args.slice(dashes + 1) : [];
const callsAt = options.indexOf("--calls");
const wasmDis = callsAt >= 0 ? options[callsAt + 1] : null;
if (!listFile || !link.length || (callsAt >= 0 && !wasmDis)) {
  console.error("usage: node asyncify_check.mjs LIST_FILE [--calls WASM_DIS] -- LINK COMMAND...");
  process.exit(2);
}
const list = readFileSync(listFile, "utf8").split("\n").map((l) => l.trim()).filter((l) => l);

// The imports that sleep: Emscripten's (emcc.py's DEFAULT_ASYNCIFY_IMPORTS
// of 3.1.6) but fd_sync, which the page makes return at once (web_library.js).
const kSleeping = [
  "emscripten_sleep", "emscripten_wget", "emscripten_wget_data", "emscripten_idb_load", "emscripten_idb_store",
  "emscripten_idb_delete", "emscripten_idb_exists", "emscripten_idb_load_blob", "emscripten_idb_store_blob",
  "SDL_Delay", "emscripten_scan_registers", "emscripten_lazy_load_code", "emscripten_fiber_swap", "_emval_await",
  "_dlopen_js", "__asyncjs__*",
];

const run = spawnSync(link[0], link.slice(1), { encoding: "utf8", maxBuffer: 64 << 20 });
if (run.error) {
  console.error(`asyncify_check: cannot run ${link[0]}: ${run.error.message}`);
  process.exit(1);
}
const output = ((run.stdout || "") + (run.stderr || "")).trim();
if (output) console.log(output);
if (run.status !== 0) process.exit(run.status ?? 1);

const glob = (pattern) =>
  new RegExp("^" + pattern.split("*").map((p) => p.replace(/[.+?^${}()|[\]\\]/g, "\\$&")).join(".*") + "$");
const listed = list.map(glob);
const problems = [];
for (const l of output.split("\n")) {
  const m = /Asyncify onlylist contained a non-(?:existing function name|matching pattern): (.*?)(?: \(.*\))?$/.exec(l);
  if (m) problems.push(`"${m[1]}" is on the list but names no function of the build: the list has gone stale`);
}

if (wasmDis) {
  const out = link[link.indexOf("-o") + 1];
  const dis = spawnSync(wasmDis, [out.replace(/\.js$/, ".wasm")],
                        { encoding: "utf8", maxBuffer: 256 << 20 });
  if (dis.status !== 0) {
    console.error(`asyncify_check: ${wasmDis} cannot read ${out}: ${dis.stderr || dis.error}`);
    process.exit(1);
  }
  for (const p of callers(dis.stdout)) problems.push(p);
}
if (problems.length) {
  console.error("asyncify_check: " + problems.join("\nasyncify_check: "));
  console.error("asyncify_check: see FQ_ASYNCIFY_ONLY in web/web.cmake");
  process.exit(1);
}

// The problems of a module (its text, as wasm-dis writes it): each function
// that may sleep but is not on the list, with the calls that lead there.
function callers(wat) {
  // Binaryen writes a name with \XX for each byte it escapes.
  const unescape = (name) => name.replace(/\\([0-9a-fA-F]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16)));
  const sleeping = kSleeping.map(glob);
  const imports = new Map();  // internal name -> import's own name
  const table = [];
  const calls = new Map();    // function -> the functions it calls
  let current = null, invoke = false;
  for (const line of wat.split("\n")) {
    let m;
    if ((m = /^ \(import "[^"]*" "([^"]*)" \(func \$(\S+)/.exec(line))) {
      imports.set(m[2], m[1]);
    } else if ((m = /^ \(elem \(i32\.const (\d+)\) (.*)\)$/.exec(line))) {
      m[2].split(" ").forEach((f, i) => { table[Number(m[1]) + i] = f.replace(/^\$/, ""); });
    } else if ((m = /^ \(func \$(\S+)/.exec(line))) {
      current = m[1];
      calls.set(current, new Set());
      invoke = false;
    } else if (current) {
      if (invoke) {
        // An invoke's first operand is the function, by its place in the table.
        const k = /^\s*\(i32\.const (\d+)\)$/.exec(line);
        if (k) calls.get(current).add({ slot: Number(k[1]) });
        invoke = false;
      }
      if ((m = /\(call \$(\S+)/.exec(line))) {
        if (/^invoke_/.test(m[1])) invoke = true;
        else calls.get(current).add(m[1]);
      }
    }
  }
  if (!calls.size || !table.length) return ["the module's functions or its table could not be read"];
  // Who calls whom, backwards, from the sleeping imports.
  const callersOf = new Map();
  for (const [f, targets] of calls) {
    for (const t of targets) {
      const to = typeof t === "string" ? t : table[t.slot];
      if (!to) continue;
      if (!callersOf.has(to)) callersOf.set(to, new Set());
      callersOf.get(to).add(f);
    }
  }
  const via = new Map();  // a function that may sleep -> the call on its way there
  const queue = [];
  for (const [name, base] of imports) {
    if (sleeping.some((p) => p.test(base)) && callersOf.has(name)) {
      via.set(name, null);
      queue.push(name);
    }
  }
  if (!queue.length) return ["no function calls an import that sleeps: the wait has moved, or the module was not read"];
  while (queue.length) {
    const f = queue.shift();
    for (const c of callersOf.get(f) || []) {
      if (via.has(c)) continue;
      via.set(c, f);
      queue.push(c);
    }
  }
  const found = [];
  for (const [f, next] of via) {
    if (next === null) continue;  // an import
    const name = unescape(f);
    if (listed.some((p) => p.test(name))) continue;
    const path = [];
    for (let g = next; g !== null; g = via.get(g)) path.push(unescape(g));
    found.push(`${name} may sleep (it calls ${path.join(", which calls ")}) but is not on the list`);
  }
  return found;
}
