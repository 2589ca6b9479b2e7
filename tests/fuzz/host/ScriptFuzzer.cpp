// libFuzzer target for the host's script language: arbitrary bytes as a script file. The parser accepts the whole
// file or names the line at fault; every accepted command must be one the runner can carry out.

#include "hosts/common/Script.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);
    // The game's own commands, as it registers them at launch.
    const auto fnGameCommand = [](const std::string& strName) { return strName == "drop" || strName == "place"; };
    const ScriptParseResult parsed = ParseScript(strText, "fuzz.txt", fnGameCommand);
    if (!parsed.bOk)
    {
        if (parsed.strError.rfind("fuzz.txt:", 0) != 0) __builtin_trap(); // a refusal names the file and line
        return 0;
    }
    for (const ScriptCommand& command : parsed.vecCommands)
    {
        if (command.nLine < 1 || command.nFrames < 0) __builtin_trap();
        if (!std::isfinite(command.v2From.x) || !std::isfinite(command.v2From.y) || !std::isfinite(command.v2To.x) ||
            !std::isfinite(command.v2To.y))
            __builtin_trap();
    }
    return 0;
}
