/*
 * Calls static Java methods by name through a JVM. CallStatic gets the thread's environment, opens
 * a local reference frame, resolves class and method afresh, passes the arguments as a jvalue
 * array and closes the frame. The constructor prepares an optional class loader, which FindClass
 * falls back on. Pending Java exceptions are cleared between steps, since most JNI functions must
 * not be called while one is pending.
 */
#include "engine/platform/JniBackend.h"

#include "engine/core/Log.h"
#include "engine/platform/JniThread.h"

#include <algorithm>

namespace
{
constexpr const char* kTag = "JniBackend";
bool ClearException(JNIEnv* pEnv)
{
    return JniClearException(pEnv);
}
} // namespace

JniBackend::JniBackend(JavaVM* pVm, jobject pClassLoader) : m_pVm(pVm)
{
    if (!pClassLoader) return;
    JNIEnv* pEnv = GetEnv();
    if (!pEnv) return;
    jclass pLoaderClass = pEnv->FindClass("java/lang/ClassLoader");
    if (pLoaderClass)
        m_pLoadClass = pEnv->GetMethodID(pLoaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    ClearException(pEnv);
    // The loader is kept only when loadClass was found, so a non-null m_pClassLoader also means
    // m_pLoadClass is usable; FindClass tests just the former.
    if (m_pLoadClass) m_pClassLoader = pEnv->NewGlobalRef(pClassLoader);
    if (pLoaderClass) pEnv->DeleteLocalRef(pLoaderClass);
}

JniBackend::~JniBackend()
{
    if (!m_pClassLoader) return;
    if (JNIEnv* pEnv = GetEnv()) pEnv->DeleteGlobalRef(m_pClassLoader);
}

JNIEnv* JniBackend::GetEnv()
{
    return JniEnvForThread(m_pVm);
}

jclass JniBackend::FindClass(JNIEnv* pEnv, const std::string& strClass)
{
    jclass pClass = pEnv->FindClass(strClass.c_str());
    if (pClass || !m_pClassLoader)
    {
        ClearException(pEnv);
        return pClass;
    }
    ClearException(pEnv);
    // loadClass takes dotted names where JNI's FindClass takes slashes: "java/lang/String" becomes
    // "java.lang.String".
    std::string strDotted = strClass;
    std::replace(strDotted.begin(), strDotted.end(), '/', '.');
    jstring pName = pEnv->NewStringUTF(strDotted.c_str());
    if (!pName)
    {
        ClearException(pEnv);
        return nullptr;
    }
    jobject pFound = pEnv->CallObjectMethod(m_pClassLoader, m_pLoadClass, pName);
    pEnv->DeleteLocalRef(pName);
    if (ClearException(pEnv)) return nullptr;
    return static_cast<jclass>(pFound);
}

bool JniBackend::CallStatic(const std::string& strClass, const std::string& strMethod,
                            const std::string& /*strSignature*/, const JavaSignature& signature,
                            const std::vector<JavaArg>& vecArgs, int& rnResult)
{
    JNIEnv* pEnv = GetEnv();
    if (!pEnv) return false;
    // Whatever the call leaves behind in local references goes with this frame.
    if (pEnv->PushLocalFrame(16) != JNI_OK)
    {
        ClearException(pEnv);
        return false;
    }
    bool bFound = false;
    jclass pClass = FindClass(pEnv, strClass);
    jmethodID pMethod = nullptr;
    if (pClass)
    {
        // Rebuild the signature from the parsed form: only what was checked reaches the JVM.
        std::string strSig = "(";
        // Two parameters, int then float, with an int result give "(IF)I"; no parameters and no
        // result give "()V".
        for (eJavaArgType eType : signature.m_vecParams)
            strSig += eType == eJavaArgType::eJavaArgTypeInt ? 'I' : 'F';
        strSig += signature.m_bReturnsInt ? ")I" : ")V";
        pMethod = pEnv->GetStaticMethodID(pClass, strMethod.c_str(), strSig.c_str());
        ClearException(pEnv); // NoSuchMethodError
    }
    if (pMethod)
    {
        std::vector<jvalue> vecValues(vecArgs.size());
        for (size_t i = 0; i < vecArgs.size(); ++i)
        {
            if (vecArgs[i].IsInt())
                vecValues[i].i = vecArgs[i].m_nValue;
            else
                vecValues[i].f = vecArgs[i].m_fValue;
        }
        const jvalue* pValues = vecValues.empty() ? nullptr : vecValues.data();
        // Set before the call, so a method that throws still counts as found, with result 0. When
        // the lookup fails, rnResult is left untouched.
        bFound = true;
        if (signature.m_bReturnsInt)
        {
            const jint n = pEnv->CallStaticIntMethodA(pClass, pMethod, pValues);
            rnResult = static_cast<int>(n);
        }
        else
            pEnv->CallStaticVoidMethodA(pClass, pMethod, pValues);
        if (ClearException(pEnv))
        {
            LOG_WARN(kTag, "%s.%s threw; treated as answering 0", strClass.c_str(), strMethod.c_str());
            rnResult = 0;
        }
    }
    // Every path after the successful push must reach this pop, so an early return added above
    // would leave the frame open.
    pEnv->PopLocalFrame(nullptr);
    return bFound;
}
