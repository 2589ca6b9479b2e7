#include "game/model/tools/LevelCollection.h"

#include "engine/core/Log.h"
#include "game/model/tools/LevelTools.h"
#include "game/model/tools/TrayColours.h"
#include "game/model/tools/TrayFit.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

namespace
{
constexpr const char* kTag = "levelgen";
constexpr int kMaxRounds = 50;
constexpr int kMaxTopUps = 30;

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
        // Three map rows across lets a piece bend, which makes the boards that have one solution harder ones.
        params.nMaxRowSpan = 3;
        params.nMaxHalfHeight = 5;
    }
    // More candidates in later packs: the choice among equally unambiguous boards goes to the one the solver
    // needs longest for.
    static constexpr int kCandidates[] = {1, 2, 3, 4, 5, 3};
    params.nCandidates = kCandidates[std::clamp(nPack, 0, 5)];
    // Up to nine pieces nearly every board chosen among the candidates has one solution already, and the
    // pools leave out the few others (which keeps the early packs as they were). From ten pieces on many boards
    // have several: only boards with one solution count as candidates there.
    params.bUnique = nPieces >= 10;
    // Twelve pieces are by far the costliest to make (their boards seldom have one solution): their pool, not a
    // choice among candidates, finds the hard ones.
    if (nPieces >= 12) params.nCandidates = 1;
    return params;
}

int LevelCollection::PoolSize(int nPieces, int nLevels)
{
    // The last expert block needs ten levels harder than the whole block before it, and that block has to fit
    // between them and the median of the first block's last ten: large pools of ten and eleven pieces (cheap
    // ones) leave room for that; twelve pieces are costly, and the growth of a short pool makes up the rest.
    const int nPercent = nPieces >= 12 ? 100 : nPieces >= 10 ? 200 : 60;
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

bool LevelCollection::GenerateDistinct(std::vector<std::size_t> vecSlots, int nThreads, std::string& strError)
{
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

        // The filter's own repeat search over all levels as one collection: of every two levels it finds to
        // repeat each other the later one is made again (the search also finds an earlier level repeating a
        // later one), so levels added later never change the ones before them.
        LevelTools tools;
        std::vector<LevelMap>& vecAll = tools.m_vecToolMaps.emplace_back();
        for (const tagGeneratedLevel& level : m_vecLevels)
            vecAll.push_back(level.vecMap);
        tools.FindRepeats();
        std::set<std::size_t> setRepeats;
        for (const tagFind& find : tools.m_vecFind)
            for (const auto& same : find.vecSame)
                setRepeats.insert(static_cast<std::size_t>(std::max(find.nLevel, same.second)));
        vecSlots.assign(setRepeats.begin(), setRepeats.end());
        for (std::size_t nSlot : vecSlots)
            ++m_vecAttempt[nSlot];
    }
    return true;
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
    if (!GenerateDistinct(vecSlots, nThreads, strError)) return false;

    for (int nTopUp = 0;; ++nTopUp)
    {
        const std::vector<tagShortfall> vecShort = ChooseBlocks(false);
        if (vecShort.empty()) break;
        if (nTopUp == kMaxTopUps)
        {
            strError = "pack " + std::to_string(vecShort.front().nPack) + " block " +
                       std::to_string(vecShort.front().nBlock + 1) + " still lacks " +
                       std::to_string(vecShort.front().nMissing) + " levels hard enough after " +
                       std::to_string(kMaxTopUps) + " rounds";
            return false;
        }
        // More of the short block; a middle block may also be squeezed by the last block's easiest of its
        // hardest ten, so that pool grows a little too.
        const auto& vecRecipes = LevelTools::PackRecipes();
        std::vector<std::size_t> vecNew;
        auto fnAdd = [&](int nPack, int nBlock, int nCount)
        {
            const int nPieces = vecRecipes[nPack - 1][nBlock].first;
            for (int n = 0; n < nCount; ++n)
            {
                vecNew.push_back(m_vecPlan.size());
                m_vecPlan.push_back({nPack, nBlock, ParamsFor(nPack, nPieces)});
            }
        };
        for (const tagShortfall& shortfall : vecShort)
        {
            fnAdd(shortfall.nPack, shortfall.nBlock, 2 * shortfall.nMissing + 10);
            const int nLast = static_cast<int>(vecRecipes[shortfall.nPack - 1].size()) - 1;
            if (shortfall.nBlock != nLast) fnAdd(shortfall.nPack, nLast, 10);
        }
        m_vecLevels.resize(m_vecPlan.size());
        m_vecAttempt.resize(m_vecPlan.size(), 0);
        if (!GenerateDistinct(vecNew, nThreads, strError)) return false;
    }
    ChooseBlocks(true);
    // Two pieces of one tray colour must not meet on the finished board; the renaming keeps the tray's room if it
    // can, else the room the generator asks for. A level no pack takes may keep its codes.
    for (std::size_t n = 0; n < m_vecLevels.size(); ++n)
    {
        tagGeneratedLevel& level = m_vecLevels[n];
        if (level.nPieces <= TrayColours::kPictures) continue;
        if (!TrayColours::SeparateTwins(level.vecMap, level.nMargin) &&
            !TrayColours::SeparateTwins(level.vecMap, ParamsFor(0, level.nPieces).nMinMargin) && m_vecPack[n] > 0)
        {
            strError = "level " + std::to_string(n + 1) +
                       " keeps two pieces of one colour side by side: " + ToolText::JoinMapLine(level.vecMap);
            return false;
        }
        level.nMargin = TrayFit::FitMargin(level.vecMap);
    }
    return true;
}

std::vector<LevelCollection::tagShortfall> LevelCollection::ChooseBlocks(bool bApply)
{
    const auto& vecRecipes = LevelTools::PackRecipes();
    // Every pool in plan order, each sorted easiest first.
    std::vector<std::vector<std::vector<std::size_t>>> vecPools(vecRecipes.size());
    for (std::size_t p = 0; p < vecRecipes.size(); ++p)
        vecPools[p].resize(vecRecipes[p].size());
    for (std::size_t n = 0; n < m_vecPlan.size(); ++n)
        if (m_vecPlan[n].nPack > 0) vecPools[m_vecPlan[n].nPack - 1][m_vecPlan[n].nBlock].push_back(n);
    auto fnEasier = [this](std::size_t a, std::size_t b) { return Easier(m_vecLevels[a], m_vecLevels[b]); };
    auto fnNodes = [this](std::size_t n) { return m_vecLevels[n].solve.nNodes; };

    std::vector<tagShortfall> vecShort;
    std::vector<char> vecTaken(m_vecPlan.size(), 0);
    std::vector<std::size_t> vecOrder;
    for (std::size_t p = 0; p < vecRecipes.size(); ++p)
    {
        const std::size_t nBlocks = vecRecipes[p].size();
        for (auto& vecPool : vecPools[p])
            std::sort(vecPool.begin(), vecPool.end(), fnEasier);
        // The easiest of the hardest ten of the last pool: the ceiling of every earlier block.
        std::vector<std::size_t> vecLastPool;
        for (std::size_t n : vecPools[p][nBlocks - 1])
            if (m_vecLevels[n].solve.nSolutions == 1) vecLastPool.push_back(n);
        const int64_t nCeiling =
            nBlocks > 1 && vecLastPool.size() >= 10 ? fnNodes(vecLastPool[vecLastPool.size() - 10]) : INT64_MAX;
        int64_t nFloor = 0;
        for (std::size_t b = 0; b < nBlocks; ++b)
        {
            const std::size_t nWanted = static_cast<std::size_t>(vecRecipes[p][b].second);
            const bool bLast = b + 1 == nBlocks;
            std::vector<std::size_t> vecFit;
            for (std::size_t n : vecPools[p][b])
                if (m_vecLevels[n].solve.nSolutions == 1 && fnNodes(n) >= nFloor && (bLast || fnNodes(n) <= nCeiling))
                    vecFit.push_back(n);
            std::vector<std::size_t> vecChosen;
            if (bLast && b > 0)
                vecChosen.assign(vecFit.end() - static_cast<std::ptrdiff_t>(std::min(nWanted, vecFit.size())),
                                 vecFit.end());
            else
                vecChosen.assign(vecFit.begin(),
                                 vecFit.begin() + static_cast<std::ptrdiff_t>(std::min(nWanted, vecFit.size())));
            if (vecChosen.size() < nWanted)
                vecShort.push_back(
                    {static_cast<int>(p) + 1, static_cast<int>(b), static_cast<int>(nWanted - vecChosen.size())});
            // The next block starts no easier than the median of this block's last ten.
            if (!vecChosen.empty())
            {
                const std::size_t nTen = std::min<std::size_t>(10, vecChosen.size());
                nFloor = fnNodes(vecChosen[vecChosen.size() - nTen + (nTen - 1) / 2]);
            }
            for (std::size_t n : vecChosen)
            {
                vecTaken[n] = 1;
                vecOrder.push_back(n);
            }
        }
    }
    if (!bApply || !vecShort.empty()) return vecShort;

    std::vector<tagGeneratedLevel> vecLevels;
    std::vector<int> vecPackOf;
    for (std::size_t n : vecOrder)
    {
        vecLevels.push_back(std::move(m_vecLevels[n]));
        vecPackOf.push_back(m_vecPlan[n].nPack);
    }
    // The pool levels no block took, then the further levels, in plan order.
    for (int bExtra = 0; bExtra < 2; ++bExtra)
        for (std::size_t n = 0; n < m_vecPlan.size(); ++n)
            if (!vecTaken[n] && (m_vecPlan[n].nPack == 0) == (bExtra == 1))
            {
                vecLevels.push_back(std::move(m_vecLevels[n]));
                vecPackOf.push_back(0);
            }
    m_vecLevels = std::move(vecLevels);
    m_vecPack = std::move(vecPackOf);
    return vecShort;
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
