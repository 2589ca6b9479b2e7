/*
 * Turns raw level collections into finished packs and encrypts data files, as separate runs over
 * one object's storage. Filtering loads the collections into m_vecToolMaps, searches them with a
 * trie for boards that extend another board, notes the groups in m_vecFind and then writes what is
 * left, so the search has to come before the writing. Merging queues filtered levels by piece
 * count and deals them out to the packs by recipe. A file that cannot be written is counted in
 * m_nFailures and the run goes on, an unreadable level collection only logs a warning, and a
 * directory that cannot be listed ends the process.
 */
#include "game/model/tools/LevelTools.h"

#include "engine/core/Log.h"
#include "engine/store/XXTea.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

namespace
{
constexpr const char* kTag = "leveltools";

// An empty directory gives the bare name, so the path is relative to the working directory instead
// of starting at the root. A directory that already ends in a slash gets no second one.
std::string JoinPath(const std::string& strDir, const std::string& strName)
{
    if (strDir.empty()) return strName;
    if (strDir.back() == '/') return strDir + strName;
    return strDir + "/" + strName;
}

// Cell classes for the repeat search: the codes of two playable cells never matter, only which cells exist.
enum eCellClass : uint8_t
{
    eCellClassVoid = 0,
    eCellClassFixed = 1,
    eCellClassPlayable = 2,
    eCellClassRowEnd = 3,
};

// Compares the exact text, not the number: "00" or an empty code counts as playable here, although
// CountPieces does not see a piece in either.
uint8_t ClassOf(const std::string& strCode)
{
    if (strCode == "-1") return eCellClassVoid;
    if (strCode == "0") return eCellClassFixed;
    return eCellClassPlayable;
}

// All levels, each spelled as its cell classes with a row-end mark after every row, stored in one trie. A level B
// repeats a stored level A when every row of A is a prefix of B's row of the same index: walking B's rows
// through the trie, every row-end branch met on the way is a way A's row could have ended, and the levels
// stored where A's last row ended are the ones B repeats.
class RepeatIndex
{
public:
    // Keeps a reference to vecLevels, which must therefore outlive the index and stay unchanged.
    // The trie is complete after construction; later walks only read it.
    explicit RepeatIndex(const std::vector<std::vector<std::vector<uint8_t>>>& vecLevels)
        : m_vecLevels(vecLevels), m_vecNext(vecLevels.size(), -1)
    {
        // The root is node 0, and both the insertion below and the walk in ForEachRepeated start
        // from it.
        m_vecNodes.push_back({});
        for (std::size_t nId = 0; nId < vecLevels.size(); ++nId)
        {
            int nNode = 0;
            for (const auto& vecRow : vecLevels[nId])
            {
                for (uint8_t nClass : vecRow)
                    nNode = Child(nNode, nClass);
                nNode = Child(nNode, eCellClassRowEnd);
            }
            // Levels with identical classes end at the same node and are chained, newest first. If
            // levels 4 and 9 are alike, the node holds 9, m_vecNext[9] is 4 and m_vecNext[4] is
            // -1, which ends the chain.
            m_vecNext[nId] = m_vecNodes[nNode].nFirstLevel;
            m_vecNodes[nNode].nFirstLevel = static_cast<int>(nId);
        }
    }

    // Every stored level other than nId that level nId repeats, in no particular order.
    template <class Fn> void ForEachRepeated(int nId, Fn&& fnVisit)
    {
        const auto& vecRows = m_vecLevels[nId];
        // The stack is a member so that its memory is reused between calls. The visitor must not
        // call ForEachRepeated on the same index, because that would clear the walk in progress.
        m_vecStack.clear();
        m_vecStack.push_back({0, 0});
        while (!m_vecStack.empty())
        {
            // A copy, since the entry is popped at once and later pushes may move the stack's
            // storage. nNode is a place where nRow rows of some stored level have ended. A trie
            // node has a single path from the root, so a level is reported at most once per call.
            const auto [nNode, nRow] = m_vecStack.back();
            m_vecStack.pop_back();
            // Levels ending here may have fewer rows than level nId; they are reported before the
            // next row is walked, so a board of two rows is found inside one of three.
            for (int nOther = m_vecNodes[nNode].nFirstLevel; nOther >= 0; nOther = m_vecNext[nOther])
                if (nOther != nId) fnVisit(nOther);
            if (nRow >= static_cast<int>(vecRows.size())) continue;
            const auto& vecRow = vecRows[nRow];
            int nAt = nNode;
            for (std::size_t t = 0;; ++t)
            {
                // The row end is looked up before the length check, so a stored row as long as
                // this one also matches. For a row of three cells t runs from 0 to 3: the stored
                // row may have 0, 1, 2 or 3 cells, and vecRow[3] is never read.
                const int nEnd = m_vecNodes[nAt].aChild[eCellClassRowEnd];
                if (nEnd >= 0) m_vecStack.push_back({nEnd, nRow + 1});
                if (t == vecRow.size()) break;
                nAt = m_vecNodes[nAt].aChild[vecRow[t]];
                // No stored row continues with this class, so longer prefixes cannot match either.
                // Shorter ones already found stay on the stack.
                if (nAt < 0) break;
            }
        }
    }

private:
    struct tagNode
    {
        // Indexed directly by eCellClass, so a new class value needs a larger array here.
        int aChild[4] = {-1, -1, -1, -1};
        int nFirstLevel = -1;
    };

    // Returns the child for nClass and creates it if needed. It works with indices, not
    // references, because push_back may move all nodes. The new index is the size before the push.
    int Child(int nNode, uint8_t nClass)
    {
        if (m_vecNodes[nNode].aChild[nClass] < 0)
        {
            m_vecNodes[nNode].aChild[nClass] = static_cast<int>(m_vecNodes.size());
            m_vecNodes.push_back({});
        }
        return m_vecNodes[nNode].aChild[nClass];
    }

    const std::vector<std::vector<std::vector<uint8_t>>>& m_vecLevels;
    std::vector<tagNode> m_vecNodes;
    std::vector<int> m_vecNext;
    std::vector<std::pair<int, int>> m_vecStack;
};

// A true result only means the stream took the bytes. Buffered data can still fail to reach the
// disk, so callers must check fclose as well.
bool WriteLevelLine(std::FILE* pFile, const LevelMap& vecMap)
{
    std::string strLine = ToolText::JoinMapLine(vecMap);
    strLine += '\n';
    return std::fwrite(strLine.data(), 1, strLine.size(), pFile) == strLine.size();
}
} // namespace

// The limits add up to at most 4470 lines: 28 files of 60, 18 of 100, 2 of 80, 2 of 100 and 3 of
// 210.
std::vector<int> LevelTools::FilterLevelCounts()
{
    std::vector<int> vecCounts;
    for (int n = 1; n <= kFilterFiles; ++n)
    {
        if (n <= 28)
            vecCounts.push_back(60);
        else if (n <= 46)
            vecCounts.push_back(100);
        else if (n <= 48)
            vecCounts.push_back(80);
        else if (n <= 50)
            vecCounts.push_back(100);
        else
            vecCounts.push_back(210);
    }
    return vecCounts;
}

const std::vector<std::vector<std::pair<int, int>>>& LevelTools::PackRecipes()
{
    // Each recipe adds up to 200 levels. Piece counts 7 and 8 occur in two packs each, so
    // MergeData needs 200 levels of both to fill them. The table is static, which keeps the
    // returned reference valid after the call.
    static const std::vector<std::vector<std::pair<int, int>>> s_vecRecipes = {
        {{3, 20}, {4, 70}, {5, 110}}, {{6, 100}, {7, 100}},           {{7, 100}, {8, 100}},
        {{8, 100}, {9, 100}},         {{10, 95}, {11, 95}, {12, 10}},
    };
    return s_vecRecipes;
}

void LevelTools::ReadCollection(const std::string& strPath, int nMaxLines, std::vector<LevelMap>& vecLevels)
{
    std::string strText;
    if (!ToolText::ReadFile(strPath, strText))
    {
        LOG_WARN(kTag, "%s: cannot be read, no levels from it", strPath.c_str());
        return;
    }
    // A negative limit would mean "no limit" to SplitLines, so it is raised to 0 and reads
    // nothing. The lines are views into strText, which has to stay alive through the loop.
    for (std::string_view strLine : ToolText::SplitLines(strText, std::max(0, nMaxLines)))
        vecLevels.push_back(ToolText::ParseMapLine(strLine));
}

void LevelTools::FilterMap()
{
    m_vecLevelCt = FilterLevelCounts();
    for (int n = 1; n <= kFilterFiles; ++n)
    {
        // The entry is added even if the file turns out to be unreadable, so that file n stays at
        // index n-1. The reference is only good until the next emplace_back.
        std::vector<LevelMap>& vecLevels = m_vecToolMaps.emplace_back();
        ReadCollection(JoinPath(m_strSourceDir, "data_b/" + std::to_string(n) + ".txt"), m_vecLevelCt[n - 1],
                       vecLevels);
    }
    FindRepeats();
    WriteData();
}

// A level repeats another when it has at least its rows and each of those starts with the other's
// row. Take three one-row levels in reading order: 0 with three playable cells, 1 with two, 2 with
// two and a void. Level 0 extends level 1, but level 1 comes later, so both lead. Level 2 extends
// the earlier leader 1 and does not lead. The group of level 1 is then 0 and 2, and WriteData
// keeps only level 1.
void LevelTools::FindRepeats()
{
    // Flatten every level into cell classes; ids run in file and line order.
    std::vector<std::pair<int, int>> vecPos;
    std::vector<std::vector<std::vector<uint8_t>>> vecClasses;
    for (std::size_t f = 0; f < m_vecToolMaps.size(); ++f)
        for (std::size_t k = 0; k < m_vecToolMaps[f].size(); ++k)
        {
            vecPos.emplace_back(static_cast<int>(f), static_cast<int>(k));
            auto& vecLevel = vecClasses.emplace_back();
            for (const auto& vecRow : m_vecToolMaps[f][k])
            {
                auto& vecOut = vecLevel.emplace_back();
                vecOut.reserve(vecRow.size());
                for (const std::string& strCode : vecRow)
                    vecOut.push_back(ClassOf(strCode));
            }
        }
    const int nLevels = static_cast<int>(vecPos.size());
    // Built only once vecClasses is complete, because the index refers to it. Its level ids are
    // the positions in vecPos.
    RepeatIndex index(vecClasses);

    // A level leads a group unless it repeats an earlier leader: those are exactly the levels that the walk in
    // file and line order neither skips nor finds listed as someone's repeat when it reaches them.
    std::vector<char> vecLeader(nLevels, 0);
    for (int nId = 0; nId < nLevels; ++nId)
    {
        bool bRepeat = false;
        index.ForEachRepeated(nId,
                              [&](int nOther)
                              {
                                  // Ids are decided in ascending order, so the leader flag of a
                                  // smaller id is already final here. Of two identical boards,
                                  // which repeat each other, the first one read leads.
                                  if (nOther < nId && vecLeader[nOther]) bRepeat = true;
                              });
        vecLeader[nId] = bRepeat ? 0 : 1;
    }

    // A leader's group: every other level that repeats it, in file and line order.
    std::vector<std::vector<int>> vecSame(nLevels);
    // Needs all leader flags, because a leader can also be repeated by a level that was read
    // before it. Ascending nId keeps each group in file and line order.
    for (int nId = 0; nId < nLevels; ++nId)
        index.ForEachRepeated(nId,
                              [&](int nOther)
                              {
                                  if (vecLeader[nOther]) vecSame[nOther].push_back(nId);
                              });
    for (int nId = 0; nId < nLevels; ++nId)
    {
        // Leaders without repeats get no entry, so a level missing from m_vecFind is simply
        // written.
        if (!vecLeader[nId] || vecSame[nId].empty()) continue;
        tagFind& find = m_vecFind.emplace_back();
        find.nFile = vecPos[nId].first;
        find.nLevel = vecPos[nId].second;
        find.vecSame.reserve(vecSame[nId].size());
        for (int nOther : vecSame[nId])
            find.vecSame.push_back(vecPos[nOther]);
    }
}

void LevelTools::WriteData()
{
    // For every level, the first repeat-group entry that names it as leader and the first that lists it.
    std::vector<std::size_t> vecOffset(m_vecToolMaps.size() + 1, 0);
    // Running totals turn a position into one id. Files of 60, 60 and 100 levels give offsets 0,
    // 60, 120 and 220, so file 2, level 5 is id 125.
    for (std::size_t f = 0; f < m_vecToolMaps.size(); ++f)
        vecOffset[f + 1] = vecOffset[f] + m_vecToolMaps[f].size();
    std::vector<int> vecFirstKey(vecOffset.back(), INT_MAX);
    std::vector<int> vecFirstListed(vecOffset.back(), INT_MAX);
    // Gives -1 for a position outside m_vecToolMaps, and the loop below ignores such entries
    // instead of indexing out of range.
    auto fnId = [&](int nFile, int nLevel) -> long long
    {
        if (nFile < 0 || nFile >= static_cast<int>(m_vecToolMaps.size()) || nLevel < 0 ||
            nLevel >= static_cast<int>(m_vecToolMaps[nFile].size()))
            return -1;
        return static_cast<long long>(vecOffset[nFile]) + nLevel;
    };
    for (std::size_t e = 0; e < m_vecFind.size(); ++e)
    {
        const int nEntry = static_cast<int>(e);
        const long long nKey = fnId(m_vecFind[e].nFile, m_vecFind[e].nLevel);
        if (nKey >= 0) vecFirstKey[nKey] = std::min(vecFirstKey[nKey], nEntry);
        for (const auto& [nFile, nLevel] : m_vecFind[e].vecSame)
        {
            const long long nSame = fnId(nFile, nLevel);
            if (nSame >= 0) vecFirstListed[nSame] = std::min(vecFirstListed[nSame], nEntry);
        }
    }

    std::vector<int> vecCounts;
    int nOutput = 1;
    for (std::size_t i = 0; i < m_vecToolMaps.size(); ++i)
    {
        const std::string strPath = JoinPath(m_strOutputDir, std::to_string(nOutput) + ".txt");
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (!pFile)
        {
            LOG_ERROR(kTag, "-------- fopen failed! %s", strPath.c_str());
            ++m_nFailures;
            continue;
        }
        int nWritten = 0;
        bool bOk = true;
        for (std::size_t j = 0; j < m_vecToolMaps[i].size(); ++j)
        {
            const std::size_t nId = vecOffset[i] + j;
            // A level that no group lists is kept. A listed one is kept only if it leads an
            // earlier entry than the first that lists it: leading entry 0 and listed in entry 1 it
            // stays, listed in entry 0 and leading entry 1 it goes. INT_MAX as key means it leads
            // nothing, so being listed drops it.
            if (vecFirstListed[nId] != INT_MAX && vecFirstKey[nId] > vecFirstListed[nId]) continue;
            // The write stands before bOk so that it still runs after an earlier failure; swapped,
            // the short circuit would skip the remaining levels.
            bOk = WriteLevelLine(pFile, m_vecToolMaps[i][j]) && bOk;
            ++nWritten;
        }
        // Closing comes first in the expression for the same reason: the file must be closed even
        // when a write failed.
        bOk = std::fclose(pFile) == 0 && bOk;
        if (!bOk)
        {
            LOG_ERROR(kTag, "%s: writing failed", strPath.c_str());
            ++m_nFailures;
        }
        // The number advances only for a file with levels. An empty one is removed and its name
        // goes to the next collection, so entry n of the counts line always belongs to file n+1.
        if (nWritten > 0)
        {
            vecCounts.push_back(nWritten);
            ++nOutput;
        }
        else
            std::remove(strPath.c_str());
    }

    const std::string strCtPath = JoinPath(m_strOutputDir, "levels_ct.txt");
    std::FILE* pFile = std::fopen(strCtPath.c_str(), "wb");
    if (!pFile)
    {
        LOG_ERROR(kTag, "-------- fopen failed! %s", strCtPath.c_str());
        ++m_nFailures;
        return;
    }
    std::string strLine;
    for (std::size_t n = 0; n < vecCounts.size(); ++n)
    {
        if (n > 0) strLine += ';';
        strLine += std::to_string(vecCounts[n]);
    }
    strLine += '\n';
    const bool bOk = std::fwrite(strLine.data(), 1, strLine.size(), pFile) == strLine.size();
    if (std::fclose(pFile) != 0 || !bOk)
    {
        LOG_ERROR(kTag, "%s: writing failed", strCtPath.c_str());
        ++m_nFailures;
    }
}

// Uses m_vecLevelCt as it stands, so it must be filled before the call; files beyond its end count
// as 0 lines and are not read. Levels whose piece count is in no recipe are never written.
void LevelTools::MergeData()
{
    // Levels by piece count, each list in reading order; a list leaves the map when it runs out.
    std::map<int, std::deque<tagMapCt>> mapByPieces;
    // Levels already in m_vecToolMaps stay in front, so the positions stored below are relative to
    // this base.
    const std::size_t nBase = m_vecToolMaps.size();
    for (int p = 1; p <= kMergeFiles; ++p)
    {
        // Added before any of the skips below, so that file p always sits at nBase + p - 1.
        std::vector<LevelMap>& vecLevels = m_vecToolMaps.emplace_back();
        const int nCount = p - 1 < static_cast<int>(m_vecLevelCt.size()) ? m_vecLevelCt[p - 1] : 0;
        if (nCount <= 0) continue;
        const std::string strPath = JoinPath(m_strSourceDir, "data2/" + std::to_string(p) + ".txt");
        std::string strText;
        if (!ToolText::ReadFile(strPath, strText))
        {
            LOG_WARN(kTag, "%s: cannot be read, no levels from it", strPath.c_str());
            continue;
        }
        const auto vecLines = ToolText::SplitLines(strText, nCount);
        for (std::size_t k = 0; k < vecLines.size(); ++k)
        {
            m_vecMapRows = ToolText::ParseMapLine(vecLines[k]);
            // The pieces must be counted before the next line moves the rows away.
            mapByPieces[ToolText::CountPieces(m_vecMapRows)].push_back({p - 1, static_cast<int>(k)});
            vecLevels.push_back(std::move(m_vecMapRows));
            m_vecMapRows.clear();
        }
    }

    const auto& vecRecipes = PackRecipes();
    for (std::size_t nPack = 0; nPack < vecRecipes.size(); ++nPack)
    {
        const std::string strPath = JoinPath(m_strOutputDir, std::to_string(nPack + 1) + ".txt");
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (!pFile)
        {
            LOG_ERROR(kTag, "-------- fopen failed! %s", strPath.c_str());
            ++m_nFailures;
            continue;
        }
        bool bOk = true;
        int nWritten = 0;
        int nWanted = 0;
        for (const auto& [nPieces, nLevels] : vecRecipes[nPack])
        {
            nWanted += nLevels;
            for (int n = 0; n < nLevels; ++n)
            {
                // Looked up anew each round, because the erase below invalidates the iterator.
                // When the levels run out, the gap is not filled from another piece count: with
                // only 80 levels of 7 pieces, pack 2 gets 180 of its 200 and a warning.
                auto it = mapByPieces.find(nPieces);
                if (it == mapByPieces.end()) break;
                const tagMapCt at = it->second.front();
                // Taken levels are gone for later packs as well. Pack 2 uses the first 100 levels
                // of 7 pieces and pack 3 goes on with the next 100.
                it->second.pop_front();
                // Erasing an empty list guarantees that front() above always finds an element.
                if (it->second.empty()) mapByPieces.erase(it);
                bOk = WriteLevelLine(pFile, m_vecToolMaps[nBase + at.nFile][at.nLevel]) && bOk;
                ++nWritten;
            }
        }
        if (std::fclose(pFile) != 0 || !bOk)
        {
            LOG_ERROR(kTag, "%s: writing failed", strPath.c_str());
            ++m_nFailures;
        }
        if (nWritten < nWanted)
            LOG_WARN(kTag, "%s: %d levels, its recipe asks for %d", strPath.c_str(), nWritten, nWanted);
    }
}

void LevelTools::EncodeRes()
{
    std::vector<std::pair<std::string, std::string>> vecFiles;
    GetFilesInDir(vecFiles, m_strKeyDir, ".json");
    for (const auto& [strPath, strName] : vecFiles)
    {
        std::string strText;
        if (!ToolText::ReadFile(strPath, strText))
        {
            LOG_ERROR(kTag, "%s: cannot be read", strPath.c_str());
            ++m_nFailures;
            continue;
        }
        const std::vector<uint8_t> vecCipher =
            XXTea::Encrypt(std::vector<uint8_t>(strText.begin(), strText.end()), m_vecKey);
        // The data folder must already exist, since fopen does not create directories.
        // GetFilesInDir does not descend into it, so encrypted files are not picked up as input by
        // a later run.
        const std::string strOut = JoinPath(JoinPath(m_strKeyDir, "data"), strName);
        std::FILE* pFile = std::fopen(strOut.c_str(), "wb");
        if (!pFile)
        {
            LOG_ERROR(kTag, "-------- fopen failed! %s", strOut.c_str());
            ++m_nFailures;
            continue;
        }
        const bool bOk = std::fwrite(vecCipher.data(), 1, vecCipher.size(), pFile) == vecCipher.size();
        if (std::fclose(pFile) != 0 || !bOk)
        {
            LOG_ERROR(kTag, "%s: writing failed", strOut.c_str());
            ++m_nFailures;
        }
    }
}

void LevelTools::GetFilesInDir(std::vector<std::pair<std::string, std::string>>& vecFiles, const std::string& strDir,
                               const std::string& strPattern)
{
    DIR* pDir = opendir(strDir.c_str());
    if (!pDir)
    {
        std::fprintf(stderr, "cannot open %s\n", strDir.c_str());
        std::exit(1);
    }
    // The working directory stays as it is: the listed paths start with strDir, so a relative strDir keeps
    // working for the caller.
    // readdir answers null both at the end and on a failure (EOVERFLOW, EIO...); only errno tells them apart.
    // A folder listed in part would be a silently short pack, so a failure ends the tool like an unopenable one.
    for (;;)
    {
        // Reset in every round, because a successful readdir leaves errno alone and the lstat
        // below may have set it.
        errno = 0;
        dirent* pEntry = readdir(pDir);
        if (pEntry == nullptr)
        {
            if (errno == 0)
                break;
            std::fprintf(stderr, "cannot list %s: %s\n", strDir.c_str(), std::strerror(errno));
            std::exit(1);
        }
        // Copied because the next readdir may overwrite the entry.
        const std::string strName = pEntry->d_name;
        bool bRegular = pEntry->d_type == DT_REG;
        // Some file systems do not report a type, so the file itself is asked. lstat does not
        // follow links, which leaves symbolic links out just as the DT_REG test does.
        if (pEntry->d_type == DT_UNKNOWN)
        {
            struct stat st = {};
            bRegular = lstat(JoinPath(strDir, strName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (bRegular && strName.find(strPattern) != std::string::npos)
            vecFiles.emplace_back(strDir + "/" + strName, strName);
    }
    closedir(pDir);
}
