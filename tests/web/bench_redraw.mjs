// The redraw benchmark's web side: what a still main menu costs the browser, the page sleeping through it (redraw on
// change: no animation frames while the game is quiet) against drawing every frame, in the same page.
//
//   node tests/web/bench_redraw.mjs [--seconds 10] [--site DIR]
//   (after cmake/web/build-web.sh; bench/redraw/run_redraw_bench.py --web; --site: another build's site folder)
//
// Debian's chromium, headless, WebGL on SwiftShader. One page on the main menu; one-second segments switch the game
// between the two sides in the order on, always, always, on, on, ... (Module._pentavo_set_redraw_always), each side
// getting --seconds of them. Per second of each side: the CPU time of the game's renderer processes (the page's
// thread, its workers, the game, the browser's audio rendering thread), with the page's thread and the audio
// rendering thread on their own, and of the GPU process (SwiftShader draws there), each thread's from /proc (the
// processes from DevTools' SystemInfo.getProcessInfo), and the animation frames the page ran. Target: the renderer
// at most 1% of a core with redraw on change. Measured twice: as a player has it, after a first click has let the
// page sound and the menu's music plays, and with every track paused and the audio context suspended
// (Module._pentavo_set_sound_output). Beside the game, in the same seconds, a bare page of its own process plays
// one looping buffer through two gain nodes, as the game's music is played: what any page that sounds costs this
// browser, none of it the game's.
import fs from "node:fs";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { ROOT, startServer, startBrowser, openPage, loadGame, waitFor } from "./browser.mjs";

const seconds = Number(process.argv[process.argv.indexOf("--seconds") + 1]) || 10;
const kMaxRendererShare = 0.01;
const siteArg = process.argv.indexOf("--site");
const SITE = siteArg > 0 ? path.resolve(process.argv[siteArg + 1]) : path.join(ROOT, "build-web/site");
const dir = path.join(SITE, "test-files", "redraw-bench");

fs.mkdirSync(dir, { recursive: true });
execFileSync("/usr/bin/python3", [path.join(ROOT, "tests/scenario/prefill_settings.py"), path.join(dir, "settings.db"),
                                  path.join(ROOT, "tests/scenario/redraw_screens.settings")]);
const server = await startServer(SITE);
const browser = await startBrowser();
const system = await browser.target().createCDPSession();
const processes = async () => (await system.send("SystemInfo.getProcessInfo")).processInfo;
const renderers = async () => (await processes()).filter((p) => p.type === "renderer").map((p) => p.id);
// CPU time in ms of every thread of the browser's processes (from /proc, to the nanosecond; DevTools' own figure
// counts in ticks of 10 ms), with its process's type, its name ("AudioOutputDevi": the audio rendering thread)
// and whether it is its process's first thread (a renderer's: the page's own). A thread that ends between two
// samples is not counted; a still page starts none.
const threadTimes = async () => {
  const times = new Map();
  for (const { id: pid, type } of await processes()) {
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { continue; } // a process that has ended
    for (const tid of tasks) {
      try {
        const name = fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
        const ns = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "utf8").split(" ")[0]);
        times.set(`${pid}/${tid}`, { pid, type, name, first: String(pid) === tid, ms: ns / 1e6 });
      } catch { /* a thread that has ended */ }
    }
  }
  return times;
};
// What the threads that pass test did between two samples, in ms.
const spent = (a, b, test) => {
  let total = 0;
  for (const [key, t] of b) if (test(t)) total += t.ms - (a.has(key) ? a.get(key).ms : 0);
  return total;
};
const isAudio = (t) => t.name.startsWith("AudioOutputDev");
try {
  // The bare page first, so that every renderer process made after it is the game's (its service worker too).
  const bare = await browser.newPage();
  await bare.goto("data:text/html,<title>bare</title>");
  const barePids = new Set(await renderers());
  await bare.mouse.click(8, 8);
  await bare.evaluate(async () => {
    const context = new AudioContext();
    const buffer = context.createBuffer(1, 12.8 * 44100, 44100);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i++) samples[i] = 0.2 * Math.sin(i * 2 * Math.PI * 330 / 44100);
    const source = context.createBufferSource(), gain = context.createGain(), master = context.createGain();
    source.buffer = buffer;
    source.loop = true;
    source.connect(gain).connect(master).connect(context.destination);
    source.start();
    await context.resume();
  });
  const page = await openPage(browser, { width: 540, height: 960 });
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.pentavoFrames = 0;
    window.requestAnimationFrame = (fn) => raf((t) => { window.pentavoFrames++; fn(t); });
    // The audio contexts the game makes, to see its sound output running.
    const Original = window.AudioContext;
    window.pentavoContexts = [];
    if (Original) {
      window.AudioContext = class extends Original {
        constructor(...args) { super(...args); window.pentavoContexts.push(this); }
      };
    }
  });
  await loadGame(page, server.url, `settings=test-files/redraw-bench/settings.db&seed=7&today=2024-06-01`);
  await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 120000, polling: 100 });
  await waitFor(page, () => window.pentavo.dump().scene === "HelloWorld", { timeout: 20000, polling: 100 });
  // A click where the menu has no button: the page's first gesture, which lets the game open its sound output,
  // so that the menu's music really plays (a browser allows sound only after one).
  await page.mouse.click(8, 8);
  await waitFor(page, () => window.pentavoContexts.some((c) => c.state === "running"), { timeout: 10000, polling: 100 });
  await new Promise((r) => setTimeout(r, 1500));
  const isGame = (t) => t.type === "renderer" && !barePids.has(t.pid);
  const isBare = (t) => barePids.has(t.pid);
  const isGpu = (t) => t.type === "GPU" || t.type === "gpu-process";
  // One alternation of the two sides; returns the renderer's share of a core with redraw on change.
  async function measure(label) {
    const side0 = () => ({ s: 0, renderer: 0, gpu: 0, frames: 0, frameSeconds: 0, pageThread: 0, audioThread: 0,
                           bare: 0 });
    const sides = { on: side0(), always: side0() };
    const order = [];
    for (let i = 0; order.length < 2 * seconds; i++) order.push(...(i % 2 === 0 ? ["on", "always"] : ["always", "on"]));
    for (const side of order) {
      await page.evaluate((always) => Module._pentavo_set_redraw_always(always ? 1 : 0), side === "always");
      // A moment for the switch to settle (the last drawn frame, the loop falling asleep).
      await new Promise((r) => setTimeout(r, 150));
      // The frames are read outside the CPU samples: a DevTools call costs the page's thread as much as a second
      // of its still menu.
      const fa = await page.evaluate(() => window.pentavoFrames), tfa = performance.now();
      const a = await threadTimes(), ta = performance.now();
      await new Promise((r) => setTimeout(r, 1000));
      const b = await threadTimes(), tb = performance.now();
      const fb = await page.evaluate(() => window.pentavoFrames), tfb = performance.now();
      const s = sides[side];
      s.s += (tb - ta) / 1000;
      s.frameSeconds += (tfb - tfa) / 1000;
      s.renderer += spent(a, b, isGame);
      s.gpu += spent(a, b, isGpu);
      s.bare += spent(a, b, isBare);
      s.pageThread += spent(a, b, (t) => isGame(t) && t.first);
      s.audioThread += spent(a, b, (t) => isGame(t) && isAudio(t));
      s.frames += fb - fa;
    }
    const per = (s, v) => (v / s.s).toFixed(2);
    for (const [name, s] of Object.entries(sides)) {
      console.log(`main menu, ${label}, ${name === "on" ? "redraw on change" : "every frame drawn"}: renderer ` +
                  `${per(s, s.renderer)} ms/s (page's thread ${per(s, s.pageThread)}, audio rendering thread ` +
                  `${per(s, s.audioThread)}), GPU process ${per(s, s.gpu)} ms/s, ` +
                  `${(s.frames / s.frameSeconds).toFixed(1)} animation frames per s (${s.s.toFixed(1)} s); the bare page ` +
                  `playing a loop ${per(s, s.bare)} ms/s`);
    }
    // ms per s over 1000: a share of one core.
    return { share: sides.on.renderer / sides.on.s / 1000, bare: sides.on.bare / sides.on.s / 1000,
             ratio: sides.on.renderer / Math.max(1e-9, sides.always.renderer) };
  }
  // As a player has it (the menu music playing), then with every track paused and the audio context suspended,
  // which leaves the game without the browser's audio rendering.
  const playing = await measure("music playing");
  await page.evaluate(() => Module._pentavo_set_sound_output(0));
  const silent = await measure("sound output stopped");
  const verdict = (share) => (share <= kMaxRendererShare ? "PASS" : "FAIL");
  console.log(`ratio: still menu renderer CPU with redraw on change ${(100 * playing.share).toFixed(2)}% of a core with ` +
              `the music playing (${playing.ratio.toFixed(3)} of drawing every frame; a bare page playing a loop ` +
              `${(100 * playing.bare).toFixed(2)}%) -> ${verdict(playing.share)}; ` +
              `${(100 * silent.share).toFixed(2)}% with the sound output stopped (${silent.ratio.toFixed(3)}) -> ` +
              `${verdict(silent.share)} (target <= ${(100 * kMaxRendererShare).toFixed(0)}% of a core)`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
