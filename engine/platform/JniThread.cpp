#include "engine/platform/JniThread.h"

#include "engine/core/Log.h"

#include <atomic>

namespace
{
constexpr const char* kTag = "JniThread";

// Set when the process exits (System.exit): a thread that ends then (a worker joined by a singleton's
// destructor) must not detach, because a JVM that has exited blocks every detach for good.
std::atomic<bool> g_bExiting{false};
struct ExitWatch
{
    ~ExitWatch() { g_bExiting.store(true); }
};

struct AttachedThread
{
    JavaVM* pVm = nullptr;
    ~AttachedThread()
    {
        if (pVm && !g_bExiting.load()) pVm->DetachCurrentThread();
    }
};
thread_local AttachedThread t_attached;
} // namespace

JNIEnv* JniEnvForThread(JavaVM* pVm, bool bLog)
{
    if (!pVm) return nullptr;
    void* pEnv = nullptr;
    const jint nStatus = pVm->GetEnv(&pEnv, JNI_VERSION_1_6);
    if (nStatus == JNI_OK) return static_cast<JNIEnv*>(pEnv);
    if (nStatus != JNI_EDETACHED)
    {
        if (bLog) LOG_WARN(kTag, "the JVM gives no environment (status %d)", static_cast<int>(nStatus));
        return nullptr;
    }
    JNIEnv* pAttached = nullptr;
    // The jni.h of desktop JDKs and of Android disagree on the pointer type of the first argument.
#if defined(__ANDROID__)
    const jint nAttach = pVm->AttachCurrentThread(&pAttached, nullptr);
#else
    const jint nAttach = pVm->AttachCurrentThread(reinterpret_cast<void**>(&pAttached), nullptr);
#endif
    if (nAttach != JNI_OK)
    {
        if (bLog) LOG_WARN(kTag, "cannot attach this thread to the JVM");
        return nullptr;
    }
    // Made at the first attach, so that it goes at exit before every singleton that was there already, the
    // ones whose workers attach among them.
    static ExitWatch s_exitWatch;
    t_attached.pVm = pVm;
    return pAttached;
}

bool JniClearException(JNIEnv* pEnv)
{
    if (!pEnv->ExceptionCheck()) return false;
    pEnv->ExceptionClear();
    return true;
}
