#pragma once
// The level authoring tools: filtering raw collections for repeated boards, regrouping levels into the five
// packs by piece count, and encrypting JSON data files. They run on a developer machine (pentavo-leveltool and
// the build's level chain), never during play. Each tool appends to the working storage below, so a fresh
// LevelTools object is used for one tool run.

#include "game/model/tools/ToolText.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A kept level that other levels repeat: its position and the positions (file index, level index) of the
// levels found to repeat it, in file and line order. Indices are 0-based.
struct tagFind
{
    int nFile = 0;
    int nLevel = 0;
    std::vector<std::pair<int, int>> vecSame;
};

// A level's position for pack building: 0-based source file index and line index.
struct tagMapCt
{
    int nFile = 0;
    int nLevel = 0;
};

class LevelTools
{
public:
    // Number of raw collections FilterMap reads, and of filtered collections MergeData reads.
    static constexpr int kFilterFiles = 53;
    static constexpr int kMergeFiles = 26;
    static constexpr int kPacks = 5;

    // Lines FilterMap reads from raw collection n (entry n-1).
    static std::vector<int> FilterLevelCounts();
    // Pack p's recipe (entry p-1): (piece count, number of levels) in writing order.
    static const std::vector<std::vector<std::pair<int, int>>>& PackRecipes();

    // Working storage.
    std::vector<tagFind> m_vecFind;
    std::vector<std::vector<LevelMap>> m_vecToolMaps;
    LevelMap m_vecMapRows;
    std::vector<int> m_vecLevelCt;

    // FilterMap reads <source>/data_b/N.txt, MergeData <source>/data2/N.txt; both write into the output directory.
    std::string m_strSourceDir;
    std::string m_strOutputDir;
    // EncodeRes encrypts <key dir>/*.json into <key dir>/data/.
    std::string m_strKeyDir;
    std::vector<uint8_t> m_vecKey;

    // Files that could not be written or read during the runs of this object; the command line turns a
    // non-zero count into a failing exit status.
    int m_nFailures = 0;

    // Reads the 53 raw collections, records the repeat groups in m_vecFind and writes the rest (WriteData).
    void FilterMap();
    // Writes m_vecToolMaps as 1.txt, 2.txt, ... without gaps plus levels_ct.txt, leaving out m_vecFind's repeats.
    void WriteData();
    // Reads the 26 filtered collections (m_vecLevelCt lines each) and writes the five packs 1.txt to 5.txt.
    void MergeData();
    // Encrypts every file of the key directory whose name contains ".json".
    void EncodeRes();

    // Appends (directory + "/" + name, name) for each regular file whose name contains strPattern, in directory
    // order. A directory that cannot be opened ends the process with status 1 after "cannot open <dir>".
    static void GetFilesInDir(std::vector<std::pair<std::string, std::string>>& vecFiles, const std::string& strDir,
                              const std::string& strPattern);

    // The repeat search of FilterMap on the levels already in m_vecToolMaps (FilterMap = read + this + WriteData).
    void FindRepeats();

private:
    void ReadCollection(const std::string& strPath, int nMaxLines, std::vector<LevelMap>& vecLevels);
};
