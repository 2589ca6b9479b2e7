// One game per browser: every tab of the game shares one IndexedDB save, and two games writing it would mix their
// saves. So only the tab that holds the Web Lock "pentavo-game" runs the game; this script takes the lock before
// it loads the game's page script (pentavo-page.js) at all.
//
// A tab that finds the lock held shows that the game is open in another tab, with a "Play here" button. Asked,
// it tells the playing tab over a BroadcastChannel and waits for the lock; the playing tab stops its game (the
// saves go to IndexedDB, the loop stops: Module._pentavo_leave_tab), waits until IndexedDB holds the last commit,
// says that the game moved to another tab, and only then lets the lock go. The new tab then reads the saves whole.
// A tab that has given the game away can take it back the same way (it reloads, since a stopped game cannot
// start again in the same page).
//
// window.pentavoTabs.state: "asking" (looking for the lock), "playing", "elsewhere" (another tab plays),
// "taking" (Play here pressed, waiting for the other tab), "moved" (this tab gave the game away).
"use strict";

(function () {
  const LOCK = "pentavo-game";
  const CHANNEL = "pentavo-tabs";
  const TAKE_BACK = "pentavo-take-over"; // sessionStorage: a moved tab reloads to take the game back
  // A reloaded tab's old document may hold the lock for a moment after the new one asks; asked again before the
  // message shows.
  const kAsks = 6;
  const kAskGapMs = 150;

  const tabs = window.pentavoTabs = { state: "asking", left: false };
  const channel = "BroadcastChannel" in window ? new BroadcastChannel(CHANNEL) : null;
  let releaseLock = null;
  let cover = null;

  // --- The message, in the look of the page's start-up cover ----------------------------------------------------
  function showCover(title, text, button, onPress) {
    if (!cover) {
      const style = document.createElement("style");
      style.textContent =
        "#pentavo-tabs { position: fixed; inset: 0; z-index: 10; display: flex; flex-direction: column;" +
        " align-items: center; justify-content: center; gap: 18px; padding: 24px; text-align: center;" +
        " background: #1b2433; color: #e8eef7; font: 600 18px/1.4 sans-serif; }" +
        "#pentavo-tabs h1 { margin: 0; font-size: 30px; letter-spacing: 0.04em; color: #f2b33d; }" +
        "#pentavo-tabs p { margin: 0; max-width: 26em; color: #c9d3e3; }" +
        "#pentavo-tabs button { font: 700 20px/1 sans-serif; color: #1b2433; background: #f2b33d; border: 0;" +
        " border-radius: 28px; padding: 16px 44px; cursor: pointer; box-shadow: 0 4px 0 #b77f17; }" +
        "#pentavo-tabs button:active { transform: translateY(3px); box-shadow: 0 1px 0 #b77f17; }" +
        "#pentavo-tabs button[hidden] { display: none; }";
      document.head.appendChild(style);
      cover = document.createElement("div");
      cover.id = "pentavo-tabs";
      cover.innerHTML = '<h1></h1><p id="pentavo-tabs-text"></p><button id="pentavo-tabs-play" type="button"></button>';
      document.body.appendChild(cover);
      // Above the game's canvas and the start-up cover, and nothing under it takes a touch.
      cover.addEventListener("pointerdown", (e) => e.stopPropagation());
    }
    cover.querySelector("h1").textContent = title;
    cover.querySelector("p").textContent = text;
    const play = cover.querySelector("button");
    play.textContent = button || "";
    play.hidden = !button;
    play.onclick = onPress || null;
    cover.hidden = false;
  }

  function hideCover() {
    if (cover) cover.remove();
    cover = null;
  }

  // --- Playing: the lock is held until the game has been given away ---------------------------------------------
  function play(lock) {
    tabs.state = "playing";
    hideCover();
    const script = document.createElement("script");
    script.src = "pentavo-page.js";
    document.body.appendChild(script);
    return new Promise((resolve) => { releaseLock = resolve; });
  }

  // Stops this tab's game with every save in IndexedDB; then the lock goes.
  async function giveAway() {
    if (tabs.state !== "playing") return;
    tabs.state = "leaving";
    tabs.left = true; // a game still starting up never calls its main now (pentavo-page.js)
    const page = window.pentavo;
    const module = window.Module;
    if (module && module._pentavo_leave_tab && page && page.phase === "running") {
      module._pentavo_leave_tab();
      // Every commit handed over is in IndexedDB once the page has stored up to the store's last sequence.
      for (let i = 0; i < 200 && page.savedSequence < page.lastSequence(); i++) {
        await page.stored();
        if (page.savedSequence < page.lastSequence()) await new Promise((r) => setTimeout(r, 25));
      }
    }
    if (page && page.stored) await page.stored();
    tabs.state = "moved";
    showCover("Pentavo", "The game moved to another tab. Your progress went with it.", "Play here", takeBack);
    const release = releaseLock;
    releaseLock = null;
    if (release) release();
  }

  // A stopped game cannot start again in this page: the reload asks for it afresh.
  function takeBack() {
    sessionStorage.setItem(TAKE_BACK, "1");
    location.reload();
  }

  // --- Another tab plays ------------------------------------------------------------------------------------------
  function showElsewhere() {
    tabs.state = "elsewhere";
    showCover("Pentavo", "The game is open in another tab. Play on there, or move the game to this tab.",
              "Play here", takeOver);
  }

  function takeOver() {
    if (tabs.state === "taking" || tabs.state === "playing") return;
    tabs.state = "taking";
    showCover("Pentavo", "Moving the game to this tab...", "", null);
    // Asked first, then told: the playing tab lets go only once this request waits, so no third tab slips in.
    navigator.locks.request(LOCK, play);
    if (channel) channel.postMessage({ type: "take-over" });
  }

  if (channel) {
    channel.onmessage = (event) => {
      if (event.data && event.data.type === "take-over") giveAway();
    };
  }

  // Resolves to whether the lock was free; if it was, this tab plays and holds it until the game is given away.
  function tryLock() {
    return new Promise((resolve) => {
      navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock ? play(lock) : null;
      }).catch(() => resolve(false));
    });
  }

  async function ask() {
    if (!navigator.locks) {
      // No Web Locks (a very old browser, or a page not served over http(s)): the game runs as it always did.
      play(null);
      return;
    }
    if (sessionStorage.getItem(TAKE_BACK)) {
      sessionStorage.removeItem(TAKE_BACK);
      takeOver();
      return;
    }
    for (let i = 0; i < kAsks; i++) {
      if (await tryLock()) return;
      await new Promise((r) => setTimeout(r, kAskGapMs));
    }
    showElsewhere();
  }

  ask();
})();
