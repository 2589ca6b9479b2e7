// libFuzzer target for the arcade file (data/arcade.txt: the board on line 1, the piece shapes after it): the
// arcade scene's build order (map, shapes, board, tray) and a few frames.

#include "GameFuzzStage.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    GameFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    GameFuzz::Write("data/arcade.txt", pData, nSize);
    const GameFuzz::Stage stage = GameFuzz::NewStage(Size(680.0f, 600.0f), Size(700.0f, 260.0f));
    DataManager& data = DataManager::GetInstance();
    data.m_nGameMode = kGameModeArcade;
    data.InitSceneData();
    data.InitMapData();
    data.InitButtomData();
    data.InitMapBlock(stage.pBoard);
    data.InitButtomBlock(stage.pTray);
    GameFuzz::Tick(3);
    return 0;
}
