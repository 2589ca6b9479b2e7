#pragma once
// A plain, line-by-line rendering of the repeat filter for checking the level tool against: every level is
// compared with every other level, and the repeat groups are searched linearly when the packs are written. It
// shares no code with the tool (its own text splitting, its own comparison), so the two can only agree by
// both following the rules.

#include <string>
#include <utility>
#include <vector>

class ReferenceFilter
{
public:
    struct tagGroup
    {
        int nFile = 0;
        int nLevel = 0;
        std::vector<std::pair<int, int>> vecSame;
    };
    using Level = std::vector<std::vector<std::string>>;

    // Reads <source>/data_b/1.txt .. 53.txt, finds the repeats and writes the output directory.
    void Run(const std::string& strSourceDir, const std::string& strOutputDir);

    void FindRepeats();
    void WriteData(const std::string& strOutputDir);

    std::vector<std::vector<Level>> m_vecFiles;
    std::vector<tagGroup> m_vecGroups;
};
