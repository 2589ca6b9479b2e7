// The page around the game: fetches the asset tree into the game's file system (with the progress it really
// makes), mounts the saves on IndexedDB, turns the address's query into the game's command line, and connects what
// only the page sees: the tab's visibility, the browser's back button, and the first touch that may start audio.
//
// Query: the desktop host's options without the dashes, e.g. ?seed=7&today=2026-03-01&script=tests/scenario/x.txt
// (a script is fetched relative to the page), plus glcheck=1 (report every WebGL error after each frame) and
// fresh=1 (start with an empty save), settings=URL (start from that settings.db: tests). Browser tests read
// window.pentavo: the reports below and the game's files.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const boot = document.getElementById("boot");
  const bootText = document.getElementById("boot-text");
  const bootFill = document.getElementById("boot-fill");
  const canvas = document.getElementById("canvas");

  // What the browser tests (and a curious player's console) can read.
  const state = window.pentavo = {
    phase: "loading",      // loading -> running, or failed
    error: null,
    script: null,          // the script's outcome: {status, quit, message}
    glErrors: [],          // with glcheck=1: every WebGL error, with the frame it followed
    firstFrameMs: null,    // performance.now() at the first drawn frame
    menuMs: null,          // performance.now() when the main menu first showed (the start-up figure)
    mainMs: null,          // performance.now() when the game's main started
    treeMs: null,          // ... when the asset tree had arrived
    runtimeMs: null,       // ... when the compiled game and its worker threads were ready
    touches: [],           // a script's touches: {id, phase (0 down, 1 move, 2 up), x, y} in world units
    fetchedBytes: 0,
    totalBytes: 0,
    savesFlushed: 0,       // completed flushes of the data directory to IndexedDB
    flushing: false,
    log: [],
    readFile: (path) => Module.FS.readFile(path),
    readText: (path) => Module.FS.readFile(path, { encoding: "utf8" }),
    flushed: () => flushIdle(),
    dump: () => JSON.parse(Module.UTF8ToString(Module._pentavo_dump())),
  };

  function fail(text) {
    state.phase = "failed";
    state.error = text;
    boot.classList.remove("gone");
    bootText.textContent = text;
    console.error("pentavo: " + text);
  }

  // --- Saves: /data on IndexedDB; one flush at a time, and one more if something changed meanwhile ---------------
  let flushAgain = false;
  let idleWaiters = [];
  function flushSaves() {
    if (state.flushing) { flushAgain = true; return; }
    state.flushing = true;
    Module.FS.syncfs(false, (err) => {
      state.flushing = false;
      if (err) console.error("pentavo: saving to IndexedDB failed", err);
      else state.savesFlushed++;
      if (flushAgain) { flushAgain = false; flushSaves(); return; }
      const waiters = idleWaiters; idleWaiters = [];
      waiters.forEach((w) => w());
    });
  }
  function flushIdle() {
    return new Promise((resolve) => { if (!state.flushing) resolve(); else idleWaiters.push(resolve); });
  }

  // --- The command line --------------------------------------------------------------------------------------
  const pageOnly = new Set(["glcheck", "fresh", "settings"]);
  function commandLine(scriptPath) {
    const args = [];
    for (const [key, value] of params) {
      if (pageOnly.has(key)) continue;
      if (key === "script") { args.push("--script", scriptPath); continue; }
      if (value === "" || value === "1" && ["headless", "relive-offer"].includes(key)) args.push("--" + key);
      else args.push("--" + key, value);
    }
    if (!params.has("window")) args.push("--window", Math.round(innerWidth) + "x" + Math.round(innerHeight));
    if (params.get("glcheck") === "1") args.push("--gl-check");
    return args;
  }

  // --- Fetching the asset tree: starts at once, beside the game's download and compilation ----------------------
  const fetchedFiles = [];
  async function fetchTree() {
    const manifest = await (await fetch("res-manifest.json", { cache: "no-cache" })).json();
    state.totalBytes = manifest.bytes;
    let next = 0;
    async function worker() {
      while (next < manifest.files.length) {
        const [rel] = manifest.files[next++];
        const response = await fetch("res/" + rel);
        if (!response.ok) throw new Error("res/" + rel + ": HTTP " + response.status);
        const bytes = new Uint8Array(await response.arrayBuffer());
        fetchedFiles.push(["/res/" + rel, bytes]);
        state.fetchedBytes += bytes.length;
        bootFill.style.width = (100 * state.fetchedBytes / Math.max(1, state.totalBytes)).toFixed(1) + "%";
      }
    }
    await Promise.all(Array.from({ length: 6 }, worker));
    state.treeMs = performance.now();
  }

  function writeTree() {
    const FS = Module.FS;
    const made = new Set();
    for (const [path, bytes] of fetchedFiles) {
      const parts = path.split("/").filter(Boolean);
      let dir = "";
      for (const part of parts.slice(0, -1)) {
        dir += "/" + part;
        if (!made.has(dir)) { try { FS.mkdir(dir); } catch (e) { /* exists */ } made.add(dir); }
      }
      FS.writeFile(path, bytes);
    }
    fetchedFiles.length = 0;
  }

  async function fetchBytes(url) {
    const response = await fetch(url, { cache: "no-cache" });
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function fetchScript() {
    const url = params.get("script");
    if (!url) return null;
    const bytes = await fetchBytes(url);
    Module.FS.mkdir("/scripts");
    const name = "/scripts/" + url.substring(url.lastIndexOf("/") + 1);
    Module.FS.writeFile(name, bytes);
    return name;
  }

  // The saves from IndexedDB; fresh=1 empties them, settings=URL (tests) replaces settings.db with that file.
  async function mountSaves() {
    const FS = Module.FS;
    FS.mkdir("/data");
    FS.mount(Module.IDBFS, {}, "/data");
    await new Promise((resolve) => FS.syncfs(true, (err) => {
      if (err) console.error("pentavo: reading the saves from IndexedDB failed", err);
      resolve();
    }));
    if (params.get("fresh") === "1" || params.has("settings")) {
      for (const name of FS.readdir("/data")) if (name !== "." && name !== "..") FS.unlink("/data/" + name);
    }
    if (params.has("settings")) FS.writeFile("/data/settings.db", await fetchBytes(params.get("settings")));
  }

  // --- What only the page sees -------------------------------------------------------------------------------
  function connectPage() {
    document.addEventListener("visibilitychange", () => {
      Module._pentavo_page_hidden(document.hidden ? 1 : 0);
      if (document.hidden) flushSaves();
    });
    // The browser's back button is the phone's back key: the page keeps one entry of its own on top, so going
    // back stays on the page and the game decides (a dialog closes, the menu asks to leave).
    history.pushState({ pentavo: true }, "");
    addEventListener("popstate", () => {
      history.pushState({ pentavo: true }, "");
      Module._pentavo_browser_back();
    });
    // Audio may only start from a gesture: the first touch, click or key resumes SDL's audio context.
    const unlock = () => {
      const context = Module.SDL2 && Module.SDL2.audioContext;
      if (context && context.state === "suspended") context.resume();
      if (!context || context.state !== "suspended") {
        ["pointerdown", "touchend", "keydown"].forEach((e) => removeEventListener(e, unlock, true));
      }
    };
    ["pointerdown", "touchend", "keydown"].forEach((e) => addEventListener(e, unlock, true));
    canvas.focus();
  }

  // --- The game's module ---------------------------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    print: (text) => { state.log.push(text); console.log(text); },
    printErr: (text) => { state.log.push(text); console.warn(text); },
    pentavoReport: (kind, text) => {
      if (kind === "frame") {
        state.firstFrameMs = performance.now();
        boot.classList.add("gone");
      } else if (kind === "menu") {
        state.menuMs = performance.now();
      } else if (kind === "touch") {
        const [id, phase, x, y] = text.split(" ").map(Number);
        state.touches.push({ id, phase, x, y });
      } else if (kind === "script") {
        state.script = JSON.parse(text);
      } else if (kind === "glerror") {
        state.glErrors.push(text);
        console.error("pentavo: " + text);
      } else if (kind === "error") {
        fail(text);
      }
    },
    pentavoFlushSaves: flushSaves,
    onAbort: (what) => fail("the game stopped: " + what),
    onRuntimeInitialized: () => {
      state.runtimeMs = performance.now();
      (async () => {
        await Promise.all([treeFetched, mountSaves()]);
        writeTree();
        const script = await fetchScript();
        bootText.textContent = "Starting";
        state.phase = "running";
        connectPage();
        state.mainMs = performance.now();
        Module.callMain(commandLine(script));
      })().catch((e) => fail(String(e && e.message || e)));
    },
  };

  if (!window.crossOriginIsolated) {
    // The game's loader and sound decoder are threads, which a browser allows only to an isolated page.
    fail("This page must be served with the headers Cross-Origin-Opener-Policy: same-origin and " +
         "Cross-Origin-Embedder-Policy: require-corp (./play --web does).");
    return;
  }
  const treeFetched = fetchTree();
  treeFetched.catch((e) => fail(String(e && e.message || e)));
  const script = document.createElement("script");
  script.src = "pentavo.js";
  script.onerror = () => fail("pentavo.js could not be loaded");
  document.body.appendChild(script);
})();
