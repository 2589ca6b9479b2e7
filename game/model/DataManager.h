#pragma once
// The one object that holds the game's state: the level catalogue, the map being played, the board cells and their
// sprites, the movable pieces, the drag in progress, the mode, pack and level, the cached scores, the settings key
// names and the link back to the scene on screen. It owns no engine object: every sprite and node it points at
// belongs to the scene graph, and those pointers are forgotten by the next InitSceneData.
//
// Main thread only. The operations live in one source file per topic (LevelFiles, Board, DragAndDrop, ArcadeSupply,
// PlacementSearch, LineClearing, SaveResume, ProgressStore, ...).

#include "engine/core/Math.h"
#include "game/model/HexGrid.h"
#include "game/model/LevelText.h"
#include "game/model/Records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Node;
class Scene;
class Sprite;
class Touch;

// Touch phases handed to TouchEvent.
enum eTouch : int
{
    eTouchBegan = 0,
    eTouchMoved = 1,
    eTouchEnded = 2,
    eTouchCancelled = 3,
};

// Play modes (m_nGameMode).
constexpr int kGameModeArcade = 0;
constexpr int kGameModePuzzle = 1;
constexpr int kGameModeNone = 2;

// Event codes raised to the registered scene.
constexpr int kEventLevelSolved = 1;
constexpr int kEventScoreChanged = 2;
constexpr int kEventTutorialDrop = 3;
constexpr int kEventSweepDone = 5;

// How a sprite is drawn: ordinary colours or greyed. The data model keeps one state of each kind and hands them
// to the board sprites at game over and at the end of a relive.
struct tagShaderState
{
    bool bGrayscale = false;
};

class DataManager
{
public:
    // Level tools only.
    struct tagFind
    {
        int nFile = 0;
        int nLevel = 0;
        std::vector<std::pair<int, int>> vecSame;
    };
    struct tagMapCt
    {
        int nFile = 0;
        int nLevel = 0;
    };

    static DataManager& GetInstance();

    // --- Scene link ----------------------------------------------------------------------------------------------
    // Registers the scene that receives event codes, replacing any earlier one. The handler is a member function
    // of the receiver taking the code.
    template <class T> void setCallBackFunc(T* pTarget, void (T::*pfnHandler)(int))
    {
        m_pCallBackTarget = pTarget;
        if (pTarget != nullptr && pfnHandler != nullptr)
            m_pfnCallBack = [pTarget, pfnHandler](int nCode) { (pTarget->*pfnHandler)(nCode); };
        else
            m_pfnCallBack = nullptr;
    }
    // Same, for receivers that are not member functions (tests, tools); null target or handler clears it.
    void SetCallBack(Node* pTarget, std::function<void(int)> fnHandler);
    bool HasCallBack() const { return m_pCallBackTarget != nullptr && m_pfnCallBack != nullptr; }
    // Calls the registered handler with the code, if there is one.
    void RaiseEvent(int nCode);

    // Every InitSceneData starts the game of a new scene. A replaced scene goes on running through the first half
    // of the fade while the next one already owns this model, so whatever a scene started (line removal flights,
    // tray slides, the greying sweep, the completion turns, its own timers) finishes through the wrapper made
    // here: it runs the completion only while the scene that started it is still the one being played, and does
    // nothing once a later scene has taken over.
    std::function<void()> ForThisScene(std::function<void()> fnDone) const;

    // --- Level files (LevelFiles.cpp) --------------------------------------------------------------------------
    void InitLevelData();
    static std::vector<uint8_t> DecodeXXTea(std::vector<uint8_t> vecData);
    void InitSceneData();
    void InitMapData();
    std::pair<int, int> GetPackBlockCt(int nPack);
    // The two shader states (created whether or not the catalogue parsed, so greying always works).
    void CreateShaderStates();

    // --- Board (Board.cpp) -------------------------------------------------------------------------------------
    void InitMapBlock(Node* pMapNode);

    // --- Drag and drop (DragAndDrop.cpp) -----------------------------------------------------------------------
    void TouchEvent(Touch* pTouch, eTouch ePhase, int nFilter);
    // The same with the touch's world location; what the scenes' listeners and the automation call.
    void TouchEvent(Vec2 v2World, eTouch ePhase, int nFilter);

    // The piece under tray point v2Tray that a finger going down there picks up: pieces in index order, cells in
    // grid order, the first hit wins; nFilter -1 or the one index allowed (not while it lies on the board).
    // -1 when none. What TouchEvent's began phase uses, and what the automation asks before it puts a finger down.
    int FindPieceAt(Vec2 v2Tray, int nFilter) const;

    // --- Puzzle tray (PuzzleTray.cpp) ----------------------------------------------------------------------------
    // Cuts the level's pieces out of the board's solution codes into the tray node, scales them to the tray and
    // lays them out apart from each other on the slot grid (margin 3, else 2, else 1, else assembled as solved).
    void InitButtomBlock2(Node* pButtomNode);
    // Places one piece on free slots at least nMargin neighbour steps from every other piece; false (and nothing
    // of the piece left on the grid) when no anchor works.
    bool LayoutButtom(MoveBlock& piece, int nMargin);
    // True when no slot within nDepth neighbour steps of (nColumn, nSlot) is taken by a piece of another code.
    bool CheckLayoutRound(const std::string& strCode, int nColumn, int nSlot, int nDepth) const;
    // Frees every slot taken by the piece of that code.
    void ClearButtomLayoutFlag(const std::string& strCode);
    // Moves pieces one slot at a time towards the vertical middle of the layout while each keeps a free slot to
    // every other piece. szCell and fGapY are the tray's cell size and gap.
    void CheckButtomCenter(Size szCell, float fGapY);
    // Centre of slot (nColumn, nSlot) in the tray node for a tray cell of size szCell and gaps fGapX, fGapY.
    static Vec2 GetTraySlotPosition(Size szTray, Size szCell, float fGapX, float fGapY, int nColumn, int nSlot);

    // --- Puzzle completion and hints (PuzzleCompletion.cpp, HintSolver.cpp) -------------------------------------
    void LevelCompleteAction();
    // Marks with blinking copies of its picture the solution cells of the first piece that is neither on the
    // board nor already hinted. True when a hint was shown; then *pIndex (when not null) receives the number of
    // placed pieces before the chosen one. False: nothing changed, *pIndex untouched.
    bool ShowTips(int* pIndex);

    // --- Arcade supply (ArcadeSupply.cpp) ----------------------------------------------------------------------
    void InitButtomData();
    void InitButtomBlock(Node* pButtomNode);
    void AddButtomMove(int nDst, int nSrc);

    // --- Placement search (PlacementSearch.cpp) ----------------------------------------------------------------
    bool CheckMoveBlock();
    bool ShowMoveFind();
    void ClearMoveFind();
    bool DisableMove();
    void Block2Gray(bool bGray);
    // True when board cell (nRow, nCol) exists and is a free target.
    bool IsFreeTarget(int nRow, int nCol) const;
    // Tries the piece of nSlot with its first cell on (nRow, nCol); leaves the tried targets in its cells.
    bool TryPlaceSlot(int nSlot, int nRow, int nCol);

    // --- Line clearing (LineClearing.cpp) ----------------------------------------------------------------------
    bool CheckRemove();
    // The lines (rows and both diagonals) whose every playable cell is filled, and (when pCells is not null) their
    // cells in launch order, each once. Changes nothing: the arcade bot asks it what a drop would clear.
    int FindCompleteLines(std::vector<std::pair<int, int>>* pCells) const;
    void RemoveAction(const std::vector<std::pair<int, int>>& vecCells, int nLines, std::function<void()> fnDone);
    void UpdateScore();

    // --- Save and resume (SaveResume.cpp) ----------------------------------------------------------------------
    void SaveGameState();
    void InitGameState();
    void ClearGameState();
    static std::string MapKey(int nRow, int nCol);
    static std::string MovePathKey(int nSlot);
    static std::string MoveDataKey(int nSlot);

    // --- Relive (Relive.cpp) ------------------------------------------------------------------------------------
    // Clears part of a board that has just ended and resumes the game (see Relive.h).
    void ReliveGame();

    // --- Tutorial steps (ArcadeTutorial.cpp) -------------------------------------------------------------------
    void LoadTutorial(int nStep);

    // --- Progress store (ProgressStore.cpp) --------------------------------------------------------------------
    std::string GetUnlockKey(int nPack) const;
    int GetUnlockLevel_2(int nPack);
    int GetUnlockLevelsTotal();
    void UpdateUnlockLevel(int n);
    bool GetNextLevel() const;
    void SetNextLevel();
    int GetHintNumber();
    void SetHintNumber(int n);
    void UpdateHintNumber(int nDelta);
    int GetCurHighScore();
    bool GetRateState();
    void SetRateState();
    int GetStartCt();
    int UpdateStartCt();
    void SetPlayArcadeCount();
    int GetPlayArcadeCount();
    bool GetReliveState();
    void SetReliveState(bool bState);
    int GetTutorialData();
    void SetTutorialData(int n);
    void SetTutorialState();
    bool GetTutorialState();
    int GetTodayDate() const;
    int UpdateHintDay(bool bAskOnly);

    // --- Pack pictures (PackPictures.cpp) ------------------------------------------------------------------------
    // The picture of the 0-based pack nIndex: its caption picture ("btn/NOVICE_.png") when bCaption, else its list
    // picture ("btn/NOVICE.png"). "" outside the five packs.
    std::string GetLevelPackName(int nIndex, bool bCaption) const;
    // The title picture of the current pack m_nPack ("img/NOVICE.png"); "" outside the five packs.
    std::string GetLevelTitle() const;

    // --- Scene factories -----------------------------------------------------------------------------------------
    // The arcade tutorial ends its step by replacing the running scene with a new arcade scene. The arcade scene
    // module installs its creation function here, so the data model does not depend on the scenes.
    std::function<std::unique_ptr<Scene>()> m_fnCreateArcadeScene;

    // --- Fields, in declaration order --------------------------------------------------------------------------
    std::vector<tagFind> m_vecFind;
    std::vector<std::vector<MapRows>> m_vecToolMaps;
    MapRows m_vecMapRows;
    std::vector<std::pair<int, int>> m_vecPackBlockCt;
    std::vector<MapRows> m_vecArcadeShapes;
    std::vector<std::vector<tagBlockData>> m_vecMapBlock;
    std::vector<MoveBlock> m_vecMoveBlock;
    std::vector<std::vector<tagGridLayout>> m_vecGridLayout;
    float m_fGapX = 0.2f;
    float m_fGapY = 0.1f;
    int m_nButtomCt = 3;
    bool m_bButtomInited = false;
    float m_fButtomScale = 0.6f;
    Vec2 m_v2TouchPos;
    int m_nMoveIndex = -1;
    Node* m_pMapNode = nullptr;
    Node* m_pButtomNode = nullptr;
    Node* m_pCallBackTarget = nullptr;
    std::function<void(int)> m_pfnCallBack;
    std::array<std::string, 10> m_strBlockImg;
    std::array<std::string, 10> m_strArcadeBlockImg;
    std::vector<std::pair<std::string, std::vector<Sprite*>>> m_vecTips;
    // The light rims under the hint cells of every tip; they go with the tips.
    std::vector<Sprite*> m_vecTipRims;
    int m_nGameMode = kGameModeNone;
    bool m_bGameOver = false;
    bool m_bLevelComplete = false;
    bool m_bActionRunning = false;
    bool m_bTutorial = false;
    const tagShaderState* m_pGrayProgram = nullptr;
    const tagShaderState* m_pNormalProgram = nullptr;
    std::vector<int> m_vecLevelCt;
    int m_nPack = 1;
    int m_nLevel = 1;
    int m_nHighScore = 0;
    int m_nScore = 0;
    // The bonus of the latest line clear and the world point amid its cells, until the arcade scene has shown its
    // "+N" there (it sets the points back to 0).
    int m_nClearPoints = 0;
    Vec2 m_v2ClearAt;

    const char* const m_szKeyUnlockLevel1 = "key_unlock_level_1";
    const char* const m_szKeyUnlockLevel2 = "key_unlock_level_2";
    const char* const m_szKeyScoreHigh = "score_high";
    const char* const m_szKeyScoreCurrent = "score_current";
    const char* const m_szKeyHintNumber = "hint_number";
    const char* const m_szKeyArcadeTutorialData = "arcade_tutorial_data";
    const char* const m_szKeyPuzzleTutorialData = "puzzle_tutorial_data";
    const char* const m_szKeyArcadeTutorial = "arcade_tutorial";
    const char* const m_szKeyPuzzleTutorial = "puzzle_tutorial";
    const char* const m_szKeyRateDlg = "rate_dlg";
    const char* const m_szKeyStartCt = "start_ct";
    const char* const m_szKeyReliveState = "relive_state";
    const char* const m_szKeyTimeData = "time_data";
    const char* const m_szKeyKeyData = "key_data";
    const char* const m_szKeyArcadePlayCount = "arcade_play_count";

    // The level tools keep their regrouping here.
    std::map<int, std::vector<tagMapCt>> m_mapToolMapCt;

    // The puzzle tray's slot grid: kTrayColumns columns of kTraySlots slots.
    static constexpr int kTrayColumns = 21;
    static constexpr int kTraySlots = 7;
    // The margin the puzzle tray was laid out with by the last InitButtomBlock2: 3, 2 or 1 free slots between
    // pieces, 0 when the pieces had to stay assembled as the solution.
    int m_nButtomMargin = 0;

    // Tests: back to the state right after construction (the singleton lives for the whole process).
    void ResetForTests();

private:
    DataManager();
    ~DataManager() = default;
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // A sprite of the picture, or an empty sprite when the picture is missing (the engine has logged the file),
    // so that a missing picture never makes a board cell or a piece cell disappear from the rules.
    static std::unique_ptr<Sprite> MakeSprite(const std::string& strPath);
    // The size of the picture, or the design cell size when the picture is missing.
    static Size PictureSize(const std::string& strPath);
    // Position of board cell's top sprite in the tray node's space (through world space).
    Vec2 BoardToTray(Vec2 v2Board) const;
    Vec2 TrayToBoard(Vec2 v2Tray) const;
    void ApplyShader(Sprite* pSprite, bool bGray) const;
    // Ends a running tray slide of the sprite at once (position and completion), if there is one.
    static void FinishSlide(Sprite* pSprite);
    // The board after a drop: score, refill, lines, save, game-over test (arcade); completion (puzzle).
    void CommitDrop(MoveBlock& piece);

    tagShaderState m_stateGray{true};
    tagShaderState m_stateNormal{false};
    // Line removals whose sprites are still flying. Only the last one to land starts the game-over sweep, so a
    // game ends with exactly one sweep even when a drop is made while an earlier removal is still in the air.
    int m_nRemovalsInFlight = 0;
    // Counts the InitSceneData calls; what ForThisScene compares.
    uint32_t m_nSceneGeneration = 0;
};
