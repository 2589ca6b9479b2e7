// Linked after the game's script (--post-js), inside its scope. Emscripten's OpenAL wakes the page's thread every
// 25 ms to hand Web Audio the next 100 ms of each source's queue and to see which sources have played out. The game
// decodes its loops whole (AudioPlayer::SetLoopsDecodedWhole), so nothing streams and a waking only finds that out,
// on a page otherwise asleep on a still menu: with the music playing, wakings every 100 ms cost the page's thread
// 3.6 ms a second, every 500 ms 1.0 ms. At 500 ms an effect's end is seen up to half a second late (nothing waits
// for it), and a stream of a file too long to decode whole, should one come, still has 750 ms handed ahead and a
// second queued. Read when each audio context is made, so set before the first.
AL.QUEUE_INTERVAL = 500;
AL.QUEUE_LOOKAHEAD = 0.75;
