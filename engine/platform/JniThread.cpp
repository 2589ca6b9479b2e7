#include "engine/platform/JniThread.h"

#include "engine/core/Log.h"

namespace
{
constexpr const char* kTag = "JniThread";

struct AttachedThread
{
    JavaVM* pVm = nullptr;
    ~AttachedThread()
    {
        if (pVm) pVm->DetachCurrentThread();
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
    t_attached.pVm = pVm;
    return pAttached;
}

bool JniClearException(JNIEnv* pEnv)
{
    if (!pEnv->ExceptionCheck()) return false;
    pEnv->ExceptionClear();
    return true;
}
