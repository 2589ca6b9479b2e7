// The page around the game: streams the asset tree into the game while it runs (with the progress it really
// makes), reads the saves from IndexedDB (and stores every saved file the game hands over), turns the address's
// query into the game's command line, and connects what only the page sees: the tab's visibility, the browser's
// back button, and the first touch that may start audio. A service worker (sw.js) keeps the whole build for
// offline play and serves it cross-origin isolated, so any static server will do.
//
// Query: the desktop host's options without the dashes, e.g. ?seed=7&today=2026-03-01&script=tests/scenario/x.txt
// (a script is fetched relative to the page), plus glcheck=1 (report every WebGL error after each frame) and
// fresh=1 (start with an empty save), settings=URL (start from that settings.db: tests), stall-ms=N (a download
// with no byte for N ms is tried again; 15000). Browser tests read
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
    density: null,         // the pictures downloaded: "full" (1.5 pixels per unit) or "small" (one)
    runtimeMs: null,       // ... when the compiled game and its worker threads were ready
    touches: [],           // a script's touches: {id, phase (0 down, 1 move, 2 up), x, y} in world units
    fetchedBytes: 0,
    totalBytes: 0,
    savesStored: 0,        // IndexedDB transactions of saved files completed
    exitRequests: 0,       // the game asked to leave (the page went back in the history)
    asleep: false,         // the loop sleeps through a still screen (no animation frames)
    sleeps: 0,             // ... how many times it fell asleep
    build: null,           // the build the service worker serves (null: none serves this page)
    errorKind: null,       // why the page failed: insecure, headers, browser or game
    savedSequence: 0,      // the newest settings.db commit (the store's sequence) that IndexedDB holds
    log: [],
    readFile: (path) => Module.FS.readFile(path),
    readText: (path) => Module.FS.readFile(path, { encoding: "utf8" }),
    stored: () => storedIdle(),
    // The store's last commit handed to its writer: once savedSequence reaches it, a reload loses nothing.
    lastSequence: () => Module._pentavo_saves_sequence(),
    dump: () => JSON.parse(Module.UTF8ToString(Module._pentavo_dump())),
  };

  // kind: why the game cannot run here ("insecure", "headers", "browser", or "game" for anything else), so that a
  // player is told the real cause.
  function fail(text, kind = "game") {
    state.phase = "failed";
    state.error = text;
    state.errorKind = kind;
    boot.classList.remove("gone");
    boot.classList.add("failed");
    bootText.textContent = text;
    console.error("pentavo: " + text);
  }

  // --- One progress bar from the first byte to the menu: every byte of the start (compiled game, its scripts,
  // the asset tree), as they arrive --------------------------------------------------------------------------------
  const progress = { done: 0, total: 0, runtime: {}, shown: -1 };
  function showProgress() {
    const fraction = progress.total ? Math.min(1, progress.done / progress.total) : 0;
    const percent = Math.floor(fraction * 1000) / 10;
    if (percent === progress.shown) return;
    progress.shown = percent;
    bootFill.style.width = percent + "%";
  }
  function counted(bytes) {
    progress.done += bytes;
    state.fetchedBytes = progress.done;
    showProgress();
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
  const pageOnly = new Set(["glcheck", "fresh", "settings", "stall-ms", "via-worker", "density"]);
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

  // --- The asset tree: streamed into the game while it runs ----------------------------------------------------
  // Main starts as soon as the compiled game, the saves and the files its launch reads on this thread are in: every
  // file but the pictures, and the loading screen's own pictures. The others are announced to the game as on
  // their way and handed over as they arrive (the game keeps the tree in memory, under /res/), fetched in the
  // order the game's picture loader asks for them; the loader
  // (a worker thread) waits for a file still coming, this thread never does, and the loading screen stays until
  // every file is in. A scripted page (the browser tests) takes the whole
  // tree before main, since a script's frames wait for the loader on this thread.
  const isPicture = (rel) => /\.(png|jpe?g)$/i.test(rel);
  const fullPath = (rel) => "/res/" + rel;
  const tree = {
    files: [],          // the manifest's [path, size], paths relative to res/
    aliases: new Map(), // path -> the other names of the same bytes (the site keeps one copy)
    original: new Map(),// such another name -> the path kept
    queue: [],          // paths not requested yet, in fetch order
    held: [],           // [path, bytes or null] that arrived before the compiled game was ready
    arrived: new Set(), // paths handed over (or given up)
    gameReady: false,
    launchFiles: null,  // the paths main waits for, once known
    launchPictures: new Set(), // the loading screen's pictures (the manifest's), fetched before the game is ready
    urls: new Map(),    // path -> where it is downloaded from, when not res/PATH (the small screens' tree)
    late: new Set(),    // paths fetched last, which neither main nor the loading screen waits for (music loops)
    launchWaiters: [],
    fetching: 0,        // fetches under way
    fetches: 0,         // ... at most (kFetchesBeforeGame, then kFetches)
  };
  state.arrived = [];     // paths (under res/) in the order they arrived, fetched or given up
  state.failedFiles = []; // the paths given up
  state.treeFiles = 0;    // how many the tree has
  state.loaderOrder = []; // the paths the picture loader asks for, in its order

  // The game keeps the tree's files in memory (its loader thread reads them there, not through this thread).
  function handOver(rel, bytes) {
    for (const name of [rel, ...(tree.aliases.get(rel) || [])]) {
      if (!bytes) {
        Module.ccall("pentavo_give_up_file", null, ["string"], [fullPath(name)]);
        continue;
      }
      const pointer = bytes.length ? Module._malloc(bytes.length) : 0;
      if (bytes.length) new Uint8Array(Module.wasmMemory.buffer, pointer, bytes.length).set(bytes);
      Module.ccall("pentavo_deliver_file", null, ["string", "number", "number"], [fullPath(name), pointer, bytes.length]);
    }
  }

  function launchFilesIn() {
    return tree.launchFiles !== null && [...tree.launchFiles].every((rel) => tree.arrived.has(rel));
  }

  function arrive(rel, bytes) {
    if (tree.gameReady) handOver(rel, bytes); else tree.held.push([rel, bytes]);
    for (const name of [rel, ...(tree.aliases.get(rel) || [])]) {
      tree.arrived.add(name);
      state.arrived.push(name);
    }
    if (tree.arrived.size === tree.files.length + tree.original.size) state.treeMs = performance.now();
    if (launchFilesIn()) { tree.launchWaiters.forEach((w) => w()); tree.launchWaiters = []; }
  }

  // The pictures for this screen: one that shows at most one pixel per design unit (the game fits its 720x1280
  // design into the window) gets the files that depend on the density drawn for it (res-small/, half the bytes),
  // any other the full tree. ?density=small|full chooses.
  function wantsSmall() {
    const asked = params.get("density");
    if (asked === "small" || asked === "full") return asked === "small";
    const size = /^(\d+)x(\d+)$/.exec(params.get("window") || "");
    const width = size ? Number(size[1]) : innerWidth;
    const height = size ? Number(size[2]) : innerHeight;
    const ratio = window.devicePixelRatio || 1;
    return Math.min(width * ratio / 720, height * ratio / 1280) <= 1.0001;
  }

  // The manifest's files for this screen: [[path, size]], {alias: path}, the launch's pictures, and where each
  // path is downloaded from (res/ unless said).
  function chooseTree(manifest) {
    const chosen = { files: manifest.files, aliases: manifest.aliases || {}, launch: manifest.launchPictures || [],
                     urls: new Map(), density: "full" };
    const small = manifest.small;
    if (!small || !wantsSmall()) return chosen;
    const names = new Set([...small.files.map(([rel]) => rel), ...Object.keys(small.aliases || {})]);
    const sizes = new Map(manifest.files);
    const files = manifest.files.filter(([rel]) => !names.has(rel));
    const aliases = {};
    for (const [alias, rel] of Object.entries(manifest.aliases || {})) {
      if (names.has(alias)) continue;
      if (!names.has(rel)) { aliases[alias] = rel; continue; }
      // Its twin is drawn anew for small screens, it is not: its own bytes, from the full tree's copy.
      files.push([alias, sizes.get(rel)]);
      chosen.urls.set(alias, "res/" + rel);
    }
    for (const [rel, size] of small.files) {
      files.push([rel, size]);
      chosen.urls.set(rel, "res-small/" + rel);
    }
    return { ...chosen, files, aliases: { ...aliases, ...(small.aliases || {}) }, launch: small.launchPictures || [],
             density: "small" };
  }

  async function readManifest() {
    const manifest = JSON.parse(new TextDecoder().decode(await fetchBytes("res-manifest.json", false)));
    const chosen = chooseTree(manifest);
    state.density = chosen.density;
    tree.urls = chosen.urls;
    tree.files = chosen.files;
    for (const [alias, rel] of Object.entries(chosen.aliases)) {
      tree.original.set(alias, rel);
      tree.aliases.set(rel, [...(tree.aliases.get(rel) || []), alias]);
    }
    // Everything the start downloads: the compiled game and its scripts, then the tree.
    const treeBytes = tree.files.reduce((sum, [, size]) => sum + size, 0);
    progress.total += treeBytes + Object.values(manifest.runtime || {}).reduce((a, b) => a + b, 0);
    progress.runtime = manifest.runtime || {};
    showProgress();
    state.totalBytes = progress.total;
    state.treeFiles = tree.files.length + tree.original.size;
    // What the launch reads on this thread first (the loading screen's pictures among it), then the other
    // pictures, which go into the loader's order once the game can say it.
    // The music loops last of all, and main does not wait for them (a scripted page takes the whole tree first).
    const paths = tree.files.map(([rel]) => rel);
    tree.launchPictures = new Set(chosen.launch.filter((rel) => paths.includes(rel)));
    tree.late = new Set(params.has("script") ? [] : (manifest.late || []).filter((rel) => paths.includes(rel)));
    const late = (rel) => tree.late.has(rel);
    const early = (rel) => !late(rel) && (!isPicture(rel) || tree.launchPictures.has(rel));
    tree.queue = [...paths.filter(early), ...paths.filter((rel) => !early(rel) && !late(rel)), ...paths.filter(late)];
  }

  // Takes the queue, tree.fetches files at a time, until it is empty. Until the compiled game is ready, which main
  // waits for, it fetches only what main needs besides it (the launch's files and the loading screen's pictures)
  // on four of the six connections a browser opens to a server: on a slow line the other pictures would share it
  // with the game, and main would start only once nearly everything was in.
  const kFetches = 6;
  const kFetchesBeforeGame = 4;
  // A download that stops moving (a dropped connection the browser keeps open) is given up after kStallMs without
  // a byte and tried again; kTries in all. An HTTP error is final at once: the server has answered.
  const kStallMs = Number(params.get("stall-ms")) || 15000;
  const kTries = 3;
  // One watchdog for every download in flight: a chunk arriving only stamps its download's time.
  const watched = new Set();
  let watchdog = 0;
  function watchdogTick() {
    const now = performance.now();
    for (const w of watched) if (now - w.last > kStallMs) w.controller.abort();
    if (!watched.size) { clearInterval(watchdog); watchdog = 0; }
  }
  async function fetchWatched(url) {
    const w = { controller: new AbortController(), last: performance.now() };
    watched.add(w);
    if (!watchdog) watchdog = setInterval(watchdogTick, Math.min(1000, kStallMs / 4));
    try {
      const response = await fetch(url, { signal: w.controller.signal });
      if (!response.ok) return { status: response.status };
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0;
      for (;;) {
        w.last = performance.now();
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        size += value.length;
        counted(value.length);
      }
      if (chunks.length === 1) return { bytes: chunks[0] };
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
      return { bytes };
    } catch (e) {
      return { error: w.controller.signal.aborted ? `nothing arrived for ${kStallMs / 1000} s` : String(e && e.message || e) };
    } finally {
      watched.delete(w);
    }
  }
  async function fetchOne(rel) {
    const url = tree.urls.get(rel) || "res/" + rel;
    let why = "";
    for (let attempt = 1; attempt <= kTries; attempt++) {
      const got = await fetchWatched(url);
      if (got.bytes) {
        keepForWorker(url, got.bytes);
        return got.bytes;
      }
      why = got.error || "HTTP " + got.status;
      if (got.status) break;
      if (attempt < kTries) console.warn(`pentavo: ${url}: ${why}; trying again`);
    }
    // The game goes on without it, as the desktop's does with a file missing from its tree.
    const text = "pentavo: " + url + " could not be fetched (" + why + "); the game goes on without it";
    state.log.push(text);
    console.error(text);
    state.failedFiles.push(rel);
    return null;
  }
  function fetchQueued() {
    async function worker() {
      tree.fetching++;
      try {
        while (tree.queue.length) {
          if (!tree.gameReady && isPicture(tree.queue[0]) && !tree.launchPictures.has(tree.queue[0])) break;
          const rel = tree.queue.shift();
          arrive(rel, await fetchOne(rel));
        }
      } finally {
        tree.fetching--;
      }
    }
    while (tree.fetching < tree.fetches && tree.queue.length) worker().catch((e) => fail(String(e && e.message || e)));
  }

  // Once the compiled game is ready: its pictures in the order the launch reads them, the file system filled with
  // what has arrived, the rest announced; resolves when the files main waits for are in.
  function streamIntoGame() {
    const lines = Module.UTF8ToString(Module._pentavo_launch_pictures()).split("\n");
    const gap = lines.indexOf("");
    const names = [...tree.files.map(([rel]) => rel), ...tree.original.keys()];
    const known = new Set(names);
    // The game names a picture as its loader looks it up (under the tree or one of its search paths).
    const inTree = (name) => known.has(name) ? name : names.find((rel) => rel.endsWith("/" + name));
    const kept = (rel) => tree.original.get(rel) || rel;
    const loadingPictures = lines.slice(0, gap).map(inTree).filter(Boolean);
    state.loaderOrder = lines.slice(gap + 1).filter(Boolean).map(inTree).filter(Boolean);
    const ordered = lines.filter(Boolean).map(inTree).filter(Boolean).map(kept);
    const queued = new Set(tree.queue);
    const first = [...new Set(ordered)].filter((rel) => queued.has(rel));
    const firstSet = new Set(first);
    const late = (rel) => tree.late.has(rel);
    tree.queue.splice(0, tree.queue.length, ...tree.queue.filter((rel) => !isPicture(rel) && !late(rel)), ...first,
                      ...tree.queue.filter((rel) => isPicture(rel) && !firstSet.has(rel)), ...tree.queue.filter(late));

    const coming = names.filter((rel) => !tree.arrived.has(rel));
    const comingLate = coming.filter((rel) => late(kept(rel)));
    Module.ccall("pentavo_expect_files", null, ["string", "string", "string"],
                 ["/res/", coming.map(fullPath).join("\n"), comingLate.map(fullPath).join("\n")]);
    for (const [rel, bytes] of tree.held) handOver(rel, bytes);
    tree.held = [];
    tree.gameReady = true;
    tree.fetches = kFetches;
    fetchQueued();

    tree.launchFiles = params.has("script") ? new Set(known)
                                            : new Set([...known].filter((rel) => !isPicture(rel) && !late(kept(rel)))
                                                        .concat(loadingPictures));
    return new Promise((resolve) => { if (launchFilesIn()) resolve(); else tree.launchWaiters.push(resolve); });
  }

  // count: the bytes go into the start's progress. The service worker answers from the kept build; without one the
  // browser asks the server whether its copy is still current.
  async function fetchBytes(url, count = false) {
    const response = await fetch(url, { cache: "no-cache" });
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    if (!state.build) state.build = response.headers.get("Pentavo-Build");
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (count) counted(bytes.length);
    return bytes;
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
    // back stays on the page and the game decides (a dialog closes; on the main menu the game asks to leave,
    // and the page goes back past its own entries: leave()).
    history.pushState({ pentavo: true }, "");
    addEventListener("popstate", () => {
      if (leaving) return;
      history.pushState({ pentavo: true }, "");
      Module._pentavo_browser_back();
    });
    // A loop asleep through a still screen wakes for whatever the game may want to see.
    const wake = () => Module._pentavo_wake();
    for (const e of ["pointerdown", "pointermove", "pointerup", "pointercancel", "touchstart", "touchmove", "touchend",
                     "touchcancel", "mousedown", "mousemove", "mouseup", "wheel", "keydown", "keyup", "resize",
                     "focus", "pageshow"]) {
      addEventListener(e, wake, { capture: true, passive: true });
    }
    if (window.visualViewport) visualViewport.addEventListener("resize", wake, { passive: true });
    canvas.addEventListener("webglcontextrestored", wake);
    // Audio may only start from a gesture: the game opens its audio device (and so its audio context) in the
    // handler of the first event the browser counts as one (a touch's end, a click, a key), never before.
    const gestures = ["pointerdown", "pointerup", "touchend", "mousedown", "keydown"];
    const unlock = () => {
      if (navigator.userActivation && !navigator.userActivation.isActive) return; // e.g. a touch's start
      gestures.forEach((e) => removeEventListener(e, unlock, true));
      Module._pentavo_audio_gesture();
    };
    gestures.forEach((e) => addEventListener(e, unlock, true));
    canvas.focus();
  }

  // The game asked to leave (the back key on the main menu): as a phone leaves the app, the page goes back in the
  // browser's history, past the entry it keeps for the back button. Opened with nothing before it, it stays.
  let leaving = false;
  function leave() {
    state.exitRequests++;
    if (history.length <= 2) return;
    leaving = true;
    history.go(-2);
    // Still here after a while (the history had nothing before this page): back to listening.
    setTimeout(() => { leaving = false; }, 1000);
  }

  // The game's log lines ("[level] tag: message" on stderr) at their own level in the console; what the runtime
  // itself writes there stays a warning, but for its notice that the page's thread waited on a lock: it does so
  // only for the moments the picture loader holds a lock they share (never for a file: those it never waits for).
  const consoleLevel = { debug: "debug", info: "info", warn: "warn", error: "error" };
  const runtimeNotices = /^Blocking on the main thread is very dangerous/;
  function printErr(text) {
    state.log.push(text);
    const level = /^\[(debug|info|warn|error)\] /.exec(text);
    console[level ? consoleLevel[level[1]] : runtimeNotices.test(text) ? "debug" : "warn"](text);
  }

  // --- The game's module ---------------------------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    print: (text) => { state.log.push(text); console.log(text); },
    printErr,
    // The compiled game compiles while it downloads, and its bytes count in the start's progress.
    instantiateWasm: (imports, receive) => {
      (async () => {
        const response = await fetch("pentavo.wasm", { cache: "no-cache" });
        if (!response.ok) throw new Error("pentavo.wasm: HTTP " + response.status);
        if (incoming) {
          const copy = response.clone();
          caches.open(kIncoming).then((c) => c.put(new URL("pentavo.wasm", location.href).href, copy))
                                .catch(() => { /* the worker downloads it then */ });
        }
        const body = response.body.pipeThrough(new TransformStream({
          transform(chunk, controller) { counted(chunk.length); controller.enqueue(chunk); },
        }));
        const result = await WebAssembly.instantiateStreaming(
          new Response(body, { headers: { "Content-Type": "application/wasm" } }), imports);
        receive(result.instance, result.module);
      })().catch((e) => fail("the compiled game could not be loaded: " + String(e && e.message || e)));
      return {};
    },
    pentavoReport: (kind, text) => {
      if (kind === "frame") {
        state.firstFrameMs = performance.now();
        // The cover goes; the bar stays over the loading screen until the menu.
        boot.classList.add("over-game");
      } else if (kind === "menu") {
        state.menuMs = performance.now();
        boot.classList.add("gone");
        afterMenu();
      } else if (kind === "exit") {
        leave();
      } else if (kind === "sleep") {
        state.asleep = text === "1";
        if (state.asleep) state.sleeps++;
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
        await Module.pentavoManifestRead;
        await Promise.all([streamIntoGame(), mountSaves()]);
        const script = await fetchScript();
        // Another tab took the game over while this one was starting (pentavo-tabs.js): it never runs here.
        if (window.pentavoTabs && window.pentavoTabs.left) return;
        state.phase = "running";
        connectPage();
        state.mainMs = performance.now();
        Module.callMain(commandLine(script));
      })().catch((e) => fail(String(e && e.message || e)));
    },
  };

  // --- Starting: the reasons it cannot run, each with its own message; the kept build; then the game -----------
  function insecureMessage() {
    return "This page was opened at " + location.origin + ", which the browser does not count as a secure " +
           "address (plain HTTP from another machine), and it runs the game only on one: HTTPS, or http://localhost " +
           "on the same machine. To play on a phone on your network, start ./play --web --lan and open the https:// " +
           "address it prints.";
  }
  function unsupportedFeatures() {
    const missing = [];
    if (typeof WebAssembly !== "object" || !WebAssembly.instantiateStreaming) missing.push("WebAssembly");
    if (typeof Worker !== "function") missing.push("web workers");
    if (typeof indexedDB !== "object" || !indexedDB) missing.push("IndexedDB");
    if (typeof TransformStream !== "function") missing.push("streams");
    const probe = document.createElement("canvas");
    if (!probe.getContext("webgl")) missing.push("WebGL");
    return missing;
  }
  function unsupportedMessage(missing) {
    return "This browser cannot run the game: it lacks " + missing.join(", ") + ". A current Chrome, Firefox, Safari " +
           "or Edge has everything it needs.";
  }
  function headersMessage(why) {
    return "The server sends this page without the headers Cross-Origin-Opener-Policy: same-origin and " +
           "Cross-Origin-Embedder-Policy: require-corp, which the game needs for its threads, and the page's service " +
           "worker, which adds them on any server, " + why + ". Serve the folder with ./play --web, or with any " +
           "server that sends the two headers.";
  }

  const withTimeout = (promise, ms) => Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error("timed out")), ms))]);
  const serviceWorkers = "serviceWorker" in navigator ? navigator.serviceWorker : null;
  if (serviceWorkers) {
    serviceWorkers.addEventListener("message", (event) => {
      const m = event.data || {};
      if (m.pentavo === "installing" && state.phase === "keeping") {
        bootText.textContent = "KEEPING THE GAME FOR OFFLINE PLAY";
        bootFill.style.width = (100 * m.done / Math.max(1, m.total)).toFixed(1) + "%";
      }
    });
  }

  // A worker that has kept every file of its build and waits: it takes over now, before this page loads anything,
  // and the page starts again from it (from the kept files: nothing is downloaded twice).
  async function takeNewerBuild(registration) {
    // The check the browser makes on every visit, awaited: a rebuilt site is picked up on this visit, not the next.
    try { await withTimeout(registration.update(), 3000); } catch (e) { /* offline, or the server is away */ }
    const installing = registration.installing;
    if (installing) {
      state.phase = "keeping";
      await new Promise((resolve) => {
        const check = () => { if (installing.state !== "installing") resolve(); };
        installing.addEventListener("statechange", check);
        check();
      });
    }
    if (!registration.waiting || !serviceWorkers.controller) return false;
    const changed = new Promise((resolve) => serviceWorkers.addEventListener("controllerchange", resolve, { once: true }));
    registration.waiting.postMessage("pentavo-activate");
    await changed;
    location.reload();
    return true;
  }

  // On a server without the headers: the worker keeps the whole build first, then the page starts again from it,
  // isolated. Once only: a page that comes back still past the worker is told why. The mark of that one reload
  // travels in the address, not in sessionStorage: the switch between an isolated page and one that is not (a
  // forced reload past the worker) can hand the next page an older copy of the tab's session storage.
  const kReloadMark = "via-worker";
  async function reloadFromWorker(registration) {
    const url = new URL(location.href);
    if (url.searchParams.has(kReloadMark)) throw new Error("the page still came past it");
    state.phase = "keeping";
    bootText.textContent = "KEEPING THE GAME FOR OFFLINE PLAY";
    const worker = registration.installing || (registration.active ? null : registration.waiting);
    if (worker) {
      await new Promise((resolve, reject) => {
        serviceWorkers.addEventListener("controllerchange", resolve, { once: true });
        // A build that cannot be kept whole (a file missing, or the server half-way through a rebuild).
        worker.addEventListener("statechange", () => {
          if (worker.state === "redundant") reject(new Error("the build could not be kept whole"));
        });
      });
    }
    // (A worker already active and this page not under it: a forced reload went past it.)
    url.searchParams.set(kReloadMark, "1");
    location.replace(url.href);
  }

  // The first visit on a server that sends the headers: the game starts at once, and the worker keeps the build once
  // the menu is up, from what the browser has just downloaded (it only asks the server whether its copies are
  // current), so the start shares the line with nothing.
  // What this first visit downloaded is handed to the worker (a cache it reads before the network, checking each
  // file against its build's hash), so that keeping the build downloads only the few files the start did not.
  let registerLater = null;
  const kIncoming = "pentavo-incoming";
  let incoming = null; // [url, bytes] until the menu, on such a first visit
  function keepForWorker(url, bytes) {
    if (incoming) incoming.push([new URL(url, location.href).href, bytes]);
  }
  async function handOverToWorker() {
    const files = incoming || [];
    incoming = null;
    try {
      const cache = await caches.open(kIncoming);
      await Promise.all(files.map(([url, bytes]) => cache.put(url, new Response(bytes))));
    } catch (e) { /* the worker downloads them then */ }
  }
  function afterMenu() {
    if (!registerLater) return;
    const r = registerLater;
    registerLater = null;
    handOverToWorker().then(r);
  }
  function register() {
    return serviceWorkers.register("sw.js").catch((e) => {
      console.info("pentavo: no offline copy: the service worker could not be registered (" + (e && e.message || e) + ")");
      return null;
    });
  }

  function startGame() {
    const url = new URL(location.href);
    if (url.searchParams.has(kReloadMark)) {
      url.searchParams.delete(kReloadMark);
      history.replaceState(history.state, "", url.href);
    }
    if (typeof SharedArrayBuffer === "undefined" || typeof Atomics !== "object") {
      fail(unsupportedMessage(["shared memory between threads (SharedArrayBuffer)"]), "browser");
      return;
    }
    state.phase = "loading";
    bootText.textContent = "LOADING";
    const manifestRead = readManifest();
    tree.fetches = kFetchesBeforeGame;
    manifestRead.then(fetchQueued, (e) => fail(String(e && e.message || e)));
    Module.pentavoManifestRead = manifestRead;
    // The game's script and its threads' script, each downloaded once: every worker thread of the game would
    // otherwise download both again, all at the same moment, past the browser's cache.
    Promise.all([fetchRuntime("pentavo.js"), fetchRuntime("pentavo.worker.js")]).then(([main, worker]) => {
      const mainBlob = new Blob([main], { type: "text/javascript" });
      const workerUrl = URL.createObjectURL(new Blob([worker], { type: "text/javascript" }));
      Module.mainScriptUrlOrBlob = mainBlob;
      Module.locateFile = (name) => (name.endsWith(".worker.js") ? workerUrl : new URL(name, location.href).href);
      const script = document.createElement("script");
      script.src = URL.createObjectURL(mainBlob);
      script.onerror = () => fail("pentavo.js could not be run");
      document.body.appendChild(script);
    }).catch((e) => fail(String(e && e.message || e)));
  }

  async function fetchRuntime(name) {
    const got = await fetchWatched(name);
    if (!got.bytes) throw new Error(name + " could not be loaded (" + (got.error || "HTTP " + got.status) + ")");
    keepForWorker(name, got.bytes);
    return got.bytes;
  }

  async function start() {
    if (!window.isSecureContext) return fail(insecureMessage(), "insecure");
    const missing = unsupportedFeatures();
    if (missing.length) return fail(unsupportedMessage(missing), "browser");
    if (!serviceWorkers) {
      if (window.crossOriginIsolated) return startGame();
      return fail(headersMessage("is not available in this browser window (a private window, or service workers " +
                                 "switched off)"), "headers");
    }
    if (serviceWorkers.controller) {
      const registration = await serviceWorkers.getRegistration();
      if (registration && await takeNewerBuild(registration)) return;
      if (window.crossOriginIsolated) return startGame();
      return fail(headersMessage("did not add them"), "headers");
    }
    if (window.crossOriginIsolated) {
      registerLater = register;
      if (typeof caches === "object") incoming = [];
      return startGame();
    }
    const registration = await register();
    if (!registration) return fail(headersMessage("could not be registered"), "headers");
    try {
      await reloadFromWorker(registration);
    } catch (e) {
      fail(headersMessage("failed (" + (e && e.message || e) + ")"), "headers");
    }
  }
  start().catch((e) => fail(String(e && e.message || e)));
})();
