/*
 * Joins the JVM and the game in both directions. Loading the library runs JNI_OnLoad, which gives
 * JavaBridge its JniBackend, and the other exports carry calls from Java into the game's
 * singletons or JniHost. The sign-in entry also goes back out to Java, since its rank values
 * travel over that same bridge. No state is kept here: each entry hands on what it gets and
 * returns.
 */
#include "game/platform/JniEntry.h"

#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/JniBackend.h"
#include "engine/platform/JniHost.h"
#include "game/model/DataManager.h"
#include "game/platform/MarlAdSDK.h"
#include "game/ui/VideoAdState.h"

#include <memory>
#include <string>

namespace
{
constexpr const char* kTag = "JniEntry";

// The class loader of the bridge's Java class (a local reference), or null when the class is not visible here.
// While JNI_OnLoad runs, FindClass searches the loader of the class that loaded this library: the app's.
jobject FindAppClassLoader(JNIEnv* pEnv)
{
    jclass pClass = pEnv->FindClass(strPackNameSDK);
    if (pClass == nullptr)
    {
        // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until
        // it is cleared.
        pEnv->ExceptionClear();
        LOG_INFO(kTag, "%s is not visible at load time; lookups use the calling thread's class loader", strPackNameSDK);
        return nullptr;
    }
    jobject pLoader = nullptr;
    // The class of a jclass object is java.lang.Class, which is where getClassLoader is declared.
    jclass pClassClass = pEnv->GetObjectClass(pClass);
    jmethodID pGetLoader =
        pClassClass ? pEnv->GetMethodID(pClassClass, "getClassLoader", "()Ljava/lang/ClassLoader;") : nullptr;
    if (pGetLoader != nullptr) pLoader = pEnv->CallObjectMethod(pClass, pGetLoader);
    // One check covers both failures: a method lookup that returned null and a getClassLoader call
    // that threw.
    if (pEnv->ExceptionCheck())
    {
        pEnv->ExceptionClear();
        pLoader = nullptr;
    }
    if (pClassClass != nullptr) pEnv->DeleteLocalRef(pClassClass);
    pEnv->DeleteLocalRef(pClass);
    return pLoader;
}
} // namespace

extern "C"
{
    JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* pVm, void* /*pReserved*/)
    {
        void* pEnvPtr = nullptr;
        if (pVm == nullptr || pVm->GetEnv(&pEnvPtr, JNI_VERSION_1_6) != JNI_OK || pEnvPtr == nullptr)
        {
            LOG_ERROR(kTag, "the JVM offers no JNI 1.6 environment; the Java side stays unreachable");
            // Returning a supported version lets the library finish loading; JNI_ERR would make
            // the load itself fail in Java.
            return JNI_VERSION_1_6;
        }
        JNIEnv* pEnv = static_cast<JNIEnv*>(pEnvPtr);
        jobject pLoader = FindAppClassLoader(pEnv);
        JavaBridge::GetInstance().SetBackend(std::make_unique<JniBackend>(pVm, pLoader));
        if (pLoader != nullptr) pEnv->DeleteLocalRef(pLoader); // the backend keeps its own global reference
        LOG_INFO(kTag, "Java bridge on the JVM");
        return JNI_VERSION_1_6;
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(JNIEnv* /*pEnv*/, jclass /*pClass*/)
    {
        VideoAdState::GetInstance().FinishState(true);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_MySignInSuccessd(JNIEnv* /*pEnv*/,
                                                                                          jobject /*pThis*/)
    {
        DataManager& data = DataManager::GetInstance();
        MarlAdSDK::setRankValue(data.GetUnlockLevelsTotal(), kRankBoardSolvedLevels);
        MarlAdSDK::setRankValue(data.GetCurHighScore(), kRankBoardArcadeScore);
    }

    JNIEXPORT void JNICALL Java_com_quillo_pentavo_free_MarlMainActivity_nativeSetHost(JNIEnv* pEnv, jclass,
                                                                                       jobject pHost, jstring pFilesDir)
    {
        std::string strFilesDir;
        if (pFilesDir != nullptr)
        {
            // Null here means the JVM could not provide the characters, so the path stays empty
            // and there is nothing to release.
            if (const char* sz = pEnv->GetStringUTFChars(pFilesDir, nullptr))
            {
                // Copied before the release, after which sz is no longer valid.
                strFilesDir = sz;
                pEnv->ReleaseStringUTFChars(pFilesDir, sz);
            }
        }
        JniHost::InstallForApp(pEnv, pHost, strFilesDir);
    }
}
