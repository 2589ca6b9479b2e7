#pragma once
// Fuzz targets refuse thousands of inputs a second: the log stays quiet, and file names in the input (pictures,
// fonts, pages) resolve against a root that does not exist, so the file system is not walked for them.

#include "engine/core/Log.h"
#include "engine/store/FileUtils.h"

#include <string>

inline void QuietEngineForFuzzing()
{
    Log::SetLevel(eLogLevel::eLogLevelError);
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    FileUtils::GetInstance().SetDefaultRoot("/nonexistent-pentavo-fuzz-root");
}
