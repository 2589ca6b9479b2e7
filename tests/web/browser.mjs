// The browser tests' driver: starts the page's server and Debian's chromium (headless, WebGL on SwiftShader),
// and gives each test a page at a chosen screen size. Never downloads a browser: puppeteer-core only speaks the
// DevTools protocol to /usr/bin/chromium.
import { spawn } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const CHROMIUM = process.env.PENTAVO_CHROMIUM || "/usr/bin/chromium";

// serve.py on a free port; resolves to {url, stop}.
export function startServer(site) {
  return new Promise((resolve, reject) => {
    const server = spawn("/usr/bin/python3", [path.join(ROOT, "hosts/web/serve.py"), site, "--port", "0"],
                         { stdio: ["ignore", "pipe", "inherit"] });
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const match = text.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (match) resolve({ url: match[1], stop: () => server.kill() });
    });
    server.on("exit", (code) => reject(new Error("serve.py exited with " + code)));
  });
}

export async function startBrowser() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    protocolTimeout: 600000,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=user-gesture-required", "--disable-background-timer-throttling",
           "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"],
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

// Loads the game with a query and waits until it runs (the first frame) or fails.
// untilMain: return once the game's main has started (a headless script draws no first frame, and would otherwise
// be waited for to its end).
export async function loadGame(page, url, query = "", { timeout = 120000, untilMain = false } = {}) {
  await page.goto(url + "index.html" + (query ? "?" + query : ""), { waitUntil: "load" });
  await page.waitForFunction((main) => window.pentavo && (window.pentavo.firstFrameMs !== null ||
                                                         window.pentavo.phase === "failed" ||
                                                         (main && window.pentavo.phase === "running") ||
                                                         (window.pentavo.script !== null)),
                             { timeout, polling: 100 }, untilMain);
  const failed = await page.evaluate(() => window.pentavo.error);
  if (failed) throw new Error("the page failed: " + failed + "\n" + page.pentavoConsole.join("\n"));
}

// Waits for the script given as ?script= to end; its outcome {status, quit, message}.
export async function waitForScript(page, { timeout = 300000 } = {}) {
  await page.waitForFunction(() => window.pentavo.script !== null || window.pentavo.phase === "failed",
                             { timeout, polling: 200 });
  return page.evaluate(() => window.pentavo.script || { status: -1, message: window.pentavo.error });
}

export async function readGameFile(page, file) {
  return Buffer.from(await page.evaluate((f) => Array.from(window.pentavo.readFile(f)), file));
}
