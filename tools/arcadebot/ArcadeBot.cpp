/*
 * Plays whole arcade games against the shared DataManager without a person at the screen. Setup
 * must run first, since it points the file and settings stores at a scratch folder and prepares
 * the view. Play then seeds the generator, starts a new stage and repeats a search for the best
 * drop, a simulated drag and a settling step until the game ends. The search and the drag both
 * work on the live model, so trial changes to the board have to be undone before the drag begins.
 * Summarise reduces the finished games to rank statistics.
 */
#include "tools/arcadebot/ArcadeBot.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Sprite.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "tests/unit/game_model/BareArcadeStage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
// A node's position is in its parent's space, so the parent does the conversion; the node must
// have a parent.
Vec2 WorldOf(const Node* pNode)
{
    return pNode->GetParent()->ConvertToWorldSpace(pNode->GetPosition());
}

struct tagChoice
{
    int nSlot = -1;
    int nRow = 0, nCol = 0;
    // Starts below 0 so that a legal place clearing no line still beats having no choice.
    int nLines = -1;
};

// The drop the bot makes now; nSlot -1 when no piece fits.
tagChoice Choose()
{
    DataManager& data = DataManager::GetInstance();
    tagChoice best;
    for (int nSlot = 0; nSlot < static_cast<int>(data.m_vecMoveBlock.size()); ++nSlot)
    {
        if (!data.m_vecMoveBlock[nSlot].first.bHasBlock || data.m_vecMoveBlock[nSlot].first.bDisable) continue;
        for (int r = 0; r < static_cast<int>(data.m_vecMapBlock.size()); ++r)
            for (int c = 0; c < static_cast<int>(data.m_vecMapBlock[r].size()); ++c)
            {
                // The cells' nRow and nCol index the board below, so they are read only after
                // TryPlaceSlot has accepted this place.
                if (!data.IsFreeTarget(r, c) || !data.TryPlaceSlot(nSlot, r, c)) continue;
                std::vector<tagBlockData*> vecTargets;
                for (const auto& vecRow : data.m_vecMoveBlock[nSlot].second)
                    for (const tagBlockMoveData& cell : vecRow)
                        if (cell.IsCell()) vecTargets.push_back(&data.m_vecMapBlock[cell.nRow][cell.nCol]);
                // Fill the targets on the real board, count the complete lines, then empty them
                // again. Setting them back to false restores the board because a legal place
                // covers only free cells.
                for (tagBlockData* pCell : vecTargets)
                    pCell->bFilled = true;
                const int nLines = data.FindCompleteLines(nullptr);
                for (tagBlockData* pCell : vecTargets)
                    pCell->bFilled = false;
                // Strictly greater keeps the earliest place among equals: with counts 0, 1, 1 the
                // second place wins.
                if (nLines > best.nLines) best = {nSlot, r, c, nLines};
            }
    }
    // No line anywhere: the first legal place, which is the first one found.
    return best;
}

// Drags the slot's piece so its first cell lands on the board cell, as a finger would; true when accepted.
bool Drop(const BareArcadeStage& stage, const tagChoice& choice)
{
    DataManager& data = DataManager::GetInstance();
    const int nScoreBefore = data.m_nScore;
    // The search went on to other places after finding this one, so the slot is set to the chosen
    // place again.
    data.TryPlaceSlot(choice.nSlot, choice.nRow, choice.nCol);
    const Vec2 v2Down = stage.GetTray()->ConvertToWorldSpace(data.m_vecMoveBlock[choice.nSlot].first.v2Home);
    data.TouchEvent(v2Down, eTouchBegan, -1);
    const Sprite* pFirst = nullptr;
    for (const auto& vecRow : data.m_vecMoveBlock[choice.nSlot].second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell() && pFirst == nullptr) pFirst = cell.pBlock;
    // The touch must have picked up exactly this slot; otherwise the drag would move nothing or
    // the wrong piece.
    if (pFirst == nullptr || data.m_nMoveIndex != choice.nSlot) return false;
    // The finger moves by the distance from the piece's first cell to the target. With the finger
    // at (45, 30), the cell at (40, 50) and the target at (100, 200), it goes to (105, 180). The
    // cell is measured after the touch began, so a shift made at pick-up is included.
    const Vec2 v2Up = v2Down + (WorldOf(data.m_vecMapBlock[choice.nRow][choice.nCol].pTop) - WorldOf(pFirst));
    data.TouchEvent(v2Up, eTouchMoved, -1);
    data.TouchEvent(v2Up, eTouchEnded, -1);
    // Acceptance is read from the score: a drop that does not raise it counts as refused.
    return data.m_nScore > nScoreBefore;
}

// The model saves the board after every drop with a synced write; a RAM disk, where there is one, keeps the
// thousands of drops of a run from waiting on the disk.
std::filesystem::path ScratchDir()
{
    // The process id keeps parallel runs apart and gives the same path on each call within one
    // run, which the cleanup at exit relies on.
    std::error_code error;
    const std::filesystem::path pathBase =
        std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
    return pathBase / ("pentavo-arcadebot-" + std::to_string(::getpid()));
}

// Takes a copy because it sorts. The rank is the percentage of the size rounded up: 90 percent of
// 50 values is (4500 + 99) / 100 = 45, so index 44. An empty list gives 0.
int NearestRank(std::vector<int> vec, int nPercent)
{
    if (vec.empty()) return 0;
    std::sort(vec.begin(), vec.end());
    const std::size_t nRank = (vec.size() * static_cast<std::size_t>(nPercent) + 99) / 100;
    return vec[std::clamp<std::size_t>(nRank, 1, vec.size()) - 1];
}
} // namespace

bool ArcadeBot::Setup(const std::string& strArcadeText, std::string& strError)
{
    Log::SetLevel(eLogLevel::eLogLevelError);
    const std::filesystem::path pathRoot = ScratchDir();
    std::error_code error;
    // Clears leftovers of an earlier process with the same id. Errors here and in creating the
    // folders are not checked, as a missing folder shows up when the file is written.
    std::filesystem::remove_all(pathRoot, error);
    std::filesystem::create_directories(pathRoot / "data", error);
    std::ofstream file(pathRoot / "data/arcade.txt", std::ios::binary);
    file << strArcadeText;
    // Closing first flushes the text, so the test below also catches a write that fails late.
    file.close();
    if (!file)
    {
        strError = "cannot write " + (pathRoot / "data/arcade.txt").string();
        return false;
    }
    FileUtils::GetInstance().SetDefaultRoot(pathRoot.string());
    // Set before the settings below are written, so that they go to the scratch store.
    SettingsStore::SetDataDir((pathRoot / "store").string());
    SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
    SettingsStore::GetInstance().SetBoolForKey("key_music", false);
    Director::GetInstance().SetFrameSize(720, 1280);
    InitView();
    BareArcadeStage::AddStandInPictures();
    // The data folder is only scratch: gone as soon as the model has read what it needs at each game start.
    std::atexit([] {
        // The handler must be a plain function without captures, so it works out the path again.
        std::error_code e;
        std::filesystem::remove_all(ScratchDir(), e);
    });
    return true;
}

tagBotGame ArcadeBot::Play(uint32_t nSeed, int nMaxMoves)
{
    tagBotGame game;
    game.nSeed = nSeed;
    DataManager& data = DataManager::GetInstance();
    // Seeding comes before the stage starts, so the first pieces dealt already follow from the
    // seed; the saved state and score are cleared so that nothing of the previous game carries
    // over.
    Random::Seed(nSeed);
    data.ClearGameState();
    SettingsStore::GetInstance().SetIntegerForKey("score_current", 0);
    BareArcadeStage stage;
    stage.Start();
    while (!data.m_bGameOver && game.nMoves < nMaxMoves)
    {
        const tagChoice choice = Choose();
        if (choice.nSlot < 0) break; // the model ends the game on the same test; never reached in practice
        if (!Drop(stage, choice))
        {
            // The refused drop is not added to the moves or lines; the game ends here and keeps
            // the score reached so far.
            game.bStuck = true;
            break;
        }
        ++game.nMoves;
        game.nLines += choice.nLines;
        BareArcadeStage::Settle();
    }
    game.nScore = data.m_nScore;
    BareArcadeStage::Settle();
    return game;
}

tagBotSummary ArcadeBot::Summarise(const std::vector<tagBotGame>& vecGames)
{
    tagBotSummary summary;
    summary.nGames = static_cast<int>(vecGames.size());
    std::vector<int> vecMoves, vecScores;
    for (const tagBotGame& game : vecGames)
    {
        vecMoves.push_back(game.nMoves);
        vecScores.push_back(game.nScore);
    }
    summary.nMedianMoves = NearestRank(vecMoves, 50);
    summary.nP90Moves = NearestRank(vecMoves, 90);
    // At 100 percent the rank equals the number of values, so this is the maximum.
    summary.nMaxMoves = NearestRank(vecMoves, 100);
    // An empty list has no smallest element to dereference, so it gives 0 as NearestRank does.
    summary.nMinMoves = vecMoves.empty() ? 0 : *std::min_element(vecMoves.begin(), vecMoves.end());
    summary.nMedianScore = NearestRank(vecScores, 50);
    summary.nP90Score = NearestRank(vecScores, 90);
    summary.nMaxScore = NearestRank(vecScores, 100);
    return summary;
}
