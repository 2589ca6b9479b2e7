// The browser tests: the web build in Debian's chromium (headless, WebGL on SwiftShader) against the desktop host.
//
//   node tests/web/run.mjs [NAME_FILTER]      (after cmake/web/build-web.sh; ./test runs it)
//
// - Scenarios: chosen scripts of tests/scenario run on the desktop host (headless) and in the page (?script=,
//   headless=1: the same fixed frames, not drawn) with the same seed, date, window and prepared settings; their
//   dumps must be identical apart from the wall-clock launch figures. Kill-and-resume is a page reload in the
//   middle of the first run, once its dump says the moves are made and the page has stored the last commit.
// - Real input: the touches a script made (world units, reported by the page) are replayed in a fresh page as
//   DevTools touch events at screen coordinates, and must play the tutorial's first step and a normal drop.
// - Pixels: the menu captured by the desktop host and by the page differs by at most kMaxMeanChannelError.
// - WebGL errors: the drawn runs use glcheck=1 (glGetError after every frame) and must report none.
// - The page: audio resumes on the first touch, a hidden tab is the background, the browser's back button is the
//   back key and stays on the page, a resize (landscape) reaches the game.
// - A resize mid-game (landscape, a tenth less height): real touches placed through the dump's view still play both
//   tutorials and a normal drop, and the pause dialog opened afterwards is centred on the board.
// - Screenshots of menu, arcade and a puzzle level at 720x1280 and 1080x2340 go to build-web/screenshots.
// The asynchronous picture loader is the worker thread: the page is cross-origin isolated (serve.py's headers).
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ROOT, startServer, startBrowser, openPage, loadGame, waitForScript, readGameFile, waitFor } from "./browser.mjs";

// Measured 0.034 on the menu, SwiftShader against Mesa's llvmpipe (the same GLES2 calls, blending and filtering
// rounded a little differently); a shifted layout, a missing picture or a wrong colour gives several units.
const kMaxMeanChannelError = 0.5;
// The start-up test's download rate: the game and its tree (about 3 MB) then take a few seconds to arrive.
const kSlowBytesPerSecond = 0.75 * 1024 * 1024;
const SEED = "7";
const TODAY = "2024-06-01";
const WINDOW = "720x1280";

const SITE = path.join(ROOT, "build-web/site");
const HOST = path.join(ROOT, "build/hosts/desktop/pentavo");
const SCENARIOS = path.join(ROOT, "tests/scenario");
const SHOTS = path.join(ROOT, "build-web/screenshots");
const FILES = path.join(SITE, "test-files"); // scripts and prepared settings the page fetches

// A scenario: runs of one script each on the same saves; the dumps compared (each run also dumps at its end).
const CASES = [
  { name: "arcade_tutorial", runs: [{ script: "arcade_tutorial.txt" }] },
  { name: "arcade_game_over", prefill: "arcade_dead_board.settings", runs: [{ script: "arcade_game_over.txt" }] },
  { name: "arcade_kill_resume", prefill: "arcade_tutorial_done.settings",
    runs: [{ script: "arcade_kill_before.txt", args: ["--seed", "41"], killWhen: "killed_here.json" },
           { script: "arcade_kill_after.txt", args: ["--seed", "97"] }],
    dumps: ["before_kill.json", "after_restart.json"] },
  { name: "puzzle_hint_solve", prefill: "puzzle_screens.settings",
    runs: [{ script: "puzzle_screens.txt", args: ["--seed", "4"] }] },
  { name: "daily_gift",
    runs: [{ script: "shell_gift_install_day.txt", args: ["--today", "2024-06-01"] },
           { script: "shell_gift_second_day.txt", args: ["--today", "2024-06-02"] }] },
];

const results = [];
async function test(name, fn) {
  if (process.argv[2] && !name.includes(process.argv[2])) return;
  const started = Date.now();
  try {
    await fn();
    results.push([name, true]);
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push([name, false]);
    console.log(`FAIL ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)\n     ${String(e.stack || e).split("\n").join("\n     ")}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// The script with a dump of the end state added (before a closing quit).
function withFinalDump(text, file) {
  const lines = text.replace(/\s+$/, "").split("\n");
  const last = lines.length - 1;
  if (lines[last].trim() === "quit") lines.splice(last, 0, "dump " + file);
  else lines.push("dump " + file);
  return lines.join("\n") + "\n";
}

function prefillDb(settingsFile, db) {
  execFileSync("/usr/bin/python3", [path.join(SCENARIOS, "prefill_settings.py"), db, path.join(SCENARIOS, settingsFile)]);
}

// Options as the desktop host takes them; the page's query says the same without the dashes.
function runArgs(run) {
  const args = { seed: SEED, today: TODAY, window: WINDOW };
  const extra = run.args || [];
  for (let i = 0; i < extra.length; i += 2) args[extra[i].replace(/^--/, "")] = extra[i + 1];
  return args;
}

function finalDumpName(index) { return `final_${index}.json`; }

function prepareScripts(c, dir) {
  fs.mkdirSync(dir, { recursive: true });
  return c.runs.map((run, i) => {
    const file = path.join(dir, `${i}_${run.script}`);
    fs.writeFileSync(file, withFinalDump(fs.readFileSync(path.join(SCENARIOS, run.script), "utf8"), finalDumpName(i)));
    return file;
  });
}

function dumpNames(c) { return [...(c.dumps || []), ...c.runs.map((_, i) => finalDumpName(i))]; }

async function runDesktop(c) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `pentavo-web-${c.name}-`));
  fs.mkdirSync(path.join(work, "data"));
  if (c.prefill) prefillDb(c.prefill, path.join(work, "data/settings.db"));
  const scripts = prepareScripts(c, path.join(work, "scripts"));
  c.runs.forEach((run, i) => {
    const args = ["--headless", "--data-dir", path.join(work, "data"), "--script", scripts[i]];
    for (const [k, v] of Object.entries(runArgs(run))) args.push("--" + k, v);
    if (run.killWhen) {
      // The desktop's kill test waits for the file and kills the host; a finished first half is the same
      // state to start the second run from, since every move was committed before the file was written.
      const text = fs.readFileSync(scripts[i], "utf8");
      fs.writeFileSync(scripts[i], text.replace(/^wait 86400$/m, "quit"));
    }
    const out = spawnSync(HOST, args, { cwd: work, encoding: "utf8", timeout: 300000 });
    assert(out.status === 0, `desktop run ${i} of ${c.name}: status ${out.status}\n${out.stderr}`);
  });
  const dumps = {};
  for (const name of dumpNames(c)) {
    if (c.runs.some((r) => r.killWhen) && name === finalDumpName(0)) continue; // the killed run never ends
    dumps[name] = JSON.parse(fs.readFileSync(path.join(work, name), "utf8"));
  }
  fs.rmSync(work, { recursive: true, force: true });
  return dumps;
}

// Waits until the page's service worker controls it; else says what the registration holds and what the server
// last sent.
async function waitForWorker(page, server) {
  try {
    await waitFor(page, () => navigator.serviceWorker.controller !== null, { timeout: 60000, polling: 100 });
  } catch (e) {
    const seen = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      const state = (w) => w ? w.state : null;
      return r ? { installing: state(r.installing), waiting: state(r.waiting), active: state(r.active) } : null;
    });
    const asked = server.stderr.split("\n").filter((l) => /^served /.test(l)).slice(-5);
    throw new Error("the service worker never took the page: " + JSON.stringify(seen) + "; last served: " +
                    asked.join(" | ") + "; " + e);
  }
}

function query(params) {
  return Object.entries(params).map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v)).join("&");
}

async function runWeb(browser, server, c) {
  const dir = path.join(FILES, c.name);
  fs.rmSync(dir, { recursive: true, force: true });
  const scripts = prepareScripts(c, dir);
  c.runs.forEach((run, i) => {
    // A script command runs to its end before the page gets the browser's thread back, so a day-long wait would
    // hold the page (and the reload) for a minute of fast-forwarded frames: the killed run ends there instead and
    // the page idles, as a player who stopped moving; the reload is the kill.
    if (run.killWhen) fs.writeFileSync(scripts[i], fs.readFileSync(scripts[i], "utf8").replace(/^wait 86400$/m, ""));
  });
  const base = {};
  if (c.prefill) {
    prefillDb(c.prefill, path.join(dir, "settings.db"));
    base.settings = `test-files/${c.name}/settings.db`;
  } else {
    base.fresh = "1";
  }
  // A context of its own: its own IndexedDB, which the reload keeps.
  const context = await browser.createBrowserContext();
  const dumps = {};
  try {
    const page = await openPage(context, { width: 720, height: 1280 });
    for (const [i, run] of c.runs.entries()) {
      // The desktop's pictures (1.5 pixels per unit): a layout that sizes a node by its picture places it a
      // fraction of a unit apart on the small screens' pictures.
      const params = { ...(i === 0 ? base : {}), headless: "1", density: "full", ...runArgs(run),
                       script: `test-files/${c.name}/${path.basename(scripts[i])}` };
      await loadGame(page, server.url, query(params), { untilMain: !!run.killWhen });
      if (run.killWhen) {
        // Reload once the file is written and the page says IndexedDB holds the store's last commit: a scripted
        // game makes its moves within milliseconds, a player closing the tab takes longer than the one IndexedDB
        // write the page makes on its own after each commit. Nothing here asks the page to save.
        await waitFor(page, (f) => { try { window.pentavo.readFile("/" + f); return true; } catch (e) { return false; } },
                                   { timeout: 300000, polling: 50 }, run.killWhen);
        const lastSequence = await page.evaluate(() => window.pentavo.lastSequence());
        assert(lastSequence > 0, "the moves before the kill committed nothing");
        await waitFor(page, (n) => window.pentavo.savedSequence >= n, { timeout: 20000, polling: 20 }, lastSequence);
        for (const name of c.dumps || []) {
          try { dumps[name] = JSON.parse((await readGameFile(page, "/" + name)).toString("utf8")); } catch (e) { /* later run */ }
        }
        continue; // the next goto is the reload
      }
      const outcome = await waitForScript(page);
      assert(outcome.status === 0, `web run ${i} of ${c.name}: ${JSON.stringify(outcome)}\n${page.pentavoConsole.join("\n")}`);
      for (const name of dumpNames(c)) {
        if (dumps[name]) continue;
        try { dumps[name] = JSON.parse((await readGameFile(page, "/" + name)).toString("utf8")); } catch (e) { /* later run */ }
      }
    }
  } finally {
    await context.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return dumps;
}

// Wall-clock figures differ between any two runs.
function comparable(dump) {
  const copy = structuredClone(dump);
  delete copy.launch;
  return copy;
}

function firstDifference(a, b, where = "") {
  if (typeof a !== typeof b || Array.isArray(a) !== Array.isArray(b) || (a === null) !== (b === null)) {
    return `${where || "/"}: ${JSON.stringify(a)?.slice(0, 200)} against ${JSON.stringify(b)?.slice(0, 200)}`;
  }
  if (a && typeof a === "object") {
    const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
    for (const k of keys) {
      const d = firstDifference(a[k], b[k], `${where}/${k}`);
      if (d) return d;
    }
    return null;
  }
  return a === b ? null : `${where}: ${JSON.stringify(a)} against ${JSON.stringify(b)}`;
}

// World units (origin bottom-left) to CSS pixels of the page (origin top-left); the visible area fills the canvas.
function toScreen(dump, viewport, x, y) {
  const sx = viewport.width / dump.visibleSize.width;
  const sy = viewport.height / dump.visibleSize.height;
  return { x: x * sx, y: (dump.visibleSize.height - y) * sy };
}

// Replays a script's recorded touches as real touch events, frame-paced.
async function replayTouches(page, touches, viewport) {
  const dump = await page.evaluate(() => window.pentavo.dump());
  for (const t of touches) {
    const p = toScreen(dump, viewport, t.x, t.y);
    if (t.phase === 0) await page.touchscreen.touchStart(p.x, p.y);
    else if (t.phase === 1) await page.touchscreen.touchMove(p.x, p.y);
    else await page.touchscreen.touchEnd();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
}

// Replays touches through the running scene's view, as the dump gives it: where the scene's world lands on the
// canvas (frame pixels, top-left origin), which after a resize is not the whole canvas.
async function replayTouchesInView(page, touches) {
  const { dump, ratio } = await page.evaluate(() => ({ dump: window.pentavo.dump(), ratio: devicePixelRatio }));
  const v = dump.view;
  for (const t of touches) {
    const x = (v.left + t.x / v.width * v.pixelWidth) / ratio;
    const y = (v.top + (v.height - t.y) / v.height * v.pixelHeight) / ratio;
    if (t.phase === 0) await page.touchscreen.touchStart(x, y);
    else if (t.phase === 1) await page.touchscreen.touchMove(x, y);
    else await page.touchscreen.touchEnd();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
}

// Game time moves only while the game has something to do: a still screen sleeps (its time catches up when it
// wakes), so the wait also ends once the game has slept for as long.
async function waitGameSeconds(page, seconds) {
  const start = await page.evaluate(() => ({ time: window.pentavo.dump().time, wall: performance.now() }));
  await waitFor(page, (s, d) => window.pentavo.dump().time >= s.time + d ||
                                       (window.pentavo.asleep && performance.now() >= s.wall + 1000 * d),
                             { timeout: 60000, polling: 50 }, start, seconds);
}

const VIEWPORT = { width: 720, height: 1280 };
const TOUCH_START = { seed: "41", today: TODAY, window: WINDOW };

// Runs a script headless and returns the touches it made and its final dump; saves: the query for its start.
async function recordTouches(browser, server, prefill, script) {
  const dir = path.join(FILES, "touch");
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, "record.txt"), script + "dump recorded.json\n");
  if (prefill) prefillDb(prefill, path.join(dir, "settings.db"));
  const saves = prefill ? { settings: "test-files/touch/settings.db" } : { fresh: "1" };
  const context = await browser.createBrowserContext();
  try {
    const page = await openPage(context, VIEWPORT);
    await loadGame(page, server.url, query({ ...saves, ...TOUCH_START, headless: "1", script: "test-files/touch/record.txt" }));
    const outcome = await waitForScript(page);
    assert(outcome.status === 0, "recording: " + JSON.stringify(outcome));
    const recorded = JSON.parse((await readGameFile(page, "/recorded.json")).toString("utf8"));
    const touches = await page.evaluate(() => window.pentavo.touches);
    return { saves, recorded, touches };
  } finally {
    await context.close();
  }
}

// A touch-screen page on the same start as recordTouches', interactive, with the main menu up.
// Listens to what the game plays: every audio context the page makes gets an analyser in front of its output
// (the game connects to `destination`), and window.pentavoAudio.level() is the loudness heard right now. The
// browser's own warnings (an audio context started without a gesture) are collected in page.pentavoBrowserLog.
async function probeAudio(page) {
  await page.evaluateOnNewDocument(() => {
    const Original = window.AudioContext || window.webkitAudioContext;
    const probe = { contexts: [], analysers: [] };
    window.pentavoAudio = probe;
    probe.level = () => {
      let level = 0;
      for (const analyser of probe.analysers) {
        // A suspended context sends nothing out; its analyser keeps showing the last samples it saw.
        if (analyser.context.state !== "running") continue;
        const samples = new Float32Array(analyser.fftSize);
        analyser.getFloatTimeDomainData(samples);
        level = Math.max(level, Math.sqrt(samples.reduce((sum, x) => sum + x * x, 0) / samples.length));
      }
      return level;
    };
    if (!Original) return;
    const Probed = function (...args) {
      const context = new Original(...args);
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      analyser.connect(context.destination);
      Object.defineProperty(context, "destination", { value: analyser });
      probe.contexts.push(context);
      probe.analysers.push(analyser);
      return context;
    };
    Probed.prototype = Original.prototype;
    window.AudioContext = Probed;
    window.webkitAudioContext = Probed;
  });
  page.pentavoBrowserLog = [];
  const session = await page.target().createCDPSession();
  session.on("Log.entryAdded", (e) => page.pentavoBrowserLog.push(e.entry.level + ": " + e.entry.text));
  await session.send("Log.enable");
}

async function openTouchPage(context, server, saves) {
  const page = await openPage(context, { ...VIEWPORT, touch: true });
  await probeAudio(page);
  await loadGame(page, server.url, query({ ...saves, ...TOUCH_START, glcheck: "1" }));
  await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
  await waitGameSeconds(page, 0.5);
  return page;
}

async function main() {
  fs.mkdirSync(SHOTS, { recursive: true });
  const server = await startServer(SITE);
  // pentavo-lan.test: an address of this machine that is not a secure context (plain HTTP, not localhost).
  const browser = await startBrowser(["--host-resolver-rules=MAP pentavo-lan.test 127.0.0.1"]);
  try {
    for (const c of CASES) {
      await test(`scenario ${c.name}: desktop and web dumps identical`, async () => {
        const desktop = await runDesktop(c);
        const web = await runWeb(browser, server, c);
        for (const name of Object.keys(desktop)) {
          assert(web[name], `the page wrote no ${name}`);
          const d = firstDifference(comparable(desktop[name]), comparable(web[name]));
          assert(!d, `${name} differs at ${d}`);
        }
      });
    }

    // Real input: a scripted run records its touches; a fresh page with the same start gets them as touch events.
    for (const [label, prefill, script] of [
      ["the tutorial's first step", null, "wait 2.5\ntapnode btn_arcade\nwait 1\ndrop 1 3 2\nwait 2\n"],
      ["a normal drop", "arcade_tutorial_done.settings", "wait 2.5\ntapnode btn_arcade\nwait 1\ndrop 0 4 4\nwait 1\n"],
    ]) {
      await test(`touch events play ${label}`, async () => {
        const { saves, recorded, touches } = await recordTouches(browser, server, prefill, script);
        const context = await browser.createBrowserContext();
        try {
          const page = await openTouchPage(context, server, saves);
          // A browser lets a page make sound only from the player's gesture (this one is told so, like a phone's):
          // no audio context before the first touch, a running one made in its handler, and no warning.
          const audioBefore = await page.evaluate(() => window.pentavoAudio.contexts.length);
          await replayTouches(page, touches.slice(0, 2), VIEWPORT); // tapnode btn_arcade: down, up
          await waitFor(page, () => window.pentavo.dump().scene === "GamePlaySingle", { timeout: 20000, polling: 50 });
          const audioAfter = await page.evaluate(() => window.pentavoAudio.contexts.map((c) => c.state).join());
          assert(audioBefore === 0 && audioAfter === "running",
                 `audio contexts before the first touch ${audioBefore}, after it ${audioAfter}`);
          await waitGameSeconds(page, 1);
          // The arcade's music (decoded whole, looping in its source) is heard, and goes quiet in the background.
          const loudest = async () => {
            let level = 0;
            for (let i = 0; i < 10; ++i) {
              level = Math.max(level, await page.evaluate(() => window.pentavoAudio.level()));
              await new Promise((r) => setTimeout(r, 50));
            }
            return level;
          };
          const heard = await loudest();
          assert(heard > 0.01, `the music is not heard (loudness ${heard})`);
          const setHidden = (hidden) => page.evaluate((h) => {
            Object.defineProperty(document, "hidden", { value: h, configurable: true });
            document.dispatchEvent(new Event("visibilitychange"));
          }, hidden);
          await setHidden(true);
          await new Promise((r) => setTimeout(r, 300));
          const hidden = await loudest();
          await setHidden(false);
          await new Promise((r) => setTimeout(r, 300));
          const back = await loudest();
          assert(hidden < 1e-4 && back > 0.01, `loudness in the background ${hidden}, back in front ${back}`);
          const warnings = page.pentavoBrowserLog.filter((l) => /AudioContext/.test(l));
          assert(warnings.length === 0, "the browser warned: " + warnings.join("; "));
          const before = await page.evaluate(() => window.pentavo.dump());
          await replayTouches(page, touches.slice(2), VIEWPORT);
          await waitGameSeconds(page, 1);
          const after = await page.evaluate(() => window.pentavo.dump());
          const filled = (d) => d.board.map((row) => row.map((cell) => cell.filled));
          assert(JSON.stringify(filled(before)) !== JSON.stringify(filled(after)), "the drag placed nothing");
          const d = firstDifference(filled(recorded), filled(after));
          assert(!d, "the board after the touches differs from the scripted drop's at " + d);
          assert(after.score === recorded.score, `score ${after.score}, the scripted drop made ${recorded.score}`);
          if (!prefill) {
            assert(after.settings.arcade_tutorial_data === 1, "the tutorial did not move to its second step");
          }
          const errors = await page.evaluate(() => window.pentavo.glErrors);
          assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
          // A quiet console: no warning on a normal run, the sound's included.
          const consoleWarnings = page.pentavoConsole.filter((l) => /^warn(ing)?: /.test(l));
          assert(consoleWarnings.length === 0, "warnings on a normal run:\n" + consoleWarnings.join("\n"));
        } finally {
          await context.close();
        }
      });
    }

    await test("page: a hidden tab is the background, the back button is the back key, a resize lays out anew", async () => {
      const { saves, touches } = await recordTouches(browser, server, "arcade_tutorial_done.settings",
                                                     "wait 2.5\ntapnode btn_arcade\nwait 1\n");
      const context = await browser.createBrowserContext();
      try {
        const page = await openTouchPage(context, server, saves);
        await replayTouches(page, touches, VIEWPORT);
        await waitFor(page, () => window.pentavo.dump().scene === "GamePlaySingle", { timeout: 20000, polling: 50 });
        await waitGameSeconds(page, 0.5);

        const setHidden = (hidden) => page.evaluate((h) => {
          Object.defineProperty(document, "hidden", { value: h, configurable: true });
          document.dispatchEvent(new Event("visibilitychange"));
        }, hidden);
        await setHidden(true);
        assert((await page.evaluate(() => window.pentavo.dump().background)) === true, "hiding the tab is not the background");
        await setHidden(false);
        assert((await page.evaluate(() => window.pentavo.dump().background)) === false, "showing the tab is not the foreground");

        const address = page.url();
        await page.evaluate(() => history.back());
        await waitFor(page, () => window.pentavo.dump().dialogs.includes("eUIPause"), { timeout: 10000, polling: 50 });
        assert(page.url() === address, `the back button left the page for ${page.url()}`);

        await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
        await waitFor(page, () => window.pentavo.dump().visibleSize.width > window.pentavo.dump().visibleSize.height,
                                   { timeout: 10000, polling: 50 });
        const errors = await page.evaluate(() => window.pentavo.glErrors);
        assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
      } finally {
        await context.close();
      }
    });

    // Turning the phone mid-game: the running scene is shown whole and centred, and real touches placed through the
    // dump's view (where the scene lands on the canvas) still play it: both tutorials go on, a normal drop lands,
    // the pause dialog opened afterwards lines up with the board, and the next scene fills the new shape.
    for (const [label, prefill, script, turn, check] of [
      ["the arcade tutorial, turned to landscape", null, "wait 2.5\ntapnode btn_arcade\nwait 1\ndrop 1 3 2\nwait 2\n",
       { width: 1280, height: 720 },
       (recorded, after) => after.settings.arcade_tutorial_data === 1 && after.view.left === 0 &&
                          after.view.pixelWidth === 1280 || `tutorial step ${after.settings.arcade_tutorial_data}, view ${JSON.stringify(after.view)}`],
      ["the puzzle tutorial, turned to landscape", null, "wait 2.5\ntapnode btn_puzzle\nwait 1\nplace 0 2 2\nwait 0.5\n",
       { width: 1280, height: 720 },
       (recorded, after) => after.puzzle.gamePlay.tutorialIndex === 1 && after.pieces[0].placed ||
                          `tutorial index ${after.puzzle.gamePlay.tutorialIndex}, piece placed ${after.pieces[0].placed}`],
      ["a normal drop, the height a tenth less", "arcade_tutorial_done.settings",
       "wait 2.5\ntapnode btn_arcade\nwait 1\ndrop 0 4 4\nwait 1\n", { width: 720, height: 1152 },
       (recorded, after) => after.score > 0 && after.score === recorded.score ||
                            `score ${after.score}, the scripted drop made ${recorded.score}`],
    ]) {
      await test(`resize: touch events play ${label}`, async () => {
        const { saves, recorded, touches } = await recordTouches(browser, server, prefill, script);
        const context = await browser.createBrowserContext();
        try {
          const page = await openTouchPage(context, server, saves);
          await replayTouches(page, touches.slice(0, 2), VIEWPORT); // the menu's button
          await waitFor(page, () => ["GamePlaySingle", "GamePlay"].includes(window.pentavo.dump().scene),
                                     { timeout: 20000, polling: 50 });
          await waitGameSeconds(page, 1);
          await page.setViewport({ ...turn, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
          await waitFor(page, (w) => window.pentavo.dump().visibleSize.width !== 720 ||
                                            window.pentavo.dump().visibleSize.height !== 1280, { timeout: 10000, polling: 50 });
          await waitGameSeconds(page, 0.2);
          const turned = await page.evaluate(() => window.pentavo.dump());
          const view = turned.view;
          // Whole and centred: the scene's 720x1280 at the largest scale that fits, equal bars on both sides.
          const scale = Math.min(turn.width / 720, turn.height / 1280);
          assert(view.width === 720 && view.height === 1280 && Math.abs(view.pixelWidth - 720 * scale) <= 1 &&
                 Math.abs(view.pixelHeight - 1280 * scale) <= 1 &&
                 Math.abs(2 * view.left + view.pixelWidth - turn.width) <= 1 &&
                 Math.abs(2 * view.top + view.pixelHeight - turn.height) <= 1, "the scene's view: " + JSON.stringify(view));
          // For people to look at (the desktop's render test checks the bars and the scene's columns pixel by pixel).
          await page.screenshot({ path: path.join(SHOTS, `resize_${label.replace(/\W+/g, "_")}.png`) });
          await replayTouchesInView(page, touches.slice(2));
          await waitGameSeconds(page, script.includes("drop 1") ? 2 : 1);
          const after = await page.evaluate(() => window.pentavo.dump());
          const verdict = check(recorded, after);
          assert(verdict === true, "after the touches: " + verdict);
          if (prefill) {
            const filled = (d) => d.board.map((row) => row.map((cell) => cell.filled));
            const d = firstDifference(filled(recorded), filled(after));
            assert(!d, "the board after the touches differs from the scripted drop's at " + d);
            await page.evaluate(() => history.back()); // the back key: the pause dialog
            await waitFor(page, () => window.pentavo.dump().dialogs.includes("eUIPause"), { timeout: 10000, polling: 50 });
            await waitGameSeconds(page, 0.5); // its slide in
            const paused = await page.evaluate(() => window.pentavo.dump());
            assert(paused.ui.centres.eUIPause.x === 360 && paused.ui.centres.eUIPause.y === 640,
                   "the pause dialog is centred at " + JSON.stringify(paused.ui.centres.eUIPause));
          }
          const errors = await page.evaluate(() => window.pentavo.glErrors);
          assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
        } finally {
          await context.close();
        }
      });
    }

    // Back on the main menu leaves the page where the phone leaves the app: the game's exit request makes the page
    // go back in the browser's history (elsewhere back stays the game's: the test above).
    for (const [label, press] of [["the back button", (page) => page.evaluate(() => history.back())],
                                  ["the Escape key", (page) => page.keyboard.press("Escape")]]) {
      await test(`page: ${label} on the main menu goes back in the browser's history`, async () => {
        const context = await browser.createBrowserContext();
        try {
          const page = await openPage(context, VIEWPORT);
          const before = server.url + "res-manifest.json";
          await page.goto(before);
          await loadGame(page, server.url, query({ fresh: "1", ...TOUCH_START }));
          await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
          await waitFor(page, () => window.pentavo.dump().scene === "HelloWorld", { timeout: 20000, polling: 50 });
          await waitGameSeconds(page, 0.6);
          await press(page);
          // Going back to the page's own entry first is a navigation within the page: wait for the one that leaves.
          for (let waited = 0; page.url() !== before && waited < 15000; waited += 100) await new Promise((r) => setTimeout(r, 100));
          assert(page.url() === before, `back on the main menu went to ${page.url()}`);
          // The game's info line about it reached the console as info, not as a warning.
          const lines = page.pentavoConsole.filter((l) => l.includes("exit requested"));
          assert(lines.length > 0 && lines.every((l) => l.startsWith("info: [info] ")), "the exit's log lines: " + lines.join("; "));
        } finally {
          await context.close();
        }
      });
    }

    // A still screen sleeps: no animation frames while the game is quiet; a touch wakes it, and its time catches up
    // with the time it slept through. With its music playing, the page's thread is left alone as well: the loop
    // plays on in Web Audio, and nothing wakes the page to feed it (streaming it woke 15 times a second).
    await test("page: a still menu takes no animation frames; input wakes it and its time catches up", async () => {
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, { ...VIEWPORT, touch: true });
        await probeAudio(page);
        // Counts the game's animation frames (the browser's callbacks of its main loop) and the page's timer
        // callbacks.
        await page.evaluateOnNewDocument(() => {
          const raf = window.requestAnimationFrame.bind(window);
          window.pentavoFrames = 0;
          window.requestAnimationFrame = (fn) => raf((t) => { window.pentavoFrames++; fn(t); });
          window.pentavoTimers = 0;
          for (const name of ["setTimeout", "setInterval"]) {
            const original = window[name].bind(window);
            window[name] = (fn, ...rest) =>
              original(typeof fn === "function" ? (...a) => { window.pentavoTimers++; return fn(...a); } : fn, ...rest);
          }
        });
        await loadGame(page, server.url, query({ fresh: "1", ...TOUCH_START }));
        await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        await waitFor(page, () => window.pentavo.asleep, { timeout: 20000, polling: 50 });
        const asleep = await page.evaluate(() => ({ frames: window.pentavoFrames, time: window.pentavo.dump().time, wall: performance.now() }));
        await new Promise((r) => setTimeout(r, 2000));
        const still = await page.evaluate(() => ({ frames: window.pentavoFrames, asleep: window.pentavo.asleep, time: window.pentavo.dump().time }));
        assert(still.asleep && still.frames === asleep.frames,
               `${still.frames - asleep.frames} animation frames in 2 s of a still menu`);
        assert(still.time === asleep.time, "game time moved while asleep");
        // A touch on an empty part of the menu: it wakes, runs the ticks it slept through, and falls asleep again.
        await page.touchscreen.touchStart(30, 640);
        await page.touchscreen.touchEnd();
        await waitFor(page, (n) => window.pentavoFrames > n, { timeout: 5000, polling: 20 }, asleep.frames);
        const woken = await page.evaluate(() => ({ time: window.pentavo.dump().time, wall: performance.now() }));
        const slept = (woken.wall - asleep.wall) / 1000, caught = woken.time - asleep.time;
        assert(Math.abs(caught - slept) < 0.3, `${slept.toFixed(2)} s slept, the game's time moved ${caught.toFixed(2)} s`);
        await waitFor(page, () => window.pentavo.asleep, { timeout: 20000, polling: 50 });
        // That touch let the page sound: the menu's music plays (its file comes after the pictures).
        await waitFor(page, () => window.pentavoAudio.level() > 0.01, { timeout: 20000, polling: 50 });
        await waitFor(page, () => window.pentavo.asleep, { timeout: 20000, polling: 50 });
        const quiet = await page.evaluate(() => ({ frames: window.pentavoFrames, timers: window.pentavoTimers }));
        await new Promise((r) => setTimeout(r, 3000));
        const playing = await page.evaluate(() => ({ frames: window.pentavoFrames, timers: window.pentavoTimers,
                                                     level: window.pentavoAudio.level() }));
        assert(playing.frames === quiet.frames && playing.level > 0.01,
               `${playing.frames - quiet.frames} animation frames in 3 s with the music playing (loudness ` +
               `${playing.level})`);
        assert(playing.timers - quiet.timers <= 9,
               `${playing.timers - quiet.timers} timer callbacks in 3 s of a still menu with its music playing`);
        const errors = await page.evaluate(() => window.pentavo.glErrors);
        assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
      } finally {
        await context.close();
      }
    });

    // Offline: after one visit the service worker keeps the whole build; with the network off and the server gone
    // the page starts, a real touch plays an arcade move, and the move is still there after another reload.
    await test("offline: after one visit the game starts, plays an arcade move and keeps it with no server", async () => {
      const { saves, recorded, touches } = await recordTouches(browser, server, "arcade_tutorial_done.settings",
                                                               "wait 2.5\ntapnode btn_arcade\nwait 1\ndrop 0 4 4\nwait 1\n");
      const own = await startServer(SITE, { env: { PENTAVO_SERVE_COUNT: "1" } });
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, { ...VIEWPORT, touch: true });
        await loadGame(page, own.url, query({ ...saves, ...TOUCH_START }));
        await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        // The first visit starts at once; the worker keeps the build once the menu is up, from what the start
        // downloaded: neither the wasm nor a file of the tree comes from the server twice (the small scripts do:
        // every worker thread of the game loads them too).
        await waitForWorker(page, own);
        const bodies = own.stderr.split("\n").map((l) => /^served 200 (\S+) /.exec(l)).filter(Boolean).map((m) => m[1])
                                 .filter((p) => p === "/pentavo.wasm" || p.startsWith("/res/") || p.startsWith("/res-small/"));
        const twice = bodies.filter((p, i) => bodies.indexOf(p) !== i);
        const lines = own.stderr.split("\n").filter((l) => l.startsWith("served "));
        assert(bodies.length > 200, `only ${bodies.length} files of the build counted (${lines.length} lines: ` +
               `${lines.filter((l) => l.startsWith("served 304")).length} of them 304; ` +
               JSON.stringify(await page.evaluate(() => ({ arrived: window.pentavo.arrived.length, files: window.pentavo.treeFiles, failed: window.pentavo.failedFiles }))) + ")");
        assert(twice.length === 0, "downloaded twice on the first visit: " + twice.join(", "));
        await page.evaluate(() => window.pentavo.stored());
        // Installable: the browser finds nothing missing, and the manifest asks for portrait and standalone.
        const cdp = await page.createCDPSession();
        // (A test's browser context is a private profile, where nothing installs: that one says nothing of the page.)
        const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
        const missing = installabilityErrors.filter((e) => e.errorId !== "in-incognito");
        assert(missing.length === 0, "not installable: " + JSON.stringify(missing));
        const { data } = await cdp.send("Page.getAppManifest");
        const manifest = JSON.parse(data);
        assert(manifest.display === "standalone" && manifest.orientation === "portrait" &&
               manifest.icons.some((i) => i.sizes === "512x512"), "manifest: " + data);
        await own.stop();
        await page.setOfflineMode(true);
        const start = query({ ...TOUCH_START, glcheck: "1" }); // no saves in the address: they come from IndexedDB
        await page.goto(own.url + "index.html?" + start, { waitUntil: "load" });
        await waitFor(page, () => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                                   { timeout: 60000, polling: 50 });
        const offline = await page.evaluate(() => ({ error: window.pentavo.error, build: window.pentavo.build,
                                                      isolated: crossOriginIsolated, failed: window.pentavo.failedFiles }));
        assert(!offline.error && offline.isolated && offline.build && offline.failed.length === 0,
               "offline start: " + JSON.stringify(offline));
        await waitGameSeconds(page, 0.5);
        await replayTouches(page, touches.slice(0, 2), VIEWPORT); // tapnode btn_arcade: down, up
        await waitFor(page, () => window.pentavo.dump().scene === "GamePlaySingle", { timeout: 20000, polling: 50 });
        await waitGameSeconds(page, 1);
        await replayTouches(page, touches.slice(2), VIEWPORT);
        await waitGameSeconds(page, 1);
        const after = await page.evaluate(() => window.pentavo.dump());
        const filled = (d) => d.board.map((row) => row.map((cell) => cell.filled));
        assert(!firstDifference(filled(recorded), filled(after)) && after.score === recorded.score && after.score > 0,
               `offline, the touches made score ${after.score} (the scripted drop ${recorded.score})`);
        await waitFor(page, (n) => window.pentavo.savedSequence >= n, { timeout: 20000, polling: 50 },
                                   await page.evaluate(() => window.pentavo.lastSequence()));
        await page.goto(own.url + "index.html?" + start, { waitUntil: "load" });
        await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        const resumed = await page.evaluate(() => window.pentavo.dump().settings);
        const board = (settings) => Object.fromEntries(Object.entries(settings).filter(([k]) => /^(map|move)_/.test(k)));
        assert(Object.keys(board(after.settings)).length > 0, "the move saved no board");
        const d = firstDifference(board(after.settings), board(resumed));
        assert(!d, "the board saved offline is not what the next start reads: " + d);
        const errors = await page.evaluate(() => window.pentavo.glErrors);
        assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
      } finally {
        await context.close();
        await own.stop();
      }
    });

    // A rebuilt site replaces the kept one whole on the next visit: a copy of the site is rebuilt (a changed page
    // script, the worker stamped anew) under a running server; the next visit runs the new build, and no file of
    // the old one is kept.
    await test("offline: a rebuilt site is picked up whole on the next visit", async () => {
      const copy = fs.mkdtempSync(path.join(os.tmpdir(), "pentavo-site-"));
      fs.cpSync(SITE, copy, { recursive: true, filter: (src) => !src.startsWith(FILES) });
      const own = await startServer(copy);
      const context = await browser.createBrowserContext();
      const buildOf = () => /const BUILD = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(copy, "sw.js"), "utf8"))[1];
      try {
        const page = await openPage(context, VIEWPORT);
        await loadGame(page, own.url, query({ fresh: "1", ...TOUCH_START }));
        await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        await waitForWorker(page, own);
        const oldBuild = buildOf();
        fs.appendFileSync(path.join(copy, "pentavo-page.js"), "\n// rebuilt\n");
        execFileSync("/usr/bin/python3", [path.join(ROOT, "hosts/web/stamp_site.py"), path.join(ROOT, "hosts/web/page/sw.js"), copy]);
        const newBuild = buildOf();
        assert(newBuild !== oldBuild, "the stamp did not change with the page script");
        await page.goto(own.url + "index.html?" + query(TOUCH_START), { waitUntil: "load" });
        await waitFor(page, () => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                                   { timeout: 60000, polling: 50 });
        const state = await page.evaluate(async () => ({
          error: window.pentavo.error, build: window.pentavo.build, caches: await caches.keys(),
          script: await (await fetch("pentavo-page.js")).text() }));
        assert(!state.error, "the rebuilt site failed: " + state.error);
        assert(state.build === newBuild, `the page runs build ${state.build}, the site is ${newBuild} (was ${oldBuild})`);
        assert(state.script.endsWith("// rebuilt\n"), "the page script served is not the rebuilt one");
        assert(JSON.stringify(state.caches) === JSON.stringify(["pentavo-" + newBuild]), "kept builds: " + state.caches.join(", "));
      } finally {
        await context.close();
        await own.stop();
        fs.rmSync(copy, { recursive: true, force: true });
      }
    });

    // Any static host: from a server that sends no special header the first load keeps the build and starts again
    // through the service worker, which adds the isolation headers.
    await test("static host: a server with no special headers runs the game after its first load", async () => {
      const plain = await startServer(SITE, { plain: true });
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, VIEWPORT);
        await page.goto(plain.url + "index.html?" + query({ fresh: "1", ...TOUCH_START }), { waitUntil: "load" });
        await waitFor(page, () => window.pentavo && (window.pentavo.menuMs !== null || window.pentavo.phase === "failed"),
                                   { timeout: 120000, polling: 100 });
        const state = await page.evaluate(() => ({ error: window.pentavo.error, isolated: crossOriginIsolated,
                                                   build: window.pentavo.build, scene: window.pentavo.dump().scene }));
        assert(!state.error && state.isolated && state.build && state.scene === "HelloWorld", JSON.stringify(state));
        // A forced reload goes past the service worker (no headers again): the page goes once more through it.
        const cdp = await page.createCDPSession();
        await Promise.all([page.waitForNavigation({ waitUntil: "load" }), cdp.send("Page.reload", { ignoreCache: true })]);
        await waitFor(page, () => window.pentavo && (window.pentavo.menuMs !== null || window.pentavo.phase === "failed"),
                                   { timeout: 120000, polling: 100 });
        const again = await page.evaluate(() => ({ error: window.pentavo.error, isolated: crossOriginIsolated }));
        assert(!again.error && again.isolated, "after a forced reload: " + JSON.stringify(again));
      } finally {
        await context.close();
        await plain.stop();
      }
    });

    // Each reason the page cannot run gets its own message: not a secure address (plain HTTP from another machine),
    // a browser that lacks what the game needs, and a server without the headers where the service worker cannot
    // add them.
    await test("page: each reason it cannot run gets its own message", async () => {
      const plain = await startServer(SITE, { plain: true });
      const port = new URL(plain.url).port;
      const cases = [
        { kind: "insecure", url: `http://pentavo-lan.test:${port}/index.html`, words: /secure address.*--lan/s },
        { kind: "browser", url: server.url + "index.html", words: /lacks WebAssembly/,
          before: () => { delete window.WebAssembly; } },
        { kind: "headers", url: plain.url + "index.html", words: /without the headers.*could not be registered/s,
          before: () => { navigator.serviceWorker.register = () => Promise.reject(new Error("refused")); } },
      ];
      const messages = new Set();
      try {
        for (const c of cases) {
          const context = await browser.createBrowserContext();
          try {
            const page = await openPage(context, VIEWPORT);
            if (c.before) await page.evaluateOnNewDocument(c.before);
            await page.goto(c.url, { waitUntil: "load" });
            await waitFor(page, () => window.pentavo && window.pentavo.phase === "failed", { timeout: 20000, polling: 50 });
            const state = await page.evaluate(() => ({ kind: window.pentavo.errorKind, error: window.pentavo.error,
                                                       shown: document.getElementById("boot-text").textContent }));
            assert(state.kind === c.kind && c.words.test(state.error) && state.shown === state.error,
                   `${c.kind}: ${JSON.stringify(state)}`);
            messages.add(state.error);
          } finally {
            await context.close();
          }
        }
        assert(messages.size === cases.length, "two reasons share a message");
      } finally {
        await plain.stop();
      }
    });

    // A phone on the same network: ./play --web --lan serves HTTPS with a certificate made on the spot, says where to
    // go and what the warning will look like; the game runs over it (here over 127.0.0.1 only).
    await test("lan: HTTPS with a certificate made here, the addresses and the warning printed, the game runs", async () => {
      const lanDir = fs.mkdtempSync(path.join(os.tmpdir(), "pentavo-lan-"));
      const lan = await startServer(SITE, { args: ["--lan", "--lan-dir", lanDir] });
      const trusting = await startBrowser(["--ignore-certificate-errors"]);
      try {
        const out = lan.output();
        assert(lan.url.startsWith("https://127.0.0.1:"), "address: " + lan.url);
        assert(/not private/.test(out) && /Proceed/.test(out) && /fingerprint/.test(out), "the warning is not described:\n" + out);
        const phones = out.split("\n").filter((l) => l.includes("on a phone")).length;
        const addresses = execFileSync("hostname", ["-I"], { encoding: "utf8" }).split(/\s+/).filter((a) => a && !a.includes(":"));
        assert(phones === addresses.length, `${phones} phone addresses printed for ${addresses.length} on this machine`);
        const mode = fs.statSync(path.join(lanDir, "key.pem")).mode & 0o777;
        assert(mode === 0o600, "the key file's mode is " + mode.toString(8));
        const page = await openPage(trusting, VIEWPORT);
        await loadGame(page, lan.url, query({ fresh: "1", ...TOUCH_START }));
        await waitFor(page, () => window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        assert(await page.evaluate(() => crossOriginIsolated && isSecureContext), "not an isolated secure page over HTTPS");
      } finally {
        await trusting.close();
        await lan.stop();
        fs.rmSync(lanDir, { recursive: true, force: true });
        }
      });

    // One game per browser: a second tab shows that the game is open in another and loads nothing; Play here moves
    // the game, the first tab stops (its loop and its saves) and says so, and the second finds the first's saves.
    await test("tabs: a second tab says the game is open in another; Play here moves it with its saves", async () => {
      const dir = path.join(FILES, "tabs");
      fs.mkdirSync(dir, { recursive: true });
      // The first tab's own save (the sound switched off), then it plays on as a player's game.
      fs.writeFileSync(path.join(dir, "first.txt"), "wait 2.5\ntapnode btn_sound\nwait 0.5\n");
      const context = await browser.createBrowserContext();
      try {
        const first = await openPage(context, VIEWPORT);
        await loadGame(first, server.url, query({ fresh: "1", ...TOUCH_START, script: "test-files/tabs/first.txt" }));
        const outcome = await waitForScript(first);
        assert(outcome.status === 0, "the first tab's script: " + JSON.stringify(outcome));
        await waitFor(first, () => window.pentavo.savedSequence >= window.pentavo.lastSequence() &&
                                          window.pentavo.dump().settings.key_sound === 0, { timeout: 20000, polling: 50 })
          .catch(async (e) => {
            const seen = await first.evaluate(() => ({ saved: window.pentavo.savedSequence,
                                                       last: window.pentavo.lastSequence(),
                                                       sound: window.pentavo.dump().settings.key_sound }));
            throw new Error("the first tab's sound switch never reached IndexedDB: " + JSON.stringify(seen) + "; " + e);
          });

        const second = await openPage(context, VIEWPORT);
        await second.goto(server.url + "index.html?" + query(TOUCH_START), { waitUntil: "load" });
        await waitFor(second, () => window.pentavoTabs && window.pentavoTabs.state === "elsewhere",
                                     { timeout: 20000, polling: 50 });
        const shown = await second.evaluate(() => ({
          text: document.getElementById("pentavo-tabs").innerText,
          button: document.getElementById("pentavo-tabs-play").textContent,
          game: typeof window.Module,
        }));
        assert(/open in another tab/.test(shown.text), "the second tab says: " + shown.text);
        assert(shown.button === "Play here", "the second tab's button says: " + shown.button);
        assert(shown.game === "undefined", "the second tab loaded the game while the first plays");
        await second.screenshot({ path: path.join(SHOTS, "tab-elsewhere-720x1280.png") });
        await first.bringToFront();
        await waitGameSeconds(first, 0.3); // the first plays on meanwhile
        const before = await first.evaluate(() => window.pentavo.dump());

        await second.bringToFront();
        await second.click("#pentavo-tabs-play");
        await waitFor(first, () => window.pentavoTabs.state === "moved", { timeout: 20000, polling: 50 });
        await waitFor(second, () => window.pentavo && window.pentavo.menuMs !== null, { timeout: 60000, polling: 50 });
        const frames = await first.evaluate(() => window.pentavo.dump().frames);
        await new Promise((r) => setTimeout(r, 500));
        assert((await first.evaluate(() => window.pentavo.dump().frames)) === frames, "the first tab's game still runs");
        const moved = await first.evaluate(() => document.getElementById("pentavo-tabs").innerText);
        assert(/moved to another tab/.test(moved), "the first tab says: " + moved);
        await first.screenshot({ path: path.join(SHOTS, "tab-moved-720x1280.png") });

        const after = await second.evaluate(() => window.pentavo.dump());
        const expected = { ...before.settings, start_ct: before.settings.start_ct + 1 };
        const keys = [...new Set([...Object.keys(expected), ...Object.keys(after.settings)])];
        const changed = keys.filter((k) => expected[k] !== after.settings[k]);
        assert(changed.length === 0, "the second tab's saves differ from the first's at " +
               changed.map((k) => `${k} ${expected[k]} -> ${after.settings[k]}`).join(", "));
        const errors = await second.evaluate(() => window.pentavo.glErrors);
        assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
      } finally {
        await context.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    await test("saves: what an earlier page kept in IDBFS is read once and kept in the page's own store", async () => {
      const dir = path.join(FILES, "migrate");
      fs.mkdirSync(dir, { recursive: true });
      prefillDb("arcade_tutorial_done.settings", path.join(dir, "settings.db"));
      fs.writeFileSync(path.join(dir, "read.txt"), "wait 0.5\ndump migrated.json\n");
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, VIEWPORT);
        // The earlier page's storage as Emscripten's IDBFS laid it out: database "/data", version 21, store
        // FILE_DATA keyed by path, with the folder and the file.
        await page.goto(server.url + "res-manifest.json");
        const db = [...fs.readFileSync(path.join(dir, "settings.db"))];
        await page.evaluate((bytes) => new Promise((resolve, reject) => {
          const request = indexedDB.open("/data", 21);
          request.onupgradeneeded = () => {
            const store = request.result.createObjectStore("FILE_DATA");
            store.createIndex("timestamp", "timestamp", { unique: false });
          };
          request.onsuccess = () => {
            const transaction = request.result.transaction("FILE_DATA", "readwrite");
            const store = transaction.objectStore("FILE_DATA");
            const now = new Date();
            store.put({ timestamp: now, mode: 0o40777 }, "/data");
            store.put({ timestamp: now, mode: 0o100644, contents: new Uint8Array(bytes) }, "/data/settings.db");
            transaction.oncomplete = () => { request.result.close(); resolve(); };
            transaction.onerror = () => reject(transaction.error);
          };
          request.onerror = () => reject(request.error);
        }), db);
        const run = { ...TOUCH_START, headless: "1", script: "test-files/migrate/read.txt" };
        for (const round of ["read from IDBFS", "read from the page's store"]) {
          await loadGame(page, server.url, query(run));
          const outcome = await waitForScript(page);
          assert(outcome.status === 0, `${round}: ${JSON.stringify(outcome)}`);
          const dump = JSON.parse((await readGameFile(page, "/migrated.json")).toString("utf8"));
          assert(dump.settings.arcade_tutorial === 1 && dump.settings.arcade_tutorial_data === 3,
                 `${round}: the tutorial's progress is lost: ${JSON.stringify(dump.settings)}`);
          if (round === "read from IDBFS") {
            await waitFor(page, () => window.pentavo.savesStored > 0, { timeout: 20000, polling: 50 });
            // The old database could go now; the page's own store must be what the next visit reads.
            await page.evaluate(() => new Promise((resolve) => { const r = indexedDB.deleteDatabase("/data"); r.onsuccess = r.onerror = r.onblocked = resolve; }));
          }
        }
      } finally {
        await context.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    // Start-up streams the tree in: with the downloads slowed to a few seconds, main starts before the tree is in,
    // the picture loader's progress (the loading screen's) never runs ahead of the files that have arrived and is
    // part-way while they still arrive, and the menu comes only once every file but the music loops is in.
    await test("start-up: the game starts while the tree arrives, and the loader follows the downloads", async () => {
      const context = await browser.createBrowserContext();
      try {
        const page = await openPage(context, VIEWPORT);
        const cdp = await page.createCDPSession();
        await cdp.send("Network.enable");
        await cdp.send("Network.emulateNetworkConditions",
                       { offline: false, latency: 0, downloadThroughput: kSlowBytesPerSecond, uploadThroughput: -1 });
        // How the server sent the compiled game: the build's Brotli copy, to a browser that takes Brotli.
        const codings = new Map();
        cdp.on("Network.responseReceived", (e) => {
          const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
          codings.set(new URL(e.response.url).pathname, headers["content-encoding"] || "identity");
        });
        await page.goto(server.url + "index.html?" + query({ fresh: "1", seed: SEED, today: TODAY, glcheck: "1" }),
                        { waitUntil: "domcontentloaded" });
        // The game's page script comes once the tab holds the game (pentavo-tabs.js).
        await waitFor(page, () => window.pentavo, { timeout: 20000, polling: 20 });
        const samples = [];
        for (let s = null; !s || (s.menuMs === null && !s.error);) {
          s = await page.evaluate(() => {
            const p = window.pentavo;
            const dump = p.phase === "running" && p.firstFrameMs !== null ? p.dump() : null;
            return { loading: dump && dump.loading || null, arrived: p.arrived.slice(), menuMs: p.menuMs, error: p.error };
          });
          samples.push(s);
          await new Promise((r) => setTimeout(r, 40));
        }
        await waitFor(page, () => window.pentavo.treeMs !== null, { timeout: 30000, polling: 50 });
        const state = await page.evaluate(() => ({ mainMs: window.pentavo.mainMs, treeMs: window.pentavo.treeMs,
                                                   arrived: window.pentavo.arrived,
                                                   menuMs: window.pentavo.menuMs, treeFiles: window.pentavo.treeFiles,
                                                   order: window.pentavo.loaderOrder, glErrors: window.pentavo.glErrors,
                                                   log: window.pentavo.log }));
        assert(!samples.at(-1).error, "the page failed: " + samples.at(-1).error);
        assert(state.order.length === 154, `the loader's order has ${state.order.length} pictures`);
        assert(state.mainMs < state.treeMs, `main started at ${state.mainMs} ms, after the tree was in (${state.treeMs} ms)`);
        // The menu came once every file but the music loops was in (the sample that saw the menu saw them all).
        const atMenu = new Set(samples.at(-1).arrived);
        const missing = state.arrived.filter((rel) => !atMenu.has(rel) && !rel.startsWith("res/audio/music_"));
        assert(missing.length === 0, `the menu came before ${missing.join(", ")} had arrived`);
        let partWay = 0;
        for (const s of samples.filter((s) => s.loading)) {
          const arrived = new Set(s.arrived);
          const ahead = state.order.slice(0, s.loading.loaded).find((rel) => !arrived.has(rel));
          assert(!ahead, `the loader delivered ${s.loading.loaded} pictures, ${ahead} among them, before it arrived`);
          if (s.loading.loaded > 0 && s.loading.loaded < s.loading.requested && s.arrived.length < state.treeFiles) partWay++;
        }
        console.log(`     main ${state.mainMs.toFixed(0)} ms, tree in ${state.treeMs.toFixed(0)} ms, menu ${state.menuMs.toFixed(0)} ms; ${samples.filter((s) => s.loading).length} samples in the loading scene, ${partWay} of them part-way while files arrived`);
        assert(partWay >= 2, `only ${partWay} samples saw the loader part-way while files were still arriving`);
        const early = state.log.filter((l) => /before it has arrived|cannot load picture|not found|could not be fetched/.test(l));
        assert(early.length === 0, "files missed: " + early.join("; "));
        assert(state.glErrors.length === 0, "WebGL errors: " + state.glErrors.join(", "));
        // The music loops come after every picture (neither main nor the loading screen waits for them).
        const arrivedAt = (rel) => state.arrived.indexOf(rel);
        const music = state.arrived.filter((rel) => rel.startsWith("res/audio/music_"));
        const lastPicture = Math.max(...state.order.map(arrivedAt));
        assert(music.length === 3 && music.every((rel) => arrivedAt(rel) > lastPicture),
               `the music arrived at ${music.map(arrivedAt).join(", ")}, the last picture at ${lastPicture}`);
        for (const file of ["/pentavo.wasm", "/pentavo.js", "/res-manifest.json"])
          assert(codings.get(file) === "br", `${file} came as ${codings.get(file)}, not as the build's Brotli copy`);
      } finally {
        await context.close();
      }
    });

    // A file that does not come: the page says so in one line and the game goes on as the desktop's does with the
    // file missing from its tree (its own line naming it, no picture or no sound), to the menu.
    for (const [label, rel] of [["a picture of the loader's list", "res/res/velora/home/arcade.png"],
                                ["a sound the launch reads", "res/audio/effect_win.ogg"]]) {
      await test(`start-up: ${label} that cannot be fetched`, async () => {
        const context = await browser.createBrowserContext();
        try {
          const page = await openPage(context, VIEWPORT);
          await page.setRequestInterception(true);
          page.on("request", (request) => {
            if (decodeURI(new URL(request.url()).pathname).endsWith("/" + rel)) {
              request.respond({ status: 404, headers: { "Cross-Origin-Resource-Policy": "same-origin" }, body: "" });
            } else {
              request.continue();
            }
          });
          await loadGame(page, server.url, query({ fresh: "1", seed: SEED, today: TODAY, glcheck: "1" }));
          await waitFor(page, () => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                                     { timeout: 60000, polling: 50 });
          const state = await page.evaluate(() => ({ error: window.pentavo.error, failed: window.pentavo.failedFiles,
                                                     log: window.pentavo.log, scene: window.pentavo.dump().scene }));
          assert(!state.error, "the page failed: " + state.error);
          assert(JSON.stringify(state.failed) === JSON.stringify([rel]), "given up: " + JSON.stringify(state.failed));
          const name = rel.split("/").pop();
          const pageLines = state.log.filter((l) => l.includes("could not be fetched"));
          assert(pageLines.length === 1 && pageLines[0].includes(rel), "the page's lines: " + pageLines.join("; "));
          const gameLines = state.log.filter((l) => l.includes(name) && !l.includes("could not be fetched"));
          assert(gameLines.length >= 1 && gameLines.every((l) => !l.includes("before it has arrived")),
                 "the game's lines about it: " + gameLines.join("; "));
          assert(state.scene === "HelloWorld", "the game is at " + state.scene);
        } finally {
          await context.close();
        }
      });
    }

    // A download that stops moving is given up after stall-ms and tried again; one that never comes is given up
    // after three tries, in one line, and the game goes on to the menu.
    for (const [label, hangs, fetched] of [["stalls once", 1, true], ["never moves", Infinity, false]]) {
      await test(`start-up: a picture whose download ${label}`, async () => {
        const rel = "res/res/velora/home/arcade.png";
        const context = await browser.createBrowserContext();
        try {
          const page = await openPage(context, VIEWPORT);
          await page.setRequestInterception(true);
          let hung = 0;
          page.on("request", (request) => {
            if (decodeURI(new URL(request.url()).pathname).endsWith("/" + rel) && hung < hangs) hung++;
            else request.continue();
          });
          await loadGame(page, server.url, query({ fresh: "1", seed: SEED, today: TODAY, "stall-ms": "1500" }));
          await waitFor(page, () => window.pentavo.menuMs !== null || window.pentavo.phase === "failed",
                                     { timeout: 60000, polling: 50 });
          const state = await page.evaluate(() => ({ error: window.pentavo.error, failed: window.pentavo.failedFiles,
                                                     log: window.pentavo.log, scene: window.pentavo.dump().scene }));
          assert(!state.error, "the page failed: " + state.error);
          const retries = page.pentavoConsole.filter((l) => l.includes(rel) && l.includes("trying again"));
          const given = state.log.filter((l) => l.includes("could not be fetched"));
          if (fetched) {
            assert(hung === 1 && retries.length === 1, `hung ${hung} times, tried again ${retries.length} times`);
            assert(given.length === 0 && state.failed.length === 0, "given up: " + given.join("; "));
          } else {
            assert(hung === 3 && retries.length === 2, `hung ${hung} times, tried again ${retries.length} times`);
            assert(given.length === 1 && given[0].includes(rel) && given[0].includes("nothing arrived"),
                   "the page's lines: " + given.join("; "));
          }
          assert(state.scene === "HelloWorld", "the game is at " + state.scene);
        } finally {
          await context.close();
        }
      });
    }

    // The menu drawn by the desktop host and by the page, on each tree of pictures the page can take: the full one
    // (the desktop's own) and the small screens' one (which the desktop host reads too, laid over its tree).
    await test(`menu pixels: desktop and page within a mean channel error of ${kMaxMeanChannelError}`, async () => {
      const work = fs.mkdtempSync(path.join(os.tmpdir(), "pentavo-web-pixels-"));
      const script = "wait 2.8\nscreenshot menu.png\n";
      fs.writeFileSync(path.join(work, "menu.txt"), script);
      const dir = path.join(FILES, "pixels");
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, "menu.txt"), script);
      const small = path.join(work, "small-tree");
      fs.cpSync(path.join(ROOT, "build/res"), small, { recursive: true });
      fs.cpSync(path.join(ROOT, "build/res-small"), small, { recursive: true });
      try {
        for (const [density, assets] of [["full", null], ["small", small]]) {
          const data = path.join(work, "data-" + density);
          const out = spawnSync(HOST, ["--headless", "--data-dir", data, "--seed", SEED, "--today", TODAY, "--window", WINDOW,
                                       ...(assets ? ["--assets", assets] : []), "--script", path.join(work, "menu.txt")],
                                { cwd: work, encoding: "utf8" });
          assert(out.status === 0, `desktop (${density}): ` + out.stderr);
          const desktopShot = path.join(SHOTS, `compare_desktop_menu_720x1280_${density}.png`);
          const webShot = path.join(SHOTS, `compare_web_menu_720x1280_${density}.png`);
          fs.copyFileSync(path.join(work, "menu.png"), desktopShot);
          const context = await browser.createBrowserContext();
          try {
            const page = await openPage(context, { width: 720, height: 1280 });
            await loadGame(page, server.url, query({ fresh: "1", seed: SEED, today: TODAY, window: WINDOW, glcheck: "1",
                                                     density, script: "test-files/pixels/menu.txt" }));
            const outcome = await waitForScript(page);
            assert(outcome.status === 0, JSON.stringify(outcome));
            assert((await page.evaluate(() => window.pentavo.density)) === density, "the page took another tree");
            fs.writeFileSync(webShot, await readGameFile(page, "/menu.png"));
            const error = Number(execFileSync("/usr/bin/python3", [path.join(ROOT, "tests/web/compare_png.py"),
                                                                   desktopShot, webShot], { encoding: "utf8" }));
            console.log(`     ${density} pictures: mean per-channel error ${error} (threshold ${kMaxMeanChannelError})`);
            assert(error <= kMaxMeanChannelError, `${density} pictures: mean per-channel error ${error} > ${kMaxMeanChannelError}`);
            const errors = await page.evaluate(() => window.pentavo.glErrors);
            assert(errors.length === 0, "WebGL errors: " + errors.join(", "));
          } finally {
            await context.close();
          }
        }
      } finally {
        fs.rmSync(work, { recursive: true, force: true });
        fs.rmSync(dir, { recursive: true, force: true });
      }
    });

    // The screens at both sizes (the page's own captures and the browser's view), kept for people to look at; the
    // scripted frames are not drawn (headless=1), the captures and the frames after the script are.
    for (const [size, viewport] of [["720x1280", { width: 720, height: 1280, ratio: 1 }],
                                    ["1080x2340", { width: 360, height: 780, ratio: 3 }]]) {
      await test(`screens at ${size}: menu, arcade, puzzle level`, async () => {
        const dir = path.join(FILES, "screens");
        fs.mkdirSync(dir, { recursive: true });
        const shots = {
          menu: "wait 2.8\nscreenshot /shots/menu.png\n",
          arcade: fs.readFileSync(path.join(SCENARIOS, "arcade_screens.txt"), "utf8").replace(/screenshot (\S+)/g, "screenshot /shots/$1"),
          puzzle: "wait 2.5\ntapnode btn_puzzle\nwait 1\ntapnode pack_1/btn_pack\nwait 1\ntapnode level_19/btn_level\nwait 1\n" +
                  "tapnode btn_tip\nwait 1.5\ntapnode btn_play\nwait 3.5\ntapnode btn_ok\nwait 0.5\ntapnode btn_tip\nwait 0.5\n" +
                  "screenshot /shots/puzzle.png\n",
        };
        const prefills = { arcade: null, menu: null, puzzle: "puzzle_screens.settings" };
        for (const [name, text] of Object.entries(shots)) {
          fs.writeFileSync(path.join(dir, name + ".txt"), text);
          const saves = prefills[name] ? (prefillDb(prefills[name], path.join(dir, name + ".db")), { settings: `test-files/screens/${name}.db` })
                                       : { fresh: "1" };
          const context = await browser.createBrowserContext();
          try {
            const page = await openPage(context, viewport);
            await loadGame(page, server.url, query({ ...saves, seed: name === "arcade" ? "5" : "4", today: TODAY, glcheck: "1", headless: "1",
                                                     script: `test-files/screens/${name}.txt` }));
            const outcome = await waitForScript(page);
            assert(outcome.status === 0, `${name}: ${JSON.stringify(outcome)}`);
            const files = await page.evaluate(() => Module.FS.readdir("/shots"));
            for (const f of files.filter((f) => f.endsWith(".png"))) {
              const png = await readGameFile(page, "/shots/" + f);
              const out = path.join(SHOTS, `web_${size}_${f}`);
              fs.writeFileSync(out, png);
              const width = png.readUInt32BE(16), height = png.readUInt32BE(20);
              assert(`${width}x${height}` === size, `${f} is ${width}x${height}`);
            }
            await page.screenshot({ path: path.join(SHOTS, `page_${size}_${name}.png`) });
            const errors = await page.evaluate(() => window.pentavo.glErrors);
            assert(errors.length === 0, `${name}: WebGL errors: ${errors.join(", ")}`);
          } finally {
            await context.close();
          }
        }
        fs.rmSync(dir, { recursive: true, force: true });
      });
    }
  } finally {
    await browser.close();
    server.stop();
  }
  const failed = results.filter(([, ok]) => !ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
