/*
 * Applies per-platform setup to the calling thread, and does nothing on other platforms.
 */
#include "engine/platform/WorkerThread.h"

#if defined(__EMSCRIPTEN__) || defined(__linux__)
#include <pthread.h>
#endif

namespace WorkerThread
{
void Begin(const char* szName)
{
#ifdef __EMSCRIPTEN__
    (void)szName;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
#elif defined(__linux__)
    // A longer name is refused whole, not truncated.
    pthread_setname_np(pthread_self(), szName);
#else
    (void)szName;
#endif
}
} // namespace WorkerThread
