#pragma once
// The Java side played by C++ functions: a table keyed by class, method name and JNI signature, exactly what a
// JNI lookup would match on. The desktop host registers its services here; tests register fakes.

#include "engine/platform/JavaBridge.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class NativeBackend : public JavaBackend
{
public:
    // The result is used only by methods whose signature returns int.
    using Function = std::function<int(const std::vector<JavaArg>& vecArgs)>;

    // Adds or replaces the entry. A call with the same class and name but another signature does not find it.
    void Register(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                  Function fn);
    void RegisterVoid(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                      std::function<void(const std::vector<JavaArg>&)> fn);
    void Unregister(const std::string& strClass, const std::string& strMethod, const std::string& strSignature);
    bool Has(const std::string& strClass, const std::string& strMethod, const std::string& strSignature) const;

    bool CallStatic(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                    const JavaSignature& signature, const std::vector<JavaArg>& vecArgs, int& rnResult) override;
    std::string GetName() const override { return "native"; }

private:
    static std::string Key(const std::string& strClass, const std::string& strMethod, const std::string& strSignature);

    mutable std::mutex m_mutex; // never held while a function runs: it may call the bridge again
    std::map<std::string, Function> m_mapFunctions;
};
