#pragma once
// What a phone's app shell hands the library through JNI besides its calls: an object of its own that reads the
// app's packaged assets and writes the phone's log. The shell's object answers, by name and signature:
//   boolean hasAsset(String name)           a file of the packaged assets ("res/csb/start.csb")
//   byte[]  readAsset(String name)          its bytes, or null when it cannot be read
//   void    log(int level, String tag, String message)   level 0 debug, 1 info, 2 warn, 3 error
// (on Android: AssetManager.list/open and android.util.Log). A method it lacks is not called: no assets from it,
// or the log stays on stderr.
//
// Threads: both are called from whichever thread needs them (the texture loader reads pictures, every thread
// logs); such a thread is attached to the JVM for its lifetime.

#include "engine/store/FileSource.h"

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

class JniHost : public std::enable_shared_from_this<JniHost>
{
public:
    // Where the packaged assets are mounted in FileUtils: the default root of every asset name.
    static constexpr const char* kAssetMount = "assets:/";

    // What the app shell's nativeSetHost does, before it creates the application: pHost's assets become the
    // asset root and its log the log (each when it offers the methods), strFilesDir (the app's files folder)
    // the data directory of settings.db. A null host or an empty folder leaves that part as it was.
    static void InstallForApp(JNIEnv* pEnv, jobject pHost, const std::string& strFilesDir);

    // Takes a global reference to pHost. nullptr (logged) when it offers neither method set.
    static std::shared_ptr<JniHost> Create(JavaVM* pVm, JNIEnv* pEnv, jobject pHost);
    ~JniHost();
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool HasAssets() const { return m_pHasAsset != nullptr && m_pReadAsset != nullptr; }
    bool HasLog() const { return m_pLog != nullptr; }

    // The packaged assets as a file source for FileUtils (nullptr without the asset methods).
    std::shared_ptr<FileSource> MakeFileSource();
    // Sends every log line to the shell's log (nothing happens without the log method).
    void InstallLogSink();

    bool AssetExists(const std::string& strName);
    bool ReadAsset(const std::string& strName, std::vector<uint8_t>& vecOut);
    void Write(int nLevel, const std::string& strTag, const std::string& strMessage);

private:
    JniHost() = default;
    jstring NewString(JNIEnv* pEnv, const std::string& str);

    JavaVM* m_pVm = nullptr;
    jobject m_pHost = nullptr; // global reference
    jmethodID m_pHasAsset = nullptr;
    jmethodID m_pReadAsset = nullptr;
    jmethodID m_pLog = nullptr;
};
