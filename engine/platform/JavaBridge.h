#pragma once
// The seam to the app's Java part: "look up a static method by class, name and JNI signature and call it".
//
// A call goes to the installed JavaBackend: JniBackend (a real JVM: Android, or a desktop JVM in tests),
// NativeBackend (C++ functions standing in for the Java side: the desktop services and test fakes), or none
// (SetBackend(nullptr), the start state: every lookup fails, as on a phone without the Java part).
//
// A method that cannot be found is skipped: a void call does nothing, an int call answers 0, and one debug log
// line names it. Signatures are checked before anything is called: only int (I) and float (F) parameters and a
// void (V) or int (I) result are supported, and the arguments must match the parameters in number and type; a
// call that does not fit is refused the same way as a missing method, with a warning, because handing JNI
// arguments of the wrong type is undefined behaviour on the Java side.
//
// Every call is recorded in order (class, method, signature, arguments, found, result) for tests and the host's
// state dump.
//
// Threads: meant for the game's main thread. The backend and the record are guarded, so a call from another
// thread is safe; a JNI backend attaches such a thread to the JVM.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class eJavaArgType
{
    eJavaArgTypeInt,
    eJavaArgTypeFloat,
};

struct JavaArg
{
    eJavaArgType m_eType = eJavaArgType::eJavaArgTypeInt;
    int m_nValue = 0;
    float m_fValue = 0.0f;

    JavaArg() = default;
    JavaArg(int n) : m_eType(eJavaArgType::eJavaArgTypeInt), m_nValue(n) {}     // implicit: {1, 0.5f} reads well
    JavaArg(float f) : m_eType(eJavaArgType::eJavaArgTypeFloat), m_fValue(f) {} // implicit, likewise
    bool IsInt() const { return m_eType == eJavaArgType::eJavaArgTypeInt; }
    bool operator==(const JavaArg& o) const
    {
        return m_eType == o.m_eType && (IsInt() ? m_nValue == o.m_nValue : m_fValue == o.m_fValue);
    }
    std::string ToString() const; // "3", "0.25"
};

// One parsed "(IF...)R" signature.
struct JavaSignature
{
    std::vector<eJavaArgType> m_vecParams;
    bool m_bReturnsInt = false;

    // False for anything outside the supported subset (other types, arrays, malformed text).
    static bool Parse(const std::string& strSignature, JavaSignature& rSignature);
    bool Accepts(const std::vector<JavaArg>& vecArgs) const;
};

class JavaBackend
{
public:
    virtual ~JavaBackend() = default;
    // Finds and calls the static method. Returns false when it cannot be found (nothing was called). For a method
    // returning int, rnResult receives its result. The bridge has already checked signature against arguments.
    virtual bool CallStatic(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                            const JavaSignature& signature, const std::vector<JavaArg>& vecArgs, int& rnResult) = 0;
    virtual std::string GetName() const = 0;
};

// One call as the bridge saw it.
struct JavaCall
{
    std::string m_strClass;
    std::string m_strMethod;
    std::string m_strSignature;
    std::vector<JavaArg> m_vecArgs;
    bool m_bFound = false; // the method existed and was called
    int m_nResult = 0;     // what an int call answered (0 when not found)
};

class JavaBridge
{
public:
    static JavaBridge& GetInstance();

    // Replaces the backend; nullptr means none. A call already running on another thread finishes on the old one.
    void SetBackend(std::unique_ptr<JavaBackend> pBackend);
    std::string GetBackendName(); // "none" without one

    int CallStaticInt(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                      const std::vector<JavaArg>& vecArgs = {});
    // Also accepts a method that returns int; its result is dropped.
    void CallStaticVoid(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                        const std::vector<JavaArg>& vecArgs = {});

    // The calls since the start or the last ClearCallLog, in the order the calls began: the newest
    // kCallLogLimit of them, so that the log of a process that runs for days stays small. Tests and the
    // headless host's state dump read it; no script or test makes nearly that many calls.
    static constexpr size_t kCallLogLimit = 4096;
    std::vector<JavaCall> GetCallLog();
    void ClearCallLog();

private:
    JavaBridge() = default;
    int Call(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
             const std::vector<JavaArg>& vecArgs, bool bWantInt);

    std::mutex m_mutex;
    std::shared_ptr<JavaBackend> m_pBackend;
    std::deque<JavaCall> m_deqCalls;
    uint64_t m_nCallsDropped = 0;  // calls that left the front of the log since the last ClearCallLog
    uint64_t m_nLogGeneration = 0; // bumped by ClearCallLog
};
