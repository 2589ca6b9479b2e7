/*
 * Translates script text into a list of commands without running any of them. Each line is
 * trimmed, split into words and matched by its first word; the matching branch checks the
 * arguments and fills the fields that command uses. The first bad line ends parsing with an error
 * and an empty list, so a caller gets either the whole script or nothing. Names that are not built
 * in are offered to the caller's test and stored as hook commands.
 */
#include "hosts/common/Script.h"

#include "hosts/common/TextParse.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/pointer.h>

#include <cmath>
#include <sstream>

namespace
{
// Longer waits are almost certainly a typo (and would hang a test run for hours).
constexpr float kMaxSeconds = 86400.0f;
// White space is what the word splitter (operator>>) skips: a line of a vertical tab or a form feed alone must
// count as blank, not as a command without a name.
constexpr const char* kSpace = " \t\r\n\v\f";

// A string of white space alone gives an empty string; the early return also keeps npos out of the
// length calculation below.
std::string Trim(const std::string& str)
{
    const size_t nBegin = str.find_first_not_of(kSpace);
    if (nBegin == std::string::npos) return "";
    const size_t nEnd = str.find_last_not_of(kSpace);
    return str.substr(nBegin, nEnd - nBegin + 1);
}

std::vector<std::string> SplitWords(const std::string& str)
{
    std::vector<std::string> vecWords;
    std::istringstream stream(str);
    std::string strWord;
    while (stream >> strWord)
        vecWords.push_back(strWord);
    return vecWords;
}

// Everything after the first nSkip words, trimmed (file names and JSON literals may hold spaces).
std::string RestAfterWords(const std::string& str, int nSkip)
{
    // Each round moves to the start of a word and then to the space behind it. For `expect /a "x
    // y"` with two words skipped, the rest is `"x  y"` with both inner spaces kept, which joining
    // split words would lose. If the line ends too early the result is empty.
    size_t nPos = 0;
    for (int i = 0; i < nSkip; ++i)
    {
        nPos = str.find_first_not_of(kSpace, nPos);
        if (nPos == std::string::npos) return "";
        nPos = str.find_first_of(kSpace, nPos);
        if (nPos == std::string::npos) return "";
    }
    return Trim(str.substr(nPos));
}
} // namespace

// Half a second gives 30 frames. Short times round to the nearest frame, so 0.01 s (0.6 frames)
// gives 1 and 0.008 s (0.48 frames) gives 0.
int SecondsToFrames(float fSeconds)
{
    return static_cast<int>(std::llround(static_cast<double>(fSeconds) * 60.0));
}

ScriptParseResult ParseScript(const std::string& strText, const std::string& strScriptName,
                              const std::function<bool(const std::string&)>& fnIsExtraCommand)
{
    ScriptParseResult result;
    // Editors on some systems start the file with a byte-order mark; it is not part of the first command.
    const bool bBom = strText.rfind("\xEF\xBB\xBF", 0) == 0;
    // The mark takes three bytes; left in place, it would become part of the first word and make
    // that command unknown.
    std::istringstream stream(bBom ? strText.substr(3) : strText);
    std::string strRawLine;
    int nLine = 0;
    while (std::getline(stream, strRawLine))
    {
        // Counted before blank and comment lines are skipped, so error messages carry the line
        // number an editor shows.
        ++nLine;
        const std::string strLine = Trim(strRawLine);
        // A '#' starts a comment only at the beginning of a line; later in a line it belongs to
        // the arguments. Trimming has already removed the '\r' of Windows line ends.
        if (strLine.empty() || strLine[0] == '#') continue;

        ScriptCommand cmd;
        cmd.nLine = nLine;
        cmd.strText = strLine;
        // Commands collected so far are dropped, so a failed result cannot be run in part by
        // mistake.
        auto fail = [&](const std::string& strWhy)
        {
            result.bOk = false;
            result.vecCommands.clear();
            result.strError = strScriptName + ":" + std::to_string(nLine) + ": " + strWhy + " in '" + strLine + "'";
            return result;
        };

        const std::vector<std::string> vecWords = SplitWords(strLine);
        // The first word exists because the line is not empty after trimming, and kSpace covers
        // the same characters the splitter skips.
        const std::string& strName = vecWords[0];
        const size_t nArgs = vecWords.size() - 1;

        // The count must match exactly, so "tap 10 20 30" is refused and the third number is not
        // silently dropped.
        auto numbers = [&](size_t nCount, float* pOut)
        {
            if (nArgs != nCount) return false;
            for (size_t i = 0; i < nCount; ++i)
                if (!ParseFloat(vecWords[i + 1], pOut[i])) return false;
            return true;
        };
        // Written as two positive comparisons, so a NaN fails as well. The upper limit also keeps
        // the frame count within an int: 86400 s is 5184000 frames.
        auto seconds = [&](float f) { return f >= 0.0f && f <= kMaxSeconds; };

        // Five places are enough for drag, the command with the most numbers.
        float arrNum[5] = {};
        if (strName == "wait")
        {
            if (!numbers(1, arrNum) || !seconds(arrNum[0]))
                return fail("wait needs one duration in seconds (0 to 86400)");
            cmd.eOp = eScriptOp::eScriptOpWait;
            cmd.nFrames = SecondsToFrames(arrNum[0]);
        }
        else if (strName == "down" || strName == "move" || strName == "up" || strName == "down2" || strName == "up2" ||
                 strName == "tap")
        {
            if (!numbers(2, arrNum)) return fail(strName + " needs two numbers X Y");
            cmd.eOp = strName == "down"    ? eScriptOp::eScriptOpDown
                      : strName == "move"  ? eScriptOp::eScriptOpMove
                      : strName == "up"    ? eScriptOp::eScriptOpUp
                      : strName == "down2" ? eScriptOp::eScriptOpDown2
                      : strName == "up2"   ? eScriptOp::eScriptOpUp2
                                           : eScriptOp::eScriptOpTap;
            cmd.v2From = {arrNum[0], arrNum[1]};
        }
        else if (strName == "drag")
        {
            if (!numbers(5, arrNum) || !seconds(arrNum[4]))
                return fail("drag needs X1 Y1 X2 Y2 and a duration in seconds (0 to 86400)");
            cmd.eOp = eScriptOp::eScriptOpDrag;
            cmd.v2From = {arrNum[0], arrNum[1]};
            cmd.v2To = {arrNum[2], arrNum[3]};
            cmd.nFrames = SecondsToFrames(arrNum[4]);
        }
        else if (strName == "tapnode")
        {
            cmd.strArg = RestAfterWords(strLine, 1);
            // A slash at either end or two in a row would make an empty name in the path, which
            // can match no node, so it is reported here instead of during the run.
            if (cmd.strArg.empty() || cmd.strArg.front() == '/' || cmd.strArg.back() == '/' ||
                cmd.strArg.find("//") != std::string::npos)
                return fail("tapnode needs a node path NAME/NAME/...");
            cmd.eOp = eScriptOp::eScriptOpTapNode;
        }
        else if (strName == "key")
        {
            if (nArgs != 1 || vecWords[1] != "back") return fail("key knows only 'back'");
            cmd.eOp = eScriptOp::eScriptOpKeyBack;
        }
        else if (strName == "background" || strName == "foreground" || strName == "quit")
        {
            if (nArgs != 0) return fail(strName + " takes no arguments");
            cmd.eOp = strName == "background"   ? eScriptOp::eScriptOpBackground
                      : strName == "foreground" ? eScriptOp::eScriptOpForeground
                                                : eScriptOp::eScriptOpQuit;
        }
        else if (strName == "today")
        {
            if (nArgs != 1 || !ParseDate(vecWords[1], cmd.nYear, cmd.nMonth, cmd.nDay))
                return fail("today needs a date YYYY-MM-DD");
            cmd.eOp = eScriptOp::eScriptOpToday;
        }
        else if (strName == "resize")
        {
            if (nArgs != 1 || !ParseSize(vecWords[1], cmd.nWidth, cmd.nHeight))
                return fail("resize needs WIDTHxHEIGHT in pixels");
            cmd.eOp = eScriptOp::eScriptOpResize;
        }
        else if (strName == "screenshot" || strName == "dump")
        {
            // Takes the rest of the line, so a file name may hold spaces and needs no quotes.
            cmd.strArg = RestAfterWords(strLine, 1);
            if (cmd.strArg.empty()) return fail(strName + " needs a file name");
            cmd.eOp = strName == "screenshot" ? eScriptOp::eScriptOpScreenshot : eScriptOp::eScriptOpDump;
        }
        else if (strName == "expect")
        {
            if (nArgs < 2) return fail("expect needs a JSON pointer and a JSON value");
            cmd.strArg = vecWords[1];
            // Cut from the line itself because a JSON string may contain spaces. The pointer is a
            // single word, so a key with a space in it cannot be written here.
            cmd.strValue = RestAfterWords(strLine, 2);
            const rapidjson::Pointer pointer(cmd.strArg.c_str(), cmd.strArg.size());
            if (!pointer.IsValid()) return fail("'" + cmd.strArg + "' is not a JSON pointer");
            rapidjson::Document docValue;
            // The parsed value is used only for this check; the command keeps the text, and the
            // runner parses it again when it compares.
            docValue.Parse(cmd.strValue.c_str(), cmd.strValue.size());
            if (docValue.HasParseError())
                return fail("'" + cmd.strValue + "' is not a JSON value (" +
                            rapidjson::GetParseError_En(docValue.GetParseError()) + ")");
            cmd.eOp = eScriptOp::eScriptOpExpect;
        }
        else if (fnIsExtraCommand && fnIsExtraCommand(strName))
        {
            cmd.eOp = eScriptOp::eScriptOpHook;
            cmd.strArg = strName;
            // The arguments are passed on unchecked, without the name; a wrong one shows up when
            // the command runs.
            cmd.vecWords.assign(vecWords.begin() + 1, vecWords.end());
        }
        else
            return fail("unknown command '" + strName + "'");
        result.vecCommands.push_back(std::move(cmd));
    }
    // Reached when no line failed, so a script of nothing but blanks and comments is valid and
    // holds no commands.
    result.bOk = true;
    return result;
}
