// The page's service worker: keeps one whole build of the site (page, scripts, wasm, asset tree) so that the game
// starts and plays with no network, and serves it with the two headers that make the page cross-origin isolated,
// so that any static server will do (the game's picture loader and sound decoder are threads).
//
// One build, never a mix: the build step (stamp_site.py) writes the build's id into the line below and every
// file's SHA-256 into build-ID.json, so a rebuilt site is a changed worker. A new worker fetches every file of its
// build into a cache of its own, checking each against its hash (a file kept by an older build, or handed over by
// the page that downloaded it, is taken from there when its hash is the same), and only a complete cache becomes
// active. Until then the old build goes on serving whole; the page (pentavo-page.js) switches to the new one at its
// next start, before it loads anything.
"use strict";
const BUILD = null;  // stamped: the build's id; build-ID.json: path relative to this worker -> SHA-256 in hex
const CACHE = "pentavo-" + BUILD;
const PREFIX = "pentavo-";

// What a cross-origin isolated page needs on its document and on everything it loads.
function withIsolation(response) {
  if (!response || response.type === "opaque" || response.type === "opaqueredirect" || response.status === 0) return response;
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  headers.set("Cross-Origin-Resource-Policy", "same-origin");
  headers.set("Pentavo-Build", BUILD);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

async function digest(response) {
  return hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
}

function broadcast(message) {
  return self.clients.matchAll({ includeUncontrolled: true }).then((clients) => clients.forEach((c) => c.postMessage(message)));
}

// A file of this build: from an older build's cache when its bytes are the same, else from the server (past the
// browser's HTTP cache only as far as a revalidation), and refused when its bytes are not this build's.
async function fetchForBuild(path, hash, olderCaches) {
  const url = new URL(path, self.registration.scope).href;
  for (const older of olderCaches) {
    const kept = await older.match(url);
    if (kept && (await digest(kept)) === hash) return kept;
  }
  for (let attempt = 1; ; attempt++) {
    const response = await fetch(url, { cache: "no-cache" });
    if (!response.ok) throw new Error(path + ": HTTP " + response.status);
    if ((await digest(response)) === hash) return response;
    // The server is in the middle of a rebuild, or it already has a newer one: this build cannot be kept whole.
    if (attempt === 2) throw new Error(path + " is not the file of build " + BUILD);
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const names = (await caches.keys()).filter((n) => n.startsWith(PREFIX) && n !== CACHE);
    const olderCaches = await Promise.all(names.map((n) => caches.open(n)));
    const cache = await caches.open(CACHE);
    const listing = await fetch(new URL("build-" + BUILD + ".json", self.registration.scope).href, { cache: "no-cache" });
    if (!listing.ok) throw new Error("the list of build " + BUILD + ": HTTP " + listing.status);
    const FILES = await listing.json();
    const paths = Object.keys(FILES);
    let done = 0;
    const queue = [...paths];
    const next = async () => {
      while (queue.length) {
        const path = queue.shift();
        const url = new URL(path, self.registration.scope).href;
        if (!(await cache.match(url))) await cache.put(url, await fetchForBuild(path, FILES[path], olderCaches));
        done++;
        if (done % 8 === 0 || done === paths.length) broadcast({ pentavo: "installing", build: BUILD, done, total: paths.length });
      }
    };
    await Promise.all([next(), next(), next(), next(), next(), next()]);
  })());
});

self.addEventListener("activate", (event) => {
  // The older builds' caches go once this one serves; a page of an older build still open reloads into this one
  // at its next start (it asks for nothing more once its game runs: the game keeps the tree in memory).
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "pentavo-activate") self.skipWaiting();
  else if (event.data === "pentavo-build" && event.source) event.source.postMessage({ pentavo: "build", build: BUILD });
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const url = new URL(request.url);
    // The page itself whatever its query (the query is the game's command line).
    const key = request.mode === "navigate" && url.pathname.endsWith("/") ? new URL("index.html", url).href
              : request.mode === "navigate" ? url.origin + url.pathname : request.url;
    const kept = await cache.match(key, { ignoreSearch: request.mode === "navigate" });
    if (kept) return withIsolation(kept);
    // Not part of the build (a test's script, a prepared save): the server's, isolated all the same.
    try {
      return withIsolation(await fetch(request));
    } catch (e) {
      return new Response("offline: " + url.pathname + " is not part of the kept build", { status: 504, statusText: "Offline" });
    }
  })());
});
