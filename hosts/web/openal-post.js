// Linked after the game's script (--post-js), inside its scope: Emscripten's OpenAL wakes the page's thread every
// 25 ms to queue 100 ms of sound ahead, which on a still menu with its music playing was most of what the page
// cost (1.3% of a core). Every 100 ms with 300 ms queued ahead keeps the music as seamless and wakes a quarter as
// often. Read when each audio context is made, so set before the first.
AL.QUEUE_INTERVAL = 100;
AL.QUEUE_LOOKAHEAD = 0.3;
