// libFuzzer target for the command line: the bytes split at NUL bytes are the arguments (as the kernel hands them
// to main). Parsing accepts them or names the argument at fault; accepted options must be usable as they are.

#include "hosts/desktop/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::vector<std::string> vecArgs(1);
    for (size_t i = 0; i < nSize; ++i)
    {
        if (pData[i] == 0)
            vecArgs.emplace_back();
        else
            vecArgs.back() += static_cast<char>(pData[i]);
    }
    const CommandLineResult parsed = ParseCommandLine(vecArgs);
    if (!parsed.bOk)
    {
        if (parsed.strError.empty()) __builtin_trap(); // a refusal says why
        return 0;
    }
    const CommandLine& options = parsed.options;
    if (options.nWindowWidth <= 0 || options.nWindowHeight <= 0 || options.nBenchFrames < 0) __builtin_trap();
    if (options.nTodayYear && (*options.nTodayMonth < 1 || *options.nTodayMonth > 12 || *options.nTodayDay < 1 ||
                               *options.nTodayDay > 31))
        __builtin_trap();
    return 0;
}
