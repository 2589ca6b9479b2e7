/*
 * Answers bridge calls from a table of C++ functions keyed by class, method and signature text.
 * Registering, removing, looking up and calling share one mutex, which guards the table and is
 * released before a found function runs. The signature is part of the key, so "(I)V" and "(I)I"
 * under one name are separate entries.
 */
#include "engine/platform/NativeBackend.h"

std::string NativeBackend::Key(const std::string& strClass, const std::string& strMethod,
                               const std::string& strSignature)
{
    // '\n' cannot occur in a class name, a method name or a signature.
    return strClass + '\n' + strMethod + '\n' + strSignature;
}

void NativeBackend::Register(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                             Function fn)
{
    // An empty function is ignored and leaves an earlier entry in place, so calling a stored
    // function cannot throw std::bad_function_call.
    if (!fn) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapFunctions[Key(strClass, strMethod, strSignature)] = std::move(fn);
}

void NativeBackend::RegisterVoid(const std::string& strClass, const std::string& strMethod,
                                 const std::string& strSignature, std::function<void(const std::vector<JavaArg>&)> fn)
{
    // Tested here because the lambda below is never empty, so Register could not notice a missing
    // fn.
    if (!fn) return;
    Register(strClass, strMethod, strSignature,
             [fn = std::move(fn)](const std::vector<JavaArg>& vecArgs)
             {
                 fn(vecArgs);
                 return 0;
             });
}

void NativeBackend::Unregister(const std::string& strClass, const std::string& strMethod,
                               const std::string& strSignature)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapFunctions.erase(Key(strClass, strMethod, strSignature));
}

bool NativeBackend::Has(const std::string& strClass, const std::string& strMethod,
                        const std::string& strSignature) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapFunctions.count(Key(strClass, strMethod, strSignature)) != 0;
}

bool NativeBackend::CallStatic(const std::string& strClass, const std::string& strMethod,
                               const std::string& strSignature, const JavaSignature& signature,
                               const std::vector<JavaArg>& vecArgs, int& rnResult)
{
    Function fn;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapFunctions.find(Key(strClass, strMethod, strSignature));
        if (it == m_mapFunctions.end()) return false;
        fn = it->second; // a copy: the function may re-register or unregister itself while it runs
    }
    // Runs without the lock because std::mutex is not recursive: a function that registers or
    // unregisters would otherwise block on its own thread.
    const int n = fn(vecArgs);
    // A function stored under a 'V' signature may still return a number; it is dropped here.
    rnResult = signature.m_bReturnsInt ? n : 0;
    return true;
}
