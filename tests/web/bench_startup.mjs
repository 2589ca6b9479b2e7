// Start-up and page weight of the web build against the native host, in the same run, both on software
// rendering (the page on SwiftShader, the desktop host on Mesa's llvmpipe through SDL's offscreen driver).
//
//   node tests/web/bench_startup.mjs [--runs N]     (after cmake/web/build-web.sh)
//
// Native: process start to the main menu's first frame (the launch marks of its dump). Web: navigation start to
// the same moment, on a fresh profile each time (the page compiles the game and fetches the files its launch reads
// before main; the pictures stream in while it runs). Each web launch also says when the compiled game was ready,
// when main started, the first frame, and when the whole tree was in.
// The two alternate launch by launch. Page weight: bytes on the wire (gzip where serve.py compresses) of one load.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, startServer, startBrowser, openPage } from "./browser.mjs";

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1]) || 5;
const HOST = path.join(ROOT, "build/hosts/desktop/pentavo");
const kMaxPageBytes = 12 * 1024 * 1024;
const kMaxWasmBytes = 3 * 1024 * 1024;
const kMaxStartupRatio = 2.0;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function nativeLaunch() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pentavo-startup-"));
  fs.writeFileSync(path.join(work, "s.txt"), "wait 3\ndump launch.json\nquit\n");
  const out = spawnSync(HOST, ["--data-dir", path.join(work, "data"), "--window", "720x1280", "--script", path.join(work, "s.txt")],
                        { cwd: work, encoding: "utf8", env: { ...process.env, SDL_VIDEODRIVER: "offscreen", ALSOFT_DRIVERS: "null" } });
  if (out.status !== 0) throw new Error("native launch: " + out.stderr);
  const ms = JSON.parse(fs.readFileSync(path.join(work, "launch.json"), "utf8")).launch.menuFrameMs;
  fs.rmSync(work, { recursive: true, force: true });
  return ms;
}

async function webLaunch(browser, url, weigh) {
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, { width: 720, height: 1280 });
    const bytes = new Map();
    if (weigh) {
      const cdp = await page.createCDPSession();
      await cdp.send("Network.enable");
      const urls = new Map();
      cdp.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
      cdp.on("Network.loadingFinished", (e) => bytes.set(urls.get(e.requestId) || e.requestId, e.encodedDataLength));
    }
    await page.goto(url + "index.html?fresh=1", { waitUntil: "load" });
    await page.waitForFunction(() => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                               { timeout: 120000, polling: 20 });
    const state = await page.evaluate(() => ({ menuMs: window.pentavo.menuMs, error: window.pentavo.error,
                                               mainMs: window.pentavo.mainMs, firstFrameMs: window.pentavo.firstFrameMs,
                                               runtimeMs: window.pentavo.runtimeMs, treeMs: window.pentavo.treeMs }));
    if (state.error) throw new Error(state.error);
    return { ...state, bytes };
  } finally {
    await context.close();
  }
}

const server = await startServer(path.join(ROOT, "build-web/site"));
const browser = await startBrowser();
try {
  const native = [], web = [], mains = [];
  let weight = null;
  for (let i = 0; i < runs; i++) {
    native.push(nativeLaunch());
    const w = await webLaunch(browser, server.url, i === 0);
    web.push(w.menuMs);
    mains.push(w.mainMs);
    if (i === 0) weight = w.bytes;
    const at = (name, ms) => `${name} ${ms.toFixed(0)}`;
    console.log(`launch ${i + 1}: native ${native[i].toFixed(0)} ms, web ${w.menuMs.toFixed(0)} ms (${at("game ready", w.runtimeMs)}, ` +
                `${at("main", w.mainMs)}, ${at("first frame", w.firstFrameMs)}, ${at("tree in", w.treeMs)} ms)`);
  }
  let total = 0, wasm = 0;
  for (const [u, n] of weight) {
    total += n;
    if (u.endsWith(".wasm")) wasm += n;
  }
  const mb = (n) => (n / 1024 / 1024).toFixed(2) + " MB";
  console.log(`page weight on the wire ${mb(total)} (budget ${mb(kMaxPageBytes)}), wasm ${mb(wasm)} (budget ${mb(kMaxWasmBytes)}), ${weight.size} requests`);
  console.log(`web: main started at ${median(mains).toFixed(0)} ms (median; compiling and the launch's files before it)`);
  const ratio = median(web) / median(native);
  console.log(`first menu frame: web ${median(web).toFixed(0)} ms, native ${median(native).toFixed(0)} ms (medians of ${runs}); ratio ${ratio.toFixed(2)} (target <= ${kMaxStartupRatio})`);
} finally {
  await browser.close();
  server.stop();
}
