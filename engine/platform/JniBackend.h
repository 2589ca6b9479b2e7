#pragma once
// The Java side through a real JVM (Android, or a desktop JVM in tests). The JavaVM is handed to us by whoever
// owns it (JNI_OnLoad, or a test that created the VM); this backend never creates or destroys one.
//
// Every call: get the thread's JNIEnv (attaching the thread when it is not attached yet; it is detached again
// when the thread ends), find the class, find the static method by name and signature, call it with a jvalue
// array (so floats reach Java as floats, not as promoted doubles). A class or method that cannot be found, and an
// exception thrown by the Java method, are cleared and reported as "not found" / result 0. Local references are
// released after each call; nothing is cached between calls.
//
// On Android a thread the app did not start from Java sees only the system class loader, so FindClass would not
// see the app's classes there: pass the app's ClassLoader and it is used when FindClass fails.

#include "engine/platform/JavaBridge.h"

#include <jni.h>

class JniBackend : public JavaBackend
{
public:
    // pClassLoader: optional java.lang.ClassLoader (a local or global reference); the backend keeps its own
    // global reference.
    explicit JniBackend(JavaVM* pVm, jobject pClassLoader = nullptr);
    ~JniBackend() override;
    JniBackend(const JniBackend&) = delete;
    JniBackend& operator=(const JniBackend&) = delete;

    bool CallStatic(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                    const JavaSignature& signature, const std::vector<JavaArg>& vecArgs, int& rnResult) override;
    std::string GetName() const override { return "jni"; }

    // The calling thread's environment, attaching it when needed; nullptr without a usable VM.
    JNIEnv* GetEnv();

private:
    jclass FindClass(JNIEnv* pEnv, const std::string& strClass);

    JavaVM* m_pVm = nullptr;
    jobject m_pClassLoader = nullptr; // global reference
    jmethodID m_pLoadClass = nullptr; // ClassLoader.loadClass(String)
};
