// The page around the game: fetches the asset tree into the game's file system (with the progress it really
// makes), reads the saves from IndexedDB (and stores every saved file the game hands over), turns the address's query into the game's command line, and connects what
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
    savesStored: 0,        // IndexedDB transactions of saved files completed
    savedSequence: 0,      // the newest settings.db commit (the store's sequence) that IndexedDB holds
    log: [],
    readFile: (path) => Module.FS.readFile(path),
    readText: (path) => Module.FS.readFile(path, { encoding: "utf8" }),
    stored: () => storedIdle(),
    // The store's last commit handed to its writer: once savedSequence reaches it, a reload loses nothing.
    lastSequence: () => Module._pentavo_saves_sequence(),
    dump: () => JSON.parse(Module.UTF8ToString(Module._pentavo_dump())),
  };

  function fail(text) {
    state.phase = "failed";
    state.error = text;
    boot.classList.remove("gone");
    bootText.textContent = text;
    console.error("pentavo: " + text);
  }

  // --- Saves: every file of /data as one IndexedDB record, written whole as the game hands it over ------------
  // The game hands a file over only in a consistent state (settings.db right after a durable commit), so a record
  // is always a whole file; one transaction at a time, and what changed meanwhile goes with the next one.
  const SAVES_DB = "pentavo-saves";
  const SAVES_STORE = "files";
  let savesDb = null;
  const pendingFiles = new Map(); // name -> {bytes (null: delete), sequence}
  let storing = false;
  let idleWaiters = [];

  function openSaves() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(SAVES_DB, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(SAVES_STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function savesRequest(mode, work) {
    return new Promise((resolve, reject) => {
      const transaction = savesDb.transaction(SAVES_STORE, mode, { durability: "strict" });
      const result = work(transaction.objectStore(SAVES_STORE));
      transaction.oncomplete = () => resolve(result && result.result);
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
  }

  function storeFile(name, bytes, sequence) {
    pendingFiles.set(name, { bytes, sequence });
    if (!storing) storeNext();
  }

  function storeNext() {
    if (!savesDb || pendingFiles.size === 0) {
      storing = false;
      const waiters = idleWaiters; idleWaiters = [];
      waiters.forEach((w) => w());
      return;
    }
    storing = true;
    const batch = new Map(pendingFiles);
    pendingFiles.clear();
    savesRequest("readwrite", (store) => {
      for (const [name, file] of batch) {
        if (file.bytes) store.put(file.bytes, name);
        else store.delete(name);
      }
    }).then(() => {
      for (const file of batch.values()) state.savedSequence = Math.max(state.savedSequence, file.sequence);
      state.savesStored++;
      storeNext();
    }, (err) => {
      // Kept for the next try; a newer copy handed over meanwhile wins.
      console.error("pentavo: saving to IndexedDB failed; trying again", err);
      for (const [name, file] of batch) if (!pendingFiles.has(name)) pendingFiles.set(name, file);
      setTimeout(storeNext, 1000);
    });
  }

  function storedIdle() {
    return new Promise((resolve) => { if (!storing) resolve(); else idleWaiters.push(resolve); });
  }

  // An earlier version of this page kept /data through Emscripten's IDBFS (a database named after the folder).
  async function readOldSaves() {
    const FS = Module.FS;
    const files = new Map();
    if (!(await indexedDB.databases()).some((d) => d.name === "/data")) return files;
    try {
      FS.mount(Module.IDBFS, {}, "/data");
      await new Promise((resolve, reject) => FS.syncfs(true, (err) => (err ? reject(err) : resolve())));
      for (const name of FS.readdir("/data")) {
        if (FS.isFile(FS.stat("/data/" + name).mode)) files.set(name, FS.readFile("/data/" + name));
      }
    } catch (e) {
      console.error("pentavo: reading the saves of an earlier version failed", e);
    }
    try { FS.unmount("/data"); } catch (e) { /* never mounted */ }
    return files;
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

  // The saves from IndexedDB into /data; fresh=1 empties them, settings=URL (tests) starts from that settings.db.
  async function mountSaves() {
    const FS = Module.FS;
    FS.mkdir("/data");
    let files = new Map();
    try {
      savesDb = await openSaves();
      const [names, contents] = await Promise.all([savesRequest("readonly", (store) => store.getAllKeys()),
                                                   savesRequest("readonly", (store) => store.getAll())]);
      names.forEach((name, i) => files.set(name, contents[i]));
    } catch (e) {
      savesDb = null;
      console.error("pentavo: IndexedDB cannot be used; progress lasts only while this page is open", e);
    }
    if (savesDb && files.size === 0) {
      files = await readOldSaves();
      for (const [name, bytes] of files) storeFile(name, bytes, 0);
    }
    if (params.get("fresh") === "1" || params.has("settings")) {
      for (const name of files.keys()) storeFile(name, null, 0);
      files = new Map();
    }
    if (params.has("settings")) {
      const bytes = await fetchBytes(params.get("settings"));
      files.set("settings.db", bytes);
      storeFile("settings.db", bytes, 0);
    }
    for (const [name, bytes] of files) FS.writeFile("/data/" + name, bytes);
  }

  // --- What only the page sees -------------------------------------------------------------------------------
  function connectPage() {
    document.addEventListener("visibilitychange", () => {
      Module._pentavo_page_hidden(document.hidden ? 1 : 0);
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
    pentavoStoreFile: storeFile,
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
