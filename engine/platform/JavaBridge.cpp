/*
 * Turns a textual request for a static Java method into a checked call on the installed backend.
 * Both public call methods go through Call, which logs the request, tests the arguments against
 * the signature, runs the backend and then writes the outcome into the log entry. One mutex guards
 * the backend pointer, the log and its counters. It is held before and after the backend runs but
 * not during it, so a called function may use the bridge itself.
 */
#include "engine/platform/JavaBridge.h"

#include "engine/core/Log.h"

#include <cstdio>

namespace
{
constexpr const char* kTag = "JavaBridge";

std::string DescribeArgs(const std::vector<JavaArg>& vecArgs)
{
    std::string str;
    for (const JavaArg& arg : vecArgs)
    {
        if (!str.empty()) str += ", ";
        str += arg.ToString();
    }
    return str;
}
} // namespace

std::string JavaArg::ToString() const
{
    if (IsInt()) return std::to_string(m_nValue);
    // %g prints at most six significant digits, so 32 characters are ample; floats that differ
    // only beyond that print alike.
    char sz[32];
    std::snprintf(sz, sizeof sz, "%g", static_cast<double>(m_fValue));
    return sz;
}

// Builds the result in a local and moves it out at the end, so rSignature is untouched when this
// returns false. For "(IF)V" the loop stops at i = 3, and 3 + 2 equals the size of 5.
bool JavaSignature::Parse(const std::string& strSignature, JavaSignature& rSignature)
{
    JavaSignature signature;
    if (strSignature.size() < 3 || strSignature.front() != '(') return false;
    size_t i = 1;
    for (; i < strSignature.size() && strSignature[i] != ')'; ++i)
    {
        if (strSignature[i] == 'I')
            signature.m_vecParams.push_back(eJavaArgType::eJavaArgTypeInt);
        else if (strSignature[i] == 'F')
            signature.m_vecParams.push_back(eJavaArgType::eJavaArgTypeFloat);
        else
            return false;
    }
    // Without a ')' the loop ends with i equal to the size, so this test refuses that text too and
    // keeps the read of strSignature[i + 1] in bounds.
    if (i + 2 != strSignature.size()) // exactly one result character after ')'
        return false;
    const char cResult = strSignature[i + 1];
    if (cResult != 'V' && cResult != 'I') return false;
    signature.m_bReturnsInt = cResult == 'I';
    rSignature = std::move(signature);
    return true;
}

bool JavaSignature::Accepts(const std::vector<JavaArg>& vecArgs) const
{
    // Equal sizes make the loop's index valid for both vectors. Types must match exactly: an int
    // argument for an 'F' parameter is refused, not converted.
    if (vecArgs.size() != m_vecParams.size()) return false;
    for (size_t i = 0; i < vecArgs.size(); ++i)
        if (vecArgs[i].m_eType != m_vecParams[i]) return false;
    return true;
}

JavaBridge& JavaBridge::GetInstance()
{
    static JavaBridge s_instance;
    return s_instance;
}

void JavaBridge::SetBackend(std::unique_ptr<JavaBackend> pBackend)
{
    // Declared outside the locked block because dropping the last reference runs the backend's
    // destructor, which may call into the JVM and should not hold up other users of the bridge.
    std::shared_ptr<JavaBackend> pOld;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pOld = std::move(m_pBackend);
        m_pBackend = std::move(pBackend);
    }
    // pOld dies here, outside the lock, unless a call on another thread still holds it.
}

std::string JavaBridge::GetBackendName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pBackend ? m_pBackend->GetName() : "none";
}

int JavaBridge::CallStaticInt(const std::string& strClass, const std::string& strMethod,
                              const std::string& strSignature, const std::vector<JavaArg>& vecArgs)
{
    return Call(strClass, strMethod, strSignature, vecArgs, true);
}

void JavaBridge::CallStaticVoid(const std::string& strClass, const std::string& strMethod,
                                const std::string& strSignature, const std::vector<JavaArg>& vecArgs)
{
    Call(strClass, strMethod, strSignature, vecArgs, false);
}

int JavaBridge::Call(const std::string& strClass, const std::string& strMethod, const std::string& strSignature,
                     const std::vector<JavaArg>& vecArgs, bool bWantInt)
{
    std::shared_ptr<JavaBackend> pBackend;
    uint64_t nIndex = 0; // counted from the last ClearCallLog, dropped calls included
    uint64_t nLogGeneration = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copied pointer keeps this backend alive until the call ends, even if SetBackend
        // replaces it meanwhile.
        pBackend = m_pBackend;
        // With 10 calls dropped and 4096 kept, the new call gets index 4106; its own push drops
        // one more, so it sits at 4106 - 11 = 4095, the last slot.
        nIndex = m_nCallsDropped + m_deqCalls.size();
        nLogGeneration = m_nLogGeneration;
        m_deqCalls.push_back(JavaCall{strClass, strMethod, strSignature, vecArgs, false, 0});
        if (m_deqCalls.size() > kCallLogLimit)
        {
            m_deqCalls.pop_front();
            ++m_nCallsDropped;
        }
    }

    JavaSignature signature;
    bool bFound = false;
    int nResult = 0;
    // Parse comes first because Accepts reads what it filled in. A refused call is already in the
    // log and stays there as not found with result 0.
    if (!JavaSignature::Parse(strSignature, signature) || !signature.Accepts(vecArgs) ||
        (bWantInt && !signature.m_bReturnsInt))
    {
        LOG_WARN(kTag, "refusing %s.%s%s with (%s): the arguments or the result do not fit the signature",
                 strClass.c_str(), strMethod.c_str(), strSignature.c_str(), DescribeArgs(vecArgs).c_str());
    }
    else if (!pBackend)
        LOG_DEBUG(kTag, "no Java side: skipping %s.%s%s", strClass.c_str(), strMethod.c_str(), strSignature.c_str());
    else
    {
        bFound = pBackend->CallStatic(strClass, strMethod, strSignature, signature, vecArgs, nResult);
        if (!bFound)
        {
            // Discards anything the backend wrote before it reported failure, so the caller and
            // the log both get 0.
            nResult = 0;
            LOG_DEBUG(kTag, "%s.%s%s not found (%s): skipped", strClass.c_str(), strMethod.c_str(),
                      strSignature.c_str(), pBackend->GetName().c_str());
        }
        else if (!signature.m_bReturnsInt)
            nResult = 0;
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // ClearCallLog may have run meanwhile (another thread, or the called function itself), and the entry may
        // have left the front of the log.
        if (nLogGeneration == m_nLogGeneration && nIndex >= m_nCallsDropped &&
            nIndex - m_nCallsDropped < m_deqCalls.size())
        {
            // The index was compared with m_nCallsDropped before the subtraction, because the
            // unsigned difference would wrap for an entry that has already left the log.
            JavaCall& call = m_deqCalls[static_cast<size_t>(nIndex - m_nCallsDropped)];
            call.m_bFound = bFound;
            call.m_nResult = nResult;
        }
    }
    return bWantInt ? nResult : 0;
}

std::vector<JavaCall> JavaBridge::GetCallLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<JavaCall>(m_deqCalls.begin(), m_deqCalls.end());
}

void JavaBridge::ClearCallLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deqCalls.clear();
    m_nCallsDropped = 0;
    // Counting restarts at 0, so a call still running could otherwise write its outcome into a
    // newer entry with the same index.
    ++m_nLogGeneration;
}
