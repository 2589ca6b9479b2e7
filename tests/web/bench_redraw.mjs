// The redraw benchmark's web side: what a still main menu costs the browser, the page sleeping through it (redraw on
// change: no animation frames while the game is quiet) against drawing every frame, in the same page.
//
//   node tests/web/bench_redraw.mjs [--seconds 10] [--site DIR]
//   (after cmake/web/build-web.sh; bench/redraw/run_redraw_bench.py --web; --site: another build's site folder)
//
// Debian's chromium, headless, WebGL on SwiftShader. One page on the main menu; one-second segments switch the game
// between the two sides in the order on, always, always, on, on, ... (Module._pentavo_set_redraw_always), each side
// getting --seconds of them. Per second of each side: the CPU time of the renderer process (the page's thread, its
// workers, the game) and of the GPU process (SwiftShader draws there), from DevTools' SystemInfo.getProcessInfo,
// and the animation frames the page ran. Target: the renderer at most 1% of a core with redraw on change. Measured
// twice: as a player has it, after a first click has let the page sound and the menu's music plays (the renderer
// process then includes the browser's own audio rendering thread), and with every track paused and the audio
// context suspended (Module._pentavo_set_sound_output), which leaves the game's own cost.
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
try {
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
  const system = await browser.target().createCDPSession();
  // CPU time by process: a process of the type that ends between two samples (the service worker's, say) would
  // make a plain sum go backwards, so only what each process did between the two samples counts.
  const cpu = async () => {
    const { processInfo } = await system.send("SystemInfo.getProcessInfo");
    return new Map(processInfo.map((p) => [p.id, { type: p.type, time: p.cpuTime }]));
  };
  const spent = (a, b, types) => {
    let total = 0;
    for (const [id, p] of b) if (types.includes(p.type)) total += p.time - (a.has(id) ? a.get(id).time : 0);
    return total;
  };
  // One alternation of the two sides; returns the renderer's share of a core with redraw on change.
  async function measure(label) {
    const sides = { on: { s: 0, renderer: 0, gpu: 0, frames: 0 }, always: { s: 0, renderer: 0, gpu: 0, frames: 0 } };
    const order = [];
    for (let i = 0; order.length < 2 * seconds; i++) order.push(...(i % 2 === 0 ? ["on", "always"] : ["always", "on"]));
    for (const side of order) {
      await page.evaluate((always) => Module._pentavo_set_redraw_always(always ? 1 : 0), side === "always");
      // A moment for the switch to settle (the last drawn frame, the loop falling asleep).
      await new Promise((r) => setTimeout(r, 150));
      const a = await cpu(), fa = await page.evaluate(() => window.pentavoFrames), ta = performance.now();
      await new Promise((r) => setTimeout(r, 1000));
      const b = await cpu(), fb = await page.evaluate(() => window.pentavoFrames), tb = performance.now();
      const s = sides[side];
      s.s += (tb - ta) / 1000;
      s.renderer += spent(a, b, ["renderer"]);
      s.gpu += spent(a, b, ["GPU", "gpu-process"]);
      s.frames += fb - fa;
    }
    const per = (s, v) => (1000 * v / s.s).toFixed(2);
    for (const [name, s] of Object.entries(sides)) {
      console.log(`main menu, ${label}, ${name === "on" ? "redraw on change" : "every frame drawn"}: renderer ` +
                  `${per(s, s.renderer)} ms/s, GPU process ${per(s, s.gpu)} ms/s, ` +
                  `${(s.frames / s.s).toFixed(1)} animation frames per s (${s.s.toFixed(1)} s)`);
    }
    return { share: sides.on.renderer / sides.on.s, ratio: sides.on.renderer / Math.max(1e-9, sides.always.renderer) };
  }
  // As a player has it (the menu music playing), then with every track paused: the page's thread feeds Web Audio
  // (the streams' refills), which the benchmark cannot tell apart from the game's own work.
  const playing = await measure("music playing");
  await page.evaluate(() => Module._pentavo_set_sound_output(0));
  const silent = await measure("sound output stopped");
  const verdict = (share) => (share <= kMaxRendererShare ? "PASS" : "FAIL");
  console.log(`ratio: still menu renderer CPU with redraw on change ${(100 * playing.share).toFixed(2)}% of a core with ` +
              `the music playing (${playing.ratio.toFixed(3)} of drawing every frame) -> ${verdict(playing.share)}; ` +
              `${(100 * silent.share).toFixed(2)}% with the sound output stopped (${silent.ratio.toFixed(3)}) -> ` +
              `${verdict(silent.share)} (target <= ${(100 * kMaxRendererShare).toFixed(0)}% of a core)`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
