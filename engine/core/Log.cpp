/*
 * Formats log lines and sends them to a sink if one is set, otherwise to stderr. One mutex guards
 * both the sink and the level, so lines from several threads do not mix. The starting level comes
 * from the environment.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
std::mutex g_mutexLog;
std::function<void(eLogLevel, const std::string&, const std::string&)> g_fnSink;

// The match is exact and case-sensitive; an unset or different value gives info.
eLogLevel InitialLevel()
{
    const char* sz = std::getenv("PENTAVO_LOG");
    if (sz && std::strcmp(sz, "debug") == 0)
        return eLogLevel::eLogLevelDebug;
    if (sz && std::strcmp(sz, "warn") == 0)
        return eLogLevel::eLogLevelWarn;
    if (sz && std::strcmp(sz, "error") == 0)
        return eLogLevel::eLogLevelError;
    return eLogLevel::eLogLevelInfo;
}

eLogLevel g_eLevel = InitialLevel();

const char* LevelName(eLogLevel e)
{
    switch (e)
    {
    case eLogLevel::eLogLevelDebug: return "debug";
    case eLogLevel::eLogLevelInfo: return "info";
    case eLogLevel::eLogLevelWarn: return "warn";
    case eLogLevel::eLogLevelError: return "error";
    }
    return "?";
}
} // namespace

namespace Log
{
void SetLevel(eLogLevel eLevel)
{
    std::lock_guard<std::mutex> lock(g_mutexLog);
    g_eLevel = eLevel;
}

eLogLevel GetLevel()
{
    std::lock_guard<std::mutex> lock(g_mutexLog);
    return g_eLevel;
}

void SetSink(std::function<void(eLogLevel, const std::string&, const std::string&)> fnSink)
{
    std::lock_guard<std::mutex> lock(g_mutexLog);
    g_fnSink = std::move(fnSink);
}

void Write(eLogLevel eLevel, const char* szTag, const char* szFormat, ...)
{
    char szBuffer[2048];
    va_list args;
    va_start(args, szFormat);
    // Formatted before taking the lock. Text beyond 2047 characters is cut off.
    std::vsnprintf(szBuffer, sizeof szBuffer, szFormat, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(g_mutexLog);
    // A sink gets every line, whatever the level. It must not log or call SetSink itself, because
    // the mutex is already held and is not recursive.
    if (g_fnSink)
    {
        g_fnSink(eLevel, szTag ? szTag : "", szBuffer);
        return;
    }
    if (eLevel < g_eLevel)
        return;
    std::fprintf(stderr, "[%s] %s: %s\n", LevelName(eLevel), szTag ? szTag : "", szBuffer);
}
} // namespace Log
