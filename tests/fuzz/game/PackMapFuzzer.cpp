// libFuzzer target for a puzzle pack file (data/<pack>.txt): the bytes are the file, the first byte picks the level
// (its line). The map line is split, checked and built into the board and the tray of pieces cut from it, and a
// few frames run, as when a level opens.

#include "GameFuzzStage.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    GameFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0) return 0;
    GameFuzz::Write("data/1.txt", pData + 1, nSize - 1);
    const GameFuzz::Stage stage = GameFuzz::NewStage(Size(680.0f, 620.0f), Size(700.0f, 420.0f));
    DataManager& data = DataManager::GetInstance();
    data.m_nGameMode = kGameModePuzzle;
    data.m_nPack = 1;
    data.m_nLevel = 1 + pData[0] % 4;
    data.InitSceneData();
    data.InitMapData();
    data.InitMapBlock(stage.pBoard);
    data.InitButtomBlock2(stage.pTray);
    GameFuzz::Tick(3);
    return 0;
}
