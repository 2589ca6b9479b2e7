// Start-up and page weight of the web build against the native host, in the same run, both on software
// rendering (the page on SwiftShader, the desktop host on Mesa's llvmpipe through SDL's offscreen driver).
//
//   node tests/web/bench_startup.mjs [--runs N]     (after cmake/web/build-web.sh)
//
// Native: process start to the main menu's first frame (the launch marks of its dump). Web: navigation start to
// the same moment, on a fresh profile each time (the page compiles the game and fetches the files its launch reads
// before main; the pictures stream in while it runs). Each web launch also says when the compiled game was ready,
// when main started, the first frame, and when the whole tree was in (the music loops come last and the menu does
// not wait for them, so that may be after the menu).
// The two alternate launch by launch. Page weight: bytes on the wire (gzip where serve.py compresses) of one load.
//
// The slow link: the same launches with the page's network at 1.5 Mbit/s each way and 100 ms of latency (DevTools'
// Network.emulateNetworkConditions), native and throttled web alternating, then a warm visit in the same profile:
// what the server sent it (serve.py counts every body; a file the service worker keeps is not asked for, one the
// browser asks about unchanged gets a 304). The last line is the slow link's first menu frame against its target.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, startServer, startBrowser, openPage, waitFor } from "./browser.mjs";

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1]) || 5;
const HOST = path.join(ROOT, "build/hosts/desktop/pentavo");
const kMaxPageBytes = 12 * 1024 * 1024;
const kMaxWasmBytes = 3 * 1024 * 1024;
const kMaxStartupRatio = 2.0;
// The slow link: 1.5 Mbit/s, 100 ms.
const kSlowLink = { offline: false, latency: 100, downloadThroughput: 1.5e6 / 8, uploadThroughput: 1.5e6 / 8 };
const kMaxSlowMenuMs = 15000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function nativeLaunch() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "pentavo-startup-"));
  fs.writeFileSync(path.join(work, "s.txt"), "wait 3\ndump launch.json\nquit\n");
  const out = spawnSync(HOST, ["--dump-times", "--data-dir", path.join(work, "data"), "--window", "720x1280", "--script", path.join(work, "s.txt")],
                        { cwd: work, encoding: "utf8", env: { ...process.env, SDL_VIDEODRIVER: "offscreen", ALSOFT_DRIVERS: "null" } });
  if (out.status !== 0) throw new Error("native launch: " + out.stderr);
  const ms = JSON.parse(fs.readFileSync(path.join(work, "launch.json"), "utf8")).launch.menuFrameMs;
  fs.rmSync(work, { recursive: true, force: true });
  return ms;
}

// One launch in a fresh profile (or the given context's, for a warm visit); throttle: DevTools' network conditions.
async function webLaunch(browser, url, weigh, { throttle = null, context = null, keep = false } = {}) {
  context = context || await browser.createBrowserContext();
  try {
    const page = await openPage(context, { width: 720, height: 1280 });
    if (throttle) {
      const cdp = await page.createCDPSession();
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", throttle);
    }
    const bytes = new Map();
    if (weigh) {
      const cdp = await page.createCDPSession();
      await cdp.send("Network.enable");
      const urls = new Map();
      cdp.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
      cdp.on("Network.loadingFinished", (e) => bytes.set(urls.get(e.requestId) || e.requestId, e.encodedDataLength));
    }
    await page.goto(url + "index.html?fresh=1", { waitUntil: "load" });
    await waitFor(page, () => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                               { timeout: 120000, polling: 20 });
    const state = await page.evaluate(() => ({ menuMs: window.pentavo.menuMs, error: window.pentavo.error,
                                               mainMs: window.pentavo.mainMs, firstFrameMs: window.pentavo.firstFrameMs,
                                               runtimeMs: window.pentavo.runtimeMs, treeMs: window.pentavo.treeMs }));
    if (state.error) throw new Error(state.error);
    if (keep) {
      // The warm visit comes after the service worker has kept the build, as a player's second visit does.
      await waitFor(page, () => navigator.serviceWorker.controller !== null, { timeout: 120000, polling: 100 });
      await page.close();
    }
    return { ...state, bytes, context };
  } finally {
    if (!keep) await context.close();
  }
}

// What the server sent since the last call: {bytes, bodies, asked} from serve.py's count lines.
function served(server) {
  const lines = server.stderr.split("\n").map((l) => /^served (\d+) (\S+) (\d+)$/.exec(l)).filter(Boolean);
  server.stderr = "";
  let bytes = 0, bodies = 0;
  for (const [, status, , size] of lines) {
    bytes += Number(size);
    if (status === "200") bodies++;
  }
  return { bytes, bodies, asked: lines.length };
}

const server = await startServer(path.join(ROOT, "build-web/site"), { env: { PENTAVO_SERVE_COUNT: "1" } });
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
    const at = (name, ms) => `${name} ${ms === null ? "after the menu" : ms.toFixed(0) + " ms"}`;
    console.log(`launch ${i + 1}: native ${native[i].toFixed(0)} ms, web ${w.menuMs.toFixed(0)} ms (${at("game ready", w.runtimeMs)}, ` +
                `${at("main", w.mainMs)}, ${at("first frame", w.firstFrameMs)}, ${at("tree in", w.treeMs)})`);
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

  // The slow link, native and throttled web alternating; the last profile is kept for the warm visit.
  const slowNative = [], slow = [];
  let kept = null, cold = null;
  for (let i = 0; i < runs; i++) {
    slowNative.push(nativeLaunch());
    served(server);
    const last = i === runs - 1;
    const w = await webLaunch(browser, server.url, false, { throttle: kSlowLink, keep: last });
    if (last) { kept = w.context; cold = served(server); }
    slow.push(w.menuMs);
    console.log(`slow link ${i + 1}: web ${w.menuMs.toFixed(0)} ms (game ready ${w.runtimeMs.toFixed(0)}, main ${w.mainMs.toFixed(0)}, ` +
                `first frame ${w.firstFrameMs.toFixed(0)}, tree in ${w.treeMs === null ? "after the menu" : w.treeMs.toFixed(0) + " ms"}), ` +
                `native ${slowNative[i].toFixed(0)} ms`);
  }
  served(server);
  const warm = await webLaunch(browser, server.url, false, { throttle: kSlowLink, context: kept });
  const again = served(server);
  console.log(`first visit: the server sent ${mb(cold.bytes)} in ${cold.bodies} bodies (${cold.asked} requests, the ` +
              `service worker's keeping included); warm visit: ${again.bytes} bytes in ${again.bodies} bodies ` +
              `(${again.asked} requests), menu at ${warm.menuMs.toFixed(0)} ms (target: nothing unchanged sent again)`);
  console.log(`slow link (1.5 Mbit/s, 100 ms): first menu frame ${median(slow).toFixed(0)} ms (median of ${runs}; ` +
              `min ${Math.min(...slow).toFixed(0)}, max ${Math.max(...slow).toFixed(0)}), native ${median(slowNative).toFixed(0)} ms ` +
              `(target <= ${kMaxSlowMenuMs} ms)`);
} finally {
  await browser.close();
  server.stop();
}
