/*
 * Removes levels whose board repeats that of another level, whichever pieces cover it, and writes
 * the remaining ones as renumbered collections with a list of their sizes. Run loads the
 * collections into m_vecFiles, FindRepeats records matching levels in m_vecGroups as zero-based
 * file and level indices, and WriteData consults those groups to decide which levels to keep. The
 * three steps depend on this order, and neither list is cleared, so each run needs a fresh object.
 */
#include "ReferenceFilter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
// Takes the file number counted from 1 and gives the most lines used from it: file 48 stops at 80,
// file 49 at 100, file 51 at 210.
int LinesToRead(int n)
{
    if (n <= 28) return 60;
    if (n <= 46) return 100;
    if (n <= 48) return 80;
    if (n <= 50) return 100;
    return 210;
}

std::vector<std::string> Split(const std::string& strText, char cSeparator)
{
    // Starting with one part means the result is never empty: "" gives one empty part and "1;;2"
    // gives "1", "" and "2".
    std::vector<std::string> vecParts(1);
    for (char c : strText)
    {
        if (c == cSeparator)
            vecParts.emplace_back();
        else
            vecParts.back() += c;
    }
    return vecParts;
}

bool IsPlayable(const std::string& strCode)
{
    // Compares the exact text, so any other code, even an empty one, counts as playable.
    return strCode != "0" && strCode != "-1";
}

// B matches A when B has every cell of A, with the same code or with playable codes on both sides.
bool Matches(const ReferenceFilter::Level& a, const ReferenceFilter::Level& b)
{
    // The test is one-sided, because extra rows or cells in b are ignored. With a = "1;2" and b =
    // "3;4;-1" it holds, but with the two swapped it fails at the third cell.
    for (std::size_t r = 0; r < a.size(); ++r)
    {
        if (r >= b.size()) return false;
        for (std::size_t c = 0; c < a[r].size(); ++c)
        {
            if (c >= b[r].size()) return false;
            const std::string& strA = a[r][c];
            const std::string& strB = b[r][c];
            if (strA == strB) continue;
            if (IsPlayable(strA) && IsPlayable(strB)) continue;
            return false;
        }
    }
    return true;
}
} // namespace

void ReferenceFilter::Run(const std::string& strSourceDir, const std::string& strOutputDir)
{
    for (int n = 1; n <= 53; ++n)
    {
        // Added before the file is opened, so index f stands for file f + 1 even when a file is
        // missing.
        std::vector<Level>& vecLevels = m_vecFiles.emplace_back();
        std::ifstream file(strSourceDir + "/data_b/" + std::to_string(n) + ".txt", std::ios::binary);
        if (!file) continue;
        std::stringstream stream;
        stream << file.rdbuf();
        const std::string strText = stream.str();
        std::vector<std::string> vecLines = Split(strText, '\n');
        // The line feed at the end of the text leaves an empty last part, which is not a level.
        if (vecLines.back().empty()) vecLines.pop_back();
        for (std::size_t k = 0; k < vecLines.size() && static_cast<int>(k) < LinesToRead(n); ++k)
        {
            std::string strLine = vecLines[k];
            // Without this a carriage return would stay in the last code and "-1" would pass as
            // playable.
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            Level level;
            for (const std::string& strRow : Split(strLine, ','))
                level.push_back(Split(strRow, ';'));
            vecLevels.push_back(level);
        }
    }
    FindRepeats();
    WriteData(strOutputDir);
}

void ReferenceFilter::FindRepeats()
{
    for (std::size_t f = 0; f < m_vecFiles.size(); ++f)
        for (std::size_t k = 0; k < m_vecFiles[f].size(); ++k)
        {
            const std::pair<int, int> self(static_cast<int>(f), static_cast<int>(k));
            bool bSeen = false;
            for (const tagGroup& group : m_vecGroups)
            {
                if (group.nFile == self.first && group.nLevel == self.second) bSeen = true;
                for (const auto& same : group.vecSame)
                    if (same == self) bSeen = true;
            }
            // A level that already heads a group or is listed in one starts no group of its own.
            if (bSeen) continue;
            // The search covers earlier levels too, since matching is one-sided. If "1;2;-1" comes
            // before "3;4", only the later level finds the other; it then heads the group, and the
            // earlier one is dropped.
            for (std::size_t f2 = 0; f2 < m_vecFiles.size(); ++f2)
                for (std::size_t k2 = 0; k2 < m_vecFiles[f2].size(); ++k2)
                {
                    if (f2 == f && k2 == k) continue;
                    if (!Matches(m_vecFiles[f][k], m_vecFiles[f2][k2])) continue;
                    tagGroup* pGroup = nullptr;
                    // Looked up again for each match, because a push_back may move the groups in
                    // memory.
                    for (tagGroup& group : m_vecGroups)
                        if (group.nFile == self.first && group.nLevel == self.second) pGroup = &group;
                    if (!pGroup)
                    {
                        m_vecGroups.push_back({self.first, self.second, {}});
                        pGroup = &m_vecGroups.back();
                    }
                    pGroup->vecSame.emplace_back(static_cast<int>(f2), static_cast<int>(k2));
                }
        }
}

void ReferenceFilter::WriteData(const std::string& strOutputDir)
{
    std::string strCounts;
    // Moves on only after a file that received levels, so the output numbers have no gaps: if
    // nothing is left of file 1, file 2 becomes 1.txt.
    int nOutput = 1;
    for (std::size_t i = 0; i < m_vecFiles.size(); ++i)
    {
        const std::string strPath = strOutputDir + "/" + std::to_string(nOutput) + ".txt";
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (!pFile) continue;
        int nWritten = 0;
        for (std::size_t j = 0; j < m_vecFiles[i].size(); ++j)
        {
            bool bRepeat = false;
            for (const tagGroup& group : m_vecGroups)
            {
                // The first group that mentions the level decides. A level that heads its group is
                // kept, even if a later group lists it.
                if (group.nFile == static_cast<int>(i) && group.nLevel == static_cast<int>(j)) break;
                bool bListed = false;
                for (const auto& same : group.vecSame)
                    if (same.first == static_cast<int>(i) && same.second == static_cast<int>(j)) bListed = true;
                if (bListed)
                {
                    bRepeat = true;
                    break;
                }
            }
            if (bRepeat) continue;
            std::string strLine;
            const Level& level = m_vecFiles[i][j];
            for (std::size_t r = 0; r < level.size(); ++r)
            {
                if (r > 0) strLine += ",";
                for (std::size_t c = 0; c < level[r].size(); ++c)
                {
                    if (c > 0) strLine += ";";
                    strLine += level[r][c];
                }
            }
            strLine += "\n";
            std::fwrite(strLine.data(), 1, strLine.size(), pFile);
            ++nWritten;
        }
        std::fclose(pFile);
        // An output file without levels gets no count and is deleted, which leaves its number to
        // the next collection.
        if (nWritten > 0)
        {
            if (!strCounts.empty()) strCounts += ";";
            strCounts += std::to_string(nWritten);
            ++nOutput;
        }
        else
            std::remove(strPath.c_str());
    }
    std::FILE* pFile = std::fopen((strOutputDir + "/levels_ct.txt").c_str(), "wb");
    if (pFile)
    {
        // Two collections of 60 and 58 levels give "60;58" and a line feed; with no levels at all
        // only the line feed is written.
        strCounts += "\n";
        std::fwrite(strCounts.data(), 1, strCounts.size(), pFile);
        std::fclose(pFile);
    }
}
