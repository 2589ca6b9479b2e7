// Every level of the five packs the build generates, played the way a player would: each piece dragged from the
// tray onto its own cells of the solution. Each must lay out with at least two free slots between pieces and
// complete with exactly one level-solved event. The margin counts per pack are printed for the record.

#include "PuzzleFixture.h"

#include "game/model/LevelText.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace PuzzleTest;

namespace
{
const std::filesystem::path kBuiltData = std::filesystem::path(PENTAVO_BINARY_DIR) / "res" / "res" / "data";

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

class AllLevelsTest : public PuzzleFixture
{
};

TEST_F(AllLevelsTest, EveryLevelLaysOutWithMarginTwoOrMoreAndCompletes)
{
    constexpr int kPacks = 5;
    ASSERT_TRUE(std::filesystem::exists(kBuiltData / "levels_ct.txt"))
        << "no generated levels at " << kBuiltData << " (the pentavo_levels target writes the five packs)";
    std::vector<int> vecCounts;
    const std::string strCounts = ReadFile(kBuiltData / "levels_ct.txt");
    for (std::string_view strLine : LevelText::Lines(strCounts))
    {
        strLine = LevelText::DropCarriageReturn(strLine);
        if (strLine.empty())
            break;
        for (const std::string& strField : LevelText::Split(strLine, ';'))
            vecCounts.push_back(LevelText::ToCount(strField));
    }
    ASSERT_EQ(vecCounts.size(), static_cast<size_t>(kPacks));

    for (int nPack = 1; nPack <= kPacks; ++nPack)
    {
        const std::filesystem::path pathPack = kBuiltData / (std::to_string(nPack) + ".txt");
        ASSERT_TRUE(std::filesystem::exists(pathPack)) << pathPack;
        WriteData("data/" + std::to_string(nPack) + ".txt", ReadFile(pathPack));

        std::array<int, 4> aMargins{}; // levels laid out with margin 0 (assembled), 1, 2, 3
        int nClosest = 1000;           // fewest steps between two pieces after the centring passes
        double fMaxMs = 0.0, fSumMs = 0.0;
        int nMaxPieces = 0;
        for (int nLevel = 1; nLevel <= vecCounts[nPack - 1]; ++nLevel)
        {
            SCOPED_TRACE("pack " + std::to_string(nPack) + " level " + std::to_string(nLevel));
            BuildScene(kBoardSize, kTraySize);
            DataManager& data = Data();
            data.m_nGameMode = kGameModePuzzle;
            data.m_nPack = nPack;
            data.m_nLevel = nLevel;
            data.InitSceneData();
            data.InitMapData();
            data.InitMapBlock(m_pBoard);
            const auto tStart = std::chrono::steady_clock::now();
            data.InitButtomBlock2(m_pTray);
            const double fMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
            data.setCallBackFunc(m_pReceiver, &EventReceiver::OnEvent);
            fMaxMs = std::max(fMaxMs, fMs);
            fSumMs += fMs;

            const int nPieces = static_cast<int>(data.m_vecMoveBlock.size());
            nMaxPieces = std::max(nMaxPieces, nPieces);
            ASSERT_GT(nPieces, 0);
            ASSERT_GE(data.m_nButtomMargin, 0);
            ASSERT_LE(data.m_nButtomMargin, 3);
            ++aMargins[static_cast<size_t>(data.m_nButtomMargin)];
            EXPECT_GE(data.m_nButtomMargin, 2);
            nClosest = std::min(nClosest, MinPieceDistance());

            for (int n = 0; n < nPieces; ++n)
            {
                const PuzzlePlaceResult result = PlaceOnSolution(n);
                ASSERT_EQ(result.nExitStatus, 0) << "piece " << n << ": " << result.strMessage;
                ASSERT_TRUE(result.bAccepted) << "piece " << n;
                ASSERT_EQ(data.m_bLevelComplete, n == nPieces - 1) << "piece " << n;
            }
            // The turn takes 0.15 s per map row after the first plus 0.6 s.
            const int nFrames = TickUntilSolved(200);
            EXPECT_NEAR(nFrames, (0.15 * (static_cast<double>(data.m_vecMapBlock.size()) - 1.0) + 0.6) * 60.0, 1.0);
            Tick(2);
            ASSERT_EQ(m_pReceiver->Count(kEventLevelSolved), 1);
            EXPECT_FALSE(data.m_bActionRunning);
        }
        std::printf("pack %d: %d levels, up to %d pieces; tray margin 3: %d, 2: %d, 1: %d, assembled: %d; "
                    "closest pieces after centring %d steps; tray build %.2f ms mean, %.2f ms max\n",
                    nPack, vecCounts[nPack - 1], nMaxPieces, aMargins[3], aMargins[2], aMargins[1], aMargins[0],
                    nClosest, fSumMs / std::max(1, vecCounts[nPack - 1]), fMaxMs);
    }
}
