#include "engine/platform/JniHost.h"

#include "engine/core/Log.h"
#include "engine/platform/JniThread.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"

#include <cstdio>

namespace
{
constexpr const char* kTag = "JniHost";

class JniAssetSource : public FileSource
{
public:
    explicit JniAssetSource(std::shared_ptr<JniHost> pHost) : m_pHost(std::move(pHost)) {}
    bool Exists(const std::string& strName) override { return m_pHost->AssetExists(strName); }
    bool Read(const std::string& strName, std::vector<uint8_t>& vecOut) override
    {
        return m_pHost->ReadAsset(strName, vecOut);
    }

private:
    std::shared_ptr<JniHost> m_pHost;
};

// The log sink runs under the logger's lock: a line that the Java side's own failure would log must not come
// back into the logger.
void WriteStderr(const std::string& strTag, const std::string& strMessage)
{
    std::fprintf(stderr, "[warn] %s: %s\n", strTag.c_str(), strMessage.c_str());
}
} // namespace

std::shared_ptr<JniHost> JniHost::Create(JavaVM* pVm, JNIEnv* pEnv, jobject pHost)
{
    if (pVm == nullptr || pEnv == nullptr || pHost == nullptr) return nullptr;
    std::shared_ptr<JniHost> p(new JniHost());
    p->m_pVm = pVm;
    jclass pClass = pEnv->GetObjectClass(pHost);
    auto method = [&](const char* szName, const char* szSig)
    {
        jmethodID pId = pEnv->GetMethodID(pClass, szName, szSig);
        JniClearException(pEnv); // NoSuchMethodError: the shell does not offer it
        return pId;
    };
    p->m_pHasAsset = method("hasAsset", "(Ljava/lang/String;)Z");
    p->m_pReadAsset = method("readAsset", "(Ljava/lang/String;)[B");
    p->m_pLog = method("log", "(ILjava/lang/String;Ljava/lang/String;)V");
    pEnv->DeleteLocalRef(pClass);
    if (!p->HasAssets() && !p->HasLog())
    {
        LOG_WARN(kTag, "the host object offers neither hasAsset/readAsset nor log");
        return nullptr;
    }
    p->m_pHost = pEnv->NewGlobalRef(pHost);
    return p;
}

JniHost::~JniHost()
{
    if (m_pHost == nullptr) return;
    if (JNIEnv* pEnv = JniEnvForThread(m_pVm)) pEnv->DeleteGlobalRef(m_pHost);
}

std::shared_ptr<FileSource> JniHost::MakeFileSource()
{
    if (!HasAssets()) return nullptr;
    return std::make_shared<JniAssetSource>(shared_from_this());
}

void JniHost::InstallLogSink()
{
    if (!HasLog()) return;
    std::weak_ptr<JniHost> pWeak = weak_from_this();
    // Lines below the logger's level stay out of the phone's log, as they stay off stderr (the level is read
    // now: the sink runs under the logger's lock).
    const eLogLevel eLowest = Log::GetLevel();
    Log::SetSink(
        [pWeak, eLowest](eLogLevel eLevel, const std::string& strTag, const std::string& strMessage)
        {
            if (eLevel < eLowest) return;
            if (const std::shared_ptr<JniHost> p = pWeak.lock())
                p->Write(static_cast<int>(eLevel), strTag, strMessage);
            else
                WriteStderr(strTag, strMessage);
        });
}

jstring JniHost::NewString(JNIEnv* pEnv, const std::string& str)
{
    // NewStringUTF wants modified UTF-8; our names and lines are ASCII or plain UTF-8, which reads the same
    // but for NUL and characters beyond the BMP, which they do not hold.
    jstring p = pEnv->NewStringUTF(str.c_str());
    if (p == nullptr) JniClearException(pEnv);
    return p;
}

bool JniHost::AssetExists(const std::string& strName)
{
    JNIEnv* pEnv = JniEnvForThread(m_pVm);
    if (pEnv == nullptr || !HasAssets()) return false;
    jstring pName = NewString(pEnv, strName);
    if (pName == nullptr) return false;
    const jboolean b = pEnv->CallBooleanMethod(m_pHost, m_pHasAsset, pName);
    pEnv->DeleteLocalRef(pName);
    if (JniClearException(pEnv))
    {
        LOG_WARN(kTag, "hasAsset(%s) threw; taken as absent", strName.c_str());
        return false;
    }
    return b == JNI_TRUE;
}

bool JniHost::ReadAsset(const std::string& strName, std::vector<uint8_t>& vecOut)
{
    vecOut.clear();
    JNIEnv* pEnv = JniEnvForThread(m_pVm);
    if (pEnv == nullptr || !HasAssets()) return false;
    jstring pName = NewString(pEnv, strName);
    if (pName == nullptr) return false;
    auto pBytes = static_cast<jbyteArray>(pEnv->CallObjectMethod(m_pHost, m_pReadAsset, pName));
    pEnv->DeleteLocalRef(pName);
    if (JniClearException(pEnv))
    {
        LOG_WARN(kTag, "readAsset(%s) threw", strName.c_str());
        return false;
    }
    if (pBytes == nullptr) return false;
    const jsize n = pEnv->GetArrayLength(pBytes);
    vecOut.resize(static_cast<size_t>(n));
    if (n > 0) pEnv->GetByteArrayRegion(pBytes, 0, n, reinterpret_cast<jbyte*>(vecOut.data()));
    pEnv->DeleteLocalRef(pBytes);
    if (JniClearException(pEnv))
    {
        vecOut.clear();
        return false;
    }
    return true;
}

void JniHost::Write(int nLevel, const std::string& strTag, const std::string& strMessage)
{
    JNIEnv* pEnv = JniEnvForThread(m_pVm, false);
    if (pEnv == nullptr || !HasLog())
    {
        WriteStderr(strTag, strMessage);
        return;
    }
    jstring pTag = NewString(pEnv, strTag);
    jstring pMessage = NewString(pEnv, strMessage);
    if (pTag != nullptr && pMessage != nullptr) pEnv->CallVoidMethod(m_pHost, m_pLog, nLevel, pTag, pMessage);
    if (pTag != nullptr) pEnv->DeleteLocalRef(pTag);
    if (pMessage != nullptr) pEnv->DeleteLocalRef(pMessage);
    if (JniClearException(pEnv) || pTag == nullptr || pMessage == nullptr) WriteStderr(strTag, strMessage);
}

void JniHost::InstallForApp(JNIEnv* pEnv, jobject pHost, const std::string& strFilesDir)
{
    JavaVM* pVm = nullptr;
    if (pEnv == nullptr || pEnv->GetJavaVM(&pVm) != JNI_OK) return;
    // Kept until the next call or the process's end: the loader thread may still read through it, and at exit
    // the JVM may already be gone, so its global reference is left to the process.
    static std::shared_ptr<JniHost>* s_pHeld = new std::shared_ptr<JniHost>();
    std::shared_ptr<JniHost> pNew = pHost != nullptr ? Create(pVm, pEnv, pHost) : nullptr;
    FileUtils& files = FileUtils::GetInstance();
    if (pNew && pNew->HasLog()) pNew->InstallLogSink();
    if (std::shared_ptr<FileSource> pSource = pNew ? pNew->MakeFileSource() : nullptr)
    {
        files.SetFileSource(std::move(pSource), kAssetMount);
        files.SetDefaultRoot(kAssetMount);
        LOG_INFO(kTag, "assets from the app's package (%s)", kAssetMount);
    }
    *s_pHeld = std::move(pNew);
    if (!strFilesDir.empty())
    {
        files.SetWritablePath(strFilesDir);
        SettingsStore::SetDataDir(files.GetWritablePath());
        LOG_INFO(kTag, "saves in %s", strFilesDir.c_str());
    }
}
