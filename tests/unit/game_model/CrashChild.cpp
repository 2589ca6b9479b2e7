// The other side of the crash test: a headless arcade game on a data folder.
//
//   game_model_crash_child play DIR SEED    resumes the saved game, then makes seeded drops until it is killed
//   game_model_crash_child resume DIR       resumes the saved game, reports it and exits
//
// Records go to stdout, one line each, written with a single write() so a kill never cuts one:
//   S|R seq score gameOver board[81] tray[6]   the resumed state (S: player start, its saves flushed; R: resumer)
//   C 0 score 0 board[81] tray[6]              the state the next drop must leave (tray entries -9: not known yet)
//   D seq score gameOver board[81] tray[6]     the state the drop left
//   W seq / F seq                              from the store's writer thread: transaction seq begins / is durable
// seq in S and D is the store's last transaction handed to the writer when the record was made. The board is every
// entry's colour (-1 empty); the tray is the stored move_*_path / move_*_data keys.

#include "ArcadeReference.h"

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "hosts/common/GameAutomation.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "tests/unit/game_model/BareArcadeStage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace Ref = ArcadeReference;

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

struct State
{
    int nScore = 0;
    bool bGameOver = false;
    std::vector<int> vecBoard; // 81
    std::vector<int> vecTray;  // 6: path, data per slot
};

void WriteLine(const std::string& strLine)
{
    const ssize_t n = ::write(STDOUT_FILENO, strLine.data(), strLine.size());
    if (n != static_cast<ssize_t>(strLine.size()))
        std::_Exit(4);
}

void Emit(char cTag, const State& state)
{
    std::string strLine(1, cTag);
    strLine += " " + std::to_string(cTag == 'C' ? 0 : SettingsStore::GetInstance().GetLastSequence());
    strLine += " " + std::to_string(state.nScore) + " " + (state.bGameOver ? "1" : "0");
    for (int v : state.vecBoard)
        strLine += " " + std::to_string(v);
    for (int v : state.vecTray)
        strLine += " " + std::to_string(v);
    strLine += "\n";
    WriteLine(strLine);
}

class Game : public BareArcadeStage
{
public:
    State Live() const
    {
        DataManager& data = DataManager::GetInstance();
        SettingsStore& store = SettingsStore::GetInstance();
        State state;
        state.nScore = data.m_nScore;
        state.bGameOver = data.m_bGameOver;
        for (const auto& vecRow : data.m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
                state.vecBoard.push_back(cell.pFill != nullptr ? cell.nColor : -1);
        for (int i = 0; i < 3; ++i)
        {
            state.vecTray.push_back(store.GetIntegerForKey(DataManager::MovePathKey(i), -1));
            state.vecTray.push_back(store.GetIntegerForKey(DataManager::MoveDataKey(i), -1));
        }
        return state;
    }

    Ref::Board Model() const
    {
        Ref::Board board;
        for (const auto& vecRow : DataManager::GetInstance().m_vecMapBlock)
        {
            board.vecColour.emplace_back();
            for (const tagBlockData& cell : vecRow)
                board.vecColour.back().push_back(!cell.IsPlayable() ? Ref::kVoid
                                                 : cell.bFilled    ? cell.nColor
                                                                   : Ref::kEmpty);
        }
        return board;
    }

    // One seeded move: a drop where the piece fits, or, at game over, the new game the result dialog starts.
    void Step(std::mt19937& player)
    {
        DataManager& data = DataManager::GetInstance();
        if (data.m_bGameOver)
        {
            State clear;
            clear.vecBoard.assign(81, -1);
            clear.vecTray.assign(6, -1);
            Emit('C', clear);
            data.ClearGameState();
            Emit('D', clear);
            Start();
            return;
        }
        Ref::Board board = Model();
        std::vector<int> vecSlots;
        for (int i = 0; i < 3; ++i)
            if (!Ref::AllPlacements(board, data.m_vecArcadeShapes.at(data.m_vecMoveBlock[i].first.nShape)).empty())
                vecSlots.push_back(i);
        if (vecSlots.empty())
            std::_Exit(5); // the game should have been over
        const int nSlot = vecSlots[std::uniform_int_distribution<size_t>(0, vecSlots.size() - 1)(player)];
        const Ref::Shape& shape = data.m_vecArcadeShapes.at(data.m_vecMoveBlock[nSlot].first.nShape);
        const std::vector<Ref::Cell> vecFits = Ref::AllPlacements(board, shape);
        const Ref::Cell target = vecFits[std::uniform_int_distribution<size_t>(0, vecFits.size() - 1)(player)];

        State next;
        next.nScore = data.m_nScore + Ref::Drop(board, Ref::Placement(board, shape, target.first, target.second),
                                                data.m_vecMoveBlock[nSlot].first.nColor);
        for (const auto& vecRow : board.vecColour)
            for (int v : vecRow)
                next.vecBoard.push_back(v >= 0 ? v : -1);
        for (int i = 0; i < 3; ++i)
            if (i != nSlot)
            {
                next.vecTray.push_back(data.m_vecMoveBlock[i].first.nColor);
                next.vecTray.push_back(data.m_vecMoveBlock[i].first.nShape);
            }
        next.vecTray.push_back(-9);
        next.vecTray.push_back(-9);
        Emit('C', next);

        const ArcadeDropResult result = DropArcadePiece(
            nSlot, target.first, target.second,
            [](eTouch ePhase, Vec2 v2World) { DataManager::GetInstance().TouchEvent(v2World, ePhase, -1); },
            [](int nFrames) {
                for (int i = 0; i < nFrames; ++i)
                    Director::GetInstance().Tick(kFrame);
            });
        if (!result.bAccepted)
            std::_Exit(6);
        // The drop is done when its animations are: a game over with lines stores its score at the landing.
        Settle();
        Emit('D', Live());
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s play DIR SEED | resume DIR\n", argv[0]);
        return 2;
    }
    const std::string strMode = argv[1];
    const std::string strDir = argv[2];
    FileUtils::GetInstance().SetDefaultRoot(strDir);
    SettingsStore::SetDataDir(strDir + "/settings");
    SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
    Director::GetInstance().SetFrameSize(720, 1280);
    InitView();
    BareArcadeStage::AddStandInPictures();

    Game game;
    if (strMode == "resume")
    {
        // Read the keys before the tray is filled: a slot the saved game left empty draws a new piece.
        std::vector<int> vecTray;
        for (int i = 0; i < 3; ++i)
        {
            vecTray.push_back(SettingsStore::GetInstance().GetIntegerForKey(DataManager::MovePathKey(i), -1));
            vecTray.push_back(SettingsStore::GetInstance().GetIntegerForKey(DataManager::MoveDataKey(i), -1));
        }
        game.Start();
        State state = game.Live();
        state.vecTray = vecTray;
        Emit('R', state);
        Director::GetInstance().Reset();
        return 0;
    }
    if (strMode != "play" || argc < 4)
        return 2;
    Random::Seed(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    std::mt19937 player(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) * 7919u + 1u);
    SettingsStore::GetInstance().SetCommitListener(
        [](uint64_t nSequence, bool bDurable)
        { WriteLine(std::string(bDurable ? "F " : "W ") + std::to_string(nSequence) + "\n"); });
    game.Start();
    SettingsStore::GetInstance().Flush();
    Emit('S', game.Live());
    for (;;)
        game.Step(player);
}
