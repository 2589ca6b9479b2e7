#pragma once
// The one logger. Every bad file, every fallback and every surprising state goes through here with a level.
// Lines go to stderr as "[level] tag: message". Tests may capture lines with Log::SetSink.

#include <functional>
#include <string>

enum class eLogLevel
{
    eLogLevelDebug = 0,
    eLogLevelInfo = 1,
    eLogLevelWarn = 2,
    eLogLevelError = 3,
};

namespace Log
{
// Lines below this level are dropped (default: info; PENTAVO_LOG=debug lowers it).
void SetLevel(eLogLevel eLevel);
eLogLevel GetLevel();

// Replaces the output (nullptr restores stderr). The sink is called under the logger's lock, from any thread.
void SetSink(std::function<void(eLogLevel, const std::string& strTag, const std::string& strMessage)> fnSink);

void Write(eLogLevel eLevel, const char* szTag, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
} // namespace Log

#define LOG_DEBUG(tag, ...) ::Log::Write(eLogLevel::eLogLevelDebug, tag, __VA_ARGS__)
#define LOG_INFO(tag, ...) ::Log::Write(eLogLevel::eLogLevelInfo, tag, __VA_ARGS__)
#define LOG_WARN(tag, ...) ::Log::Write(eLogLevel::eLogLevelWarn, tag, __VA_ARGS__)
#define LOG_ERROR(tag, ...) ::Log::Write(eLogLevel::eLogLevelError, tag, __VA_ARGS__)
