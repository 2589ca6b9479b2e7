#pragma once
// What both harness libraries' natives need: Java strings as std::string and native-method table entries.

#include <jni.h>

#include <string>

inline std::string ToString(JNIEnv* pEnv, jstring pStr)
{
    if (pStr == nullptr) return {};
    const char* sz = pEnv->GetStringUTFChars(pStr, nullptr);
    if (sz == nullptr) return {};
    std::string str = sz;
    pEnv->ReleaseStringUTFChars(pStr, sz);
    return str;
}

template <class F> JNINativeMethod Native(const char* szName, const char* szSignature, F* pfn)
{
    return JNINativeMethod{const_cast<char*>(szName), const_cast<char*>(szSignature), reinterpret_cast<void*>(pfn)};
}
