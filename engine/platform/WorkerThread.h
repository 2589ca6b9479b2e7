#pragma once
// What every thread of the engine's own (the picture loader, the store's writer, the audio player's decoder and
// streamer) does first.

namespace WorkerThread
{
// Names the calling thread (Linux shows it in top and in a profile; up to 15 characters) and, in the browser,
// turns its cancellation off. Nothing in the engine cancels a thread, but Emscripten's libc wakes a thread that
// blocks on a condition variable with cancellation on every 100 ms to look for one: ten wakings a second of each
// idle thread, a measurable share of what a still page costs. With it off the wait sleeps until it is woken.
void Begin(const char* szName);
} // namespace WorkerThread
