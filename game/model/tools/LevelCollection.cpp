#include "game/model/tools/LevelCollection.h"

#include "engine/core/Log.h"
#include "game/model/tools/LevelTools.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace
{
constexpr const char* kTag = "levelgen";
constexpr int kMaxRounds = 50;

// Piece counts of the levels no pack takes, in turn.
constexpr int kExtraPieces[] = {3, 4, 5, 6, 7, 8, 9};

bool Easier(const tagGeneratedLevel& a, const tagGeneratedLevel& b)
{
    if (a.solve.nNodes != b.solve.nNodes) return a.solve.nNodes < b.solve.nNodes;
    if (a.nCells != b.nCells) return a.nCells < b.nCells;
    return ToolText::JoinMapLine(a.vecMap) < ToolText::JoinMapLine(b.vecMap);
}
} // namespace

tagLevelParams LevelCollection::ParamsFor(int nPack, int nPieces)
{
    tagLevelParams params;
    params.nPieces = nPieces;
    params.nMinSize = 3;
    params.nMaxSize = nPieces <= 5 ? 5 : nPieces <= 9 ? 6 : nPieces <= 11 ? 5 : 4;
    params.nMinMargin = 2;
    // Up to seven pieces the tray keeps three free slots between pieces; more pieces only fit with two.
    params.nTrayMargin = nPieces <= 7 ? 3 : 2;
    if (nPieces >= 11)
    {
        // Eleven or twelve pieces only fit the tray as narrow shapes, of which there are few: two pieces may
        // share a shape (the solver does not count their swap as another solution).
        params.nMaxSameShape = 2;
        // Compact pieces leave the tray more room.
        params.fCompact = 3.0;
    }
    // Many pieces: give up on a crowded tray early and start a new board rather than regrow deep.
    if (nPieces >= 10) params.nPieceTries = 4;
    if (nPieces >= 12)
    {
        params.nMaxRowSpan = 2;
        params.nMaxHalfHeight = 5;
    }
    // More candidates in later packs: the choice among equally unambiguous boards goes to the one the solver
    // needs longest for.
    static constexpr int kCandidates[] = {1, 2, 3, 4, 5, 3};
    params.nCandidates = kCandidates[std::clamp(nPack, 0, 5)];
    // Twelve pieces are by far the costliest to make.
    if (nPieces >= 12) params.nCandidates = 2;
    return params;
}

int LevelCollection::PoolSize(int nPieces, int nLevels)
{
    // Eleven and twelve pieces are costly to make: their blocks get a smaller surplus.
    const int nPercent = nPieces >= 12 ? 0 : nPieces >= 11 ? 30 : 60;
    return nLevels + nLevels * nPercent / 100;
}

std::vector<tagPlannedLevel> LevelCollection::Plan()
{
    std::vector<tagPlannedLevel> vecPlan;
    const auto& vecRecipes = LevelTools::PackRecipes();
    for (std::size_t nPack = 0; nPack < vecRecipes.size(); ++nPack)
        for (std::size_t nBlock = 0; nBlock < vecRecipes[nPack].size(); ++nBlock)
        {
            const auto [nPieces, nLevels] = vecRecipes[nPack][nBlock];
            const tagLevelParams params = ParamsFor(static_cast<int>(nPack) + 1, nPieces);
            for (int n = 0; n < PoolSize(nPieces, nLevels); ++n)
                vecPlan.push_back({static_cast<int>(nPack) + 1, static_cast<int>(nBlock), params});
        }
    int nTotal = 0;
    for (int nCount : LevelTools::FilterLevelCounts())
        nTotal += nCount;
    for (std::size_t n = 0; static_cast<int>(vecPlan.size()) < nTotal; ++n)
        vecPlan.push_back({0, 0, ParamsFor(0, kExtraPieces[n % std::size(kExtraPieces)])});
    return vecPlan;
}

void LevelCollection::GenerateSlots(const std::vector<std::size_t>& vecSlots, int nThreads)
{
    std::atomic<std::size_t> nNext{0};
    auto fnWork = [&]()
    {
        for (std::size_t i = nNext++; i < vecSlots.size(); i = nNext++)
        {
            const std::size_t nSlot = vecSlots[i];
            const uint64_t nSalt = static_cast<uint64_t>(nSlot) | (static_cast<uint64_t>(m_vecAttempt[nSlot]) << 32);
            m_vecLevels[nSlot] = m_generator.Generate(m_vecPlan[nSlot].params, nSalt);
        }
    };
    std::vector<std::thread> vecThreads;
    for (int t = 1; t < nThreads; ++t)
        vecThreads.emplace_back(fnWork);
    fnWork();
    for (std::thread& thread : vecThreads)
        thread.join();
}

bool LevelCollection::Build(int nThreads, std::string& strError)
{
    m_vecPlan = Plan();
    m_vecLevels.assign(m_vecPlan.size(), {});
    m_vecAttempt.assign(m_vecPlan.size(), 0);
    std::vector<std::size_t> vecSlots(m_vecPlan.size());
    for (std::size_t n = 0; n < vecSlots.size(); ++n)
        vecSlots[n] = n;
    nThreads = std::max(1, nThreads);

    for (int nRound = 0; !vecSlots.empty(); ++nRound)
    {
        if (nRound == kMaxRounds)
        {
            strError = "levels kept repeating each other after " + std::to_string(kMaxRounds) + " rounds";
            return false;
        }
        GenerateSlots(vecSlots, nThreads);
        for (std::size_t nSlot : vecSlots)
            if (!m_vecLevels[nSlot].bValid)
            {
                strError = "no level of " + std::to_string(m_vecPlan[nSlot].params.nPieces) +
                           " pieces found for line " + std::to_string(nSlot + 1);
                return false;
            }

        // The filter's own repeat search over all levels as one collection: every level found to repeat a kept
        // one is made again.
        LevelTools tools;
        std::vector<LevelMap>& vecAll = tools.m_vecToolMaps.emplace_back();
        for (const tagGeneratedLevel& level : m_vecLevels)
            vecAll.push_back(level.vecMap);
        tools.FindRepeats();
        std::set<std::size_t> setRepeats;
        for (const tagFind& find : tools.m_vecFind)
            for (const auto& same : find.vecSame)
                setRepeats.insert(static_cast<std::size_t>(same.second));
        vecSlots.assign(setRepeats.begin(), setRepeats.end());
        for (std::size_t nSlot : vecSlots)
            ++m_vecAttempt[nSlot];
    }

    ChooseBlocks();
    return true;
}

void LevelCollection::ChooseBlocks()
{
    std::vector<tagGeneratedLevel> vecPackLevels;
    std::vector<int> vecPackOf;
    std::vector<tagGeneratedLevel> vecRest;
    const auto& vecRecipes = LevelTools::PackRecipes();
    std::size_t nAt = 0;
    while (nAt < m_vecPlan.size() && m_vecPlan[nAt].nPack > 0)
    {
        const int nPack = m_vecPlan[nAt].nPack;
        const int nBlock = m_vecPlan[nAt].nBlock;
        std::vector<tagGeneratedLevel> vecPool;
        for (; nAt < m_vecPlan.size() && m_vecPlan[nAt].nPack == nPack && m_vecPlan[nAt].nBlock == nBlock; ++nAt)
            vecPool.push_back(std::move(m_vecLevels[nAt]));
        std::sort(vecPool.begin(), vecPool.end(), Easier);
        const std::size_t nWanted = std::min<std::size_t>(vecPool.size(), vecRecipes[nPack - 1][nBlock].second);
        const std::size_t nSurplus = vecPool.size() - nWanted;
        // A pack's first block takes the easiest of its pool, every later block the hardest.
        const std::size_t nFirst = nBlock == 0 ? 0 : nSurplus;
        for (std::size_t n = 0; n < vecPool.size(); ++n)
        {
            if (n >= nFirst && n < nFirst + nWanted)
            {
                vecPackLevels.push_back(std::move(vecPool[n]));
                vecPackOf.push_back(nPack);
            }
            else
                vecRest.push_back(std::move(vecPool[n]));
        }
    }
    for (; nAt < m_vecPlan.size(); ++nAt)
        vecRest.push_back(std::move(m_vecLevels[nAt]));

    m_vecLevels = std::move(vecPackLevels);
    m_vecPack = std::move(vecPackOf);
    for (tagGeneratedLevel& level : vecRest)
    {
        m_vecLevels.push_back(std::move(level));
        m_vecPack.push_back(0);
    }
}

bool LevelCollection::Write(const std::string& strDir) const
{
    const std::filesystem::path pathDir = std::filesystem::path(strDir) / "data_b";
    std::error_code error;
    std::filesystem::create_directories(pathDir, error);
    const std::vector<int> vecCounts = LevelTools::FilterLevelCounts();
    std::size_t nAt = 0;
    for (std::size_t f = 0; f < vecCounts.size(); ++f)
    {
        const std::string strPath = (pathDir / (std::to_string(f + 1) + ".txt")).string();
        std::string strText;
        for (int n = 0; n < vecCounts[f] && nAt < m_vecLevels.size(); ++n, ++nAt)
        {
            strText += ToolText::JoinMapLine(m_vecLevels[nAt].vecMap);
            strText += '\n';
        }
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (!pFile)
        {
            LOG_ERROR(kTag, "%s: cannot be written", strPath.c_str());
            return false;
        }
        const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), pFile) == strText.size();
        if (std::fclose(pFile) != 0 || !bWritten)
        {
            LOG_ERROR(kTag, "%s: writing failed", strPath.c_str());
            return false;
        }
    }
    return true;
}
