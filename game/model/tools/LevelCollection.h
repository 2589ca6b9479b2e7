#pragma once
// The raw level collections the pack chain starts from: 53 files with exactly the line counts the filter reads.
// The first levels, in the order the merge step takes them, are the pack levels: for each pack and each item of
// its recipe a block of levels made for that pack. Each block is chosen from a larger pool by difficulty (the
// solver's search steps) so that a pack never drops back where its piece count changes and ends on its hardest
// levels:
// - the pack's last block closes it with the hardest ten of its pool; no earlier level of the pack is harder
//   than the easiest of those ten;
// - a pack's first block takes the easiest levels of its pool;
// - every later block takes only levels at least as hard as the median of the previous block's last ten (the
//   easiest such levels in a middle block, the hardest in the last);
// - within a block levels go easiest first.
// A pool that cannot fill its block that way grows until it can. Every level has exactly one solution. The
// remaining lines are the pool levels no block took and further levels of 3 to 9 pieces; the merge step never
// reaches them. No level repeats another in the filter's sense, so the filter keeps every file whole.

#include "game/model/tools/LevelGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagPlannedLevel
{
    int nPack = 0;  // 1 to 5 for a pool level of a pack block, 0 for a level no pack takes
    int nBlock = 0; // the recipe item of the pack the pool belongs to
    tagLevelParams params;
};

class LevelCollection
{
public:
    explicit LevelCollection(uint64_t nSeed) : m_generator(nSeed) {}

    // How a level of nPieces pieces for pack nPack (0: no pack) is made.
    static tagLevelParams ParamsFor(int nPack, int nPieces);
    // Every level to generate: the pools of the pack blocks, pack by pack and block by block, then the further
    // levels; as many as the 53 files have lines.
    static std::vector<tagPlannedLevel> Plan();
    // Pool size of a block of nLevels levels of nPieces pieces.
    static int PoolSize(int nPieces, int nLevels);

    // Generates every planned level on nThreads threads (the result does not depend on the thread count),
    // regenerates levels that repeat others and orders the pack blocks. False, with the reason, if a level could
    // not be made.
    bool Build(int nThreads, std::string& strError);
    // Levels in file and line order (after Build), and the pack each was chosen for (0: none).
    const std::vector<tagGeneratedLevel>& GetLevels() const { return m_vecLevels; }
    const std::vector<int>& GetPacks() const { return m_vecPack; }

    // Writes <dir>/data_b/1.txt to 53.txt; false (and a log line naming the file) when a file cannot be written.
    bool Write(const std::string& strDir) const;

private:
    struct tagShortfall
    {
        int nPack = 0;
        int nBlock = 0;
        int nMissing = 0;
    };

    void GenerateSlots(const std::vector<std::size_t>& vecSlots, int nThreads);
    // Generates the slots, then makes again every level that repeats another, until none does.
    bool GenerateDistinct(std::vector<std::size_t> vecSlots, int nThreads, std::string& strError);
    // Chooses every pack block from its pool by the rules above; the blocks whose pools fall short. With bApply
    // the levels are put in their final order (pack levels first).
    std::vector<tagShortfall> ChooseBlocks(bool bApply);

    LevelGenerator m_generator;
    std::vector<tagPlannedLevel> m_vecPlan;
    std::vector<tagGeneratedLevel> m_vecLevels;
    std::vector<int> m_vecAttempt;
    std::vector<int> m_vecPack;
};
