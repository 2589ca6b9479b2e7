// Linked after the game's script (--post-js), inside its scope: Emscripten's OpenAL wakes the page's thread every
// 25 ms to hand Web Audio the next 100 ms of sound, 40 wakings a second of a page that is otherwise asleep on a
// still menu with its music playing. Every 100 ms with 300 ms handed ahead keeps the music as seamless (the game
// queues a second of it) and wakes a quarter as often. Read when each audio context is made, so set before the
// first.
AL.QUEUE_INTERVAL = 100;
AL.QUEUE_LOOKAHEAD = 0.3;
