// The browser tests' driver: starts the page's server and Debian's chromium (headless, WebGL on SwiftShader),
// and gives each test a page at a chosen screen size. Never downloads a browser: puppeteer-core only speaks the
// DevTools protocol to /usr/bin/chromium.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const CHROMIUM = process.env.PENTAVO_CHROMIUM || "/usr/bin/chromium";

// serve.py on a free port (args: more of its options, e.g. --lan); resolves to {url, output, stop} once it has
// printed its address. plain: Python's own static server instead, which sends no special header.
export function startServer(site, { args = [], plain = false, env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const argv = plain ? ["-m", "http.server", "--bind", "127.0.0.1", "--directory", site, "0"]
                       : [path.join(ROOT, "hosts/web/serve.py"), site, "--port", "0", ...args];
    const server = spawn("/usr/bin/python3", argv, { stdio: ["ignore", "pipe", "pipe"],
                                                   env: { ...process.env, PYTHONUNBUFFERED: "1", ...env } });
    let text = "";
    let resolved = false;
    const stopped = new Promise((r) => server.on("exit", r));
    const handle = { output: () => text, stderr: "", stop: () => { server.kill(); return stopped; } };
    const look = () => {
      const match = plain ? text.match(/Serving HTTP on 127\.0\.0\.1 port (\d+)/)
                          : text.match(/(https?:\/\/127\.0\.0\.1:\d+\/)/);
      if (match && !resolved) {
        resolved = true;
        // After one more moment: serve.py prints the rest of what it has to say right after its address.
        setTimeout(() => resolve(Object.assign(handle, { url: plain ? `http://127.0.0.1:${match[1]}/` : match[1] })), 100);
      }
    };
    server.stdout.on("data", (chunk) => { text += chunk; look(); });
    server.stderr.on("data", (chunk) => {
      handle.stderr += chunk;
      if (plain) { text += chunk; look(); } else if (!env.PENTAVO_SERVE_COUNT) process.stderr.write(chunk);
    });
    server.on("exit", (code) => { if (!resolved) reject(new Error("the server exited with " + code + "\n" + text)); });
  });
}

// extraArgs: more of chromium's switches (a test that needs a browser of its own).
export async function startBrowser(extraArgs = []) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    protocolTimeout: 600000,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=user-gesture-required", "--disable-background-timer-throttling",
           "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows", ...extraArgs],
  });
}

// A page of the given CSS size and pixel ratio, with the console and page errors collected.
export async function openPage(browser, { width = 720, height = 1280, ratio = 1, touch = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch });
  page.pentavoConsole = [];
  page.on("console", (msg) => page.pentavoConsole.push(msg.type() + ": " + msg.text()));
  page.on("pageerror", (err) => page.pentavoConsole.push("pageerror: " + err.message));
  return page;
}

// Polls fn(...args) in the page from here until it returns something true; resolves to that value. Puppeteer's own
// waitForFunction polls inside the page and was seen to miss a condition that had long come true (a page that
// sleeps through a still screen, once its start was throttled): polling from outside sees what evaluate sees.
// A navigation under way, or fn throwing (the page's script not there yet), counts as "not yet".
export async function waitFor(page, fn, { timeout = 30000, polling = 50 } = {}, ...args) {
  const end = Date.now() + timeout;
  let last = "";
  for (;;) {
    try {
      const value = await page.evaluate(fn, ...args);
      if (value) return value;
      last = "";
    } catch (e) {
      if (page.isClosed()) throw e;
      last = String(e && e.message || e).split("\n")[0];
    }
    if (Date.now() >= end) {
      const error = new Error(`waiting ${timeout} ms for ${String(fn).replace(/\s+/g, " ").slice(0, 160)}` +
                              (last ? ` (it last threw: ${last})` : ""));
      error.name = "TimeoutError";
      throw error;
    }
    await new Promise((r) => setTimeout(r, polling));
  }
}

// Loads the game with a query and waits until it runs (the first frame) or fails.
// untilMain: return once the game's main has started (a headless script draws no first frame, and would otherwise
// be waited for to its end).
export async function loadGame(page, url, query = "", { timeout = 120000, untilMain = false } = {}) {
  await page.goto(url + "index.html" + (query ? "?" + query : ""), { waitUntil: "load" });
  await waitFor(page, (main) => window.pentavo && (window.pentavo.firstFrameMs !== null ||
                                                         window.pentavo.phase === "failed" ||
                                                         (main && window.pentavo.phase === "running") ||
                                                         (window.pentavo.script !== null)),
                             { timeout, polling: 100 }, untilMain);
  const failed = await page.evaluate(() => window.pentavo.error);
  if (failed) throw new Error("the page failed: " + failed + "\n" + page.pentavoConsole.join("\n"));
}

// Waits for the script given as ?script= to end; its outcome {status, quit, message}.
export async function waitForScript(page, { timeout = 300000 } = {}) {
  await waitFor(page, () => window.pentavo.script !== null || window.pentavo.phase === "failed",
                             { timeout, polling: 200 });
  return page.evaluate(() => window.pentavo.script || { status: -1, message: window.pentavo.error });
}

export async function readGameFile(page, file) {
  return Buffer.from(await page.evaluate((f) => Array.from(window.pentavo.readFile(f)), file));
}
