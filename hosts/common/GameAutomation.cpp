#include "hosts/common/GameAutomation.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "hosts/common/AutomationHooks.h"
#include "engine/store/SettingsStore.h"
#include "game/ui/UIManager.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Rounds to two decimals in double, so that the dump shows short numbers instead of float noise:
// 12.346f becomes 1234.6, then 1235, then 12.35.
double Round2(float f)
{
    return std::round(static_cast<double>(f) * 100.0) / 100.0;
}

// A node's position is in its parent's space, so the parent does the conversion. A node without a
// parent has its position returned as it is.
Vec2 WorldOf(const Node* pNode)
{
    const Node* pParent = pNode->GetParent();
    return pParent != nullptr ? pParent->ConvertToWorldSpace(pNode->GetPosition()) : pNode->GetPosition();
}

// Accepts a whole decimal number from -1000000 to 1000000 and leaves rValue alone on failure.
// "12x" fails because parsing stops at the x. The empty string needs its own test, since there the
// end pointer already stands on the terminator. A number too large for long is clamped by strtol
// and then fails the range test.
bool ParseInt(const std::string& str, int& rValue)
{
    char* pEnd = nullptr;
    const long n = std::strtol(str.c_str(), &pEnd, 10);
    if (str.empty() || pEnd == nullptr || *pEnd != '\0' || n < -1000000 || n > 1000000)
        return false;
    rValue = static_cast<int>(n);
    return true;
}

void WriteGameDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)
{
    DataManager& data = DataManager::GetInstance();
    // Copies the text into the document's allocator, so the dump does not point into strings that
    // the game may change later.
    auto str = [&](const std::string& s) { return rapidjson::Value(s.c_str(), alloc); };
    // Overwrites a key that is already there instead of adding it twice, since AddMember does not
    // look for duplicates. RapidJSON assignment and AddMember move the value, leaving the source
    // null.
    auto set = [&](const char* szName, rapidjson::Value value) {
        if (root.HasMember(szName))
            root[szName] = value;
        else
            root.AddMember(rapidjson::Value(szName, alloc), value, alloc);
    };

    set("mode", rapidjson::Value(data.m_nGameMode));
    set("pack", rapidjson::Value(data.m_nPack));
    set("level", rapidjson::Value(data.m_nLevel));
    set("score", rapidjson::Value(data.m_nScore));
    set("highScore", rapidjson::Value(data.m_nHighScore));
    set("hints", rapidjson::Value(data.GetHintNumber()));
    set("moveIndex", rapidjson::Value(data.m_nMoveIndex));

    rapidjson::Value flags(rapidjson::kObjectType);
    flags.AddMember("gameOver", data.m_bGameOver, alloc);
    flags.AddMember("levelComplete", data.m_bLevelComplete, alloc);
    flags.AddMember("actionRunning", data.m_bActionRunning, alloc);
    flags.AddMember("tutorial", data.m_bTutorial, alloc);
    set("flags", std::move(flags));

    // The indices of this array are the ROW and COL that drop and place take, so cells that are
    // not playable are written too and keep the numbering intact.
    rapidjson::Value board(rapidjson::kArrayType);
    for (const auto& vecRow : data.m_vecMapBlock)
    {
        rapidjson::Value row(rapidjson::kArrayType);
        for (const tagBlockData& cell : vecRow)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("code", str(cell.strCode), alloc);
            entry.AddMember("playable", cell.IsPlayable(), alloc);
            entry.AddMember("filled", cell.bFilled, alloc);
            entry.AddMember("color", cell.nColor, alloc);
            // The position comes from the top sprite, else from the bottom one; a cell with
            // neither reports a default Vec2. "filled" is the model's flag while "drawn" looks at
            // the fill sprite, so the two can be compared.
            const Sprite* pPlace = cell.pTop != nullptr ? cell.pTop : cell.pBottom;
            const Vec2 v = pPlace != nullptr ? WorldOf(pPlace) : Vec2();
            entry.AddMember("x", Round2(v.x), alloc);
            entry.AddMember("y", Round2(v.y), alloc);
            entry.AddMember("drawn", cell.pFill != nullptr && cell.pFill->IsVisible(), alloc);
            row.PushBack(entry, alloc);
        }
        board.PushBack(row, alloc);
    }
    set("board", std::move(board));

    // Written in list order without skipping entries, so an index here is the SLOT of drop or the
    // PIECE of place.
    rapidjson::Value pieces(rapidjson::kArrayType);
    for (const MoveBlock& piece : data.m_vecMoveBlock)
    {
        const tagBlockMoveDataKey& key = piece.first;
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("code", str(key.strCode), alloc);
        entry.AddMember("placed", key.bPlaced, alloc);
        entry.AddMember("hasBlock", key.bHasBlock, alloc);
        entry.AddMember("color", key.nColor, alloc);
        entry.AddMember("shape", key.nShape, alloc);
        entry.AddMember("disabled", key.bDisable, alloc);
        // The rest point in world units, where a finger picks the piece up.
        const Vec2 v2Home =
            data.m_pButtomNode != nullptr ? data.m_pButtomNode->ConvertToWorldSpace(key.v2Home) : key.v2Home;
        entry.AddMember("homeX", Round2(v2Home.x), alloc);
        entry.AddMember("homeY", Round2(v2Home.y), alloc);
        rapidjson::Value cells(rapidjson::kArrayType);
        // Row and column within the piece's own grid, not on the board. Only occupied positions
        // are listed, row by row, so the first pair is the cell that drop and place aim at the
        // target.
        for (size_t i = 0; i < piece.second.size(); ++i)
            for (size_t j = 0; j < piece.second[i].size(); ++j)
                if (piece.second[i][j].IsCell())
                {
                    rapidjson::Value pair(rapidjson::kArrayType);
                    pair.PushBack(static_cast<int>(i), alloc).PushBack(static_cast<int>(j), alloc);
                    cells.PushBack(pair, alloc);
                }
        entry.AddMember("cells", cells, alloc);
        pieces.PushBack(entry, alloc);
    }
    set("pieces", std::move(pieces));

    // The puzzle's own state: where each piece's cells are (world units) and which board cells it covers, the
    // tray layout, and the hints on show.
    if (data.m_nGameMode == kGameModePuzzle)
    {
        // Same order as "pieces", so entry i describes the same piece in both arrays.
        rapidjson::Value puzzle(rapidjson::kArrayType);
        for (const MoveBlock& piece : data.m_vecMoveBlock)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("code", str(piece.first.strCode), alloc);
            rapidjson::Value at(rapidjson::kArrayType);
            rapidjson::Value on(rapidjson::kArrayType);
            std::string strPicture;
            for (const auto& vecRow : piece.second)
                for (const tagBlockMoveData& cell : vecRow)
                {
                    if (!cell.IsCell())
                        continue;
                    // The first cell with a non-empty path names the picture for the whole piece.
                    if (strPicture.empty())
                        strPicture = cell.pBlock->GetPicturePath();
                    const Vec2 v = WorldOf(cell.pBlock);
                    rapidjson::Value xy(rapidjson::kArrayType);
                    xy.PushBack(Round2(v.x), alloc).PushBack(Round2(v.y), alloc);
                    at.PushBack(xy, alloc);
                    // "on" stays empty for a piece that is not placed. Cells without a target are
                    // left out, so its entries need not line up with those of "at".
                    if (piece.first.bPlaced && cell.HasTarget())
                    {
                        rapidjson::Value rc(rapidjson::kArrayType);
                        rc.PushBack(cell.nRow, alloc).PushBack(cell.nCol, alloc);
                        on.PushBack(rc, alloc);
                    }
                }
            entry.AddMember("picture", str(strPicture), alloc);
            entry.AddMember("at", at, alloc);
            entry.AddMember("on", on, alloc);
            puzzle.PushBack(entry, alloc);
        }
        set("puzzlePieces", std::move(puzzle));
        set("trayMargin", rapidjson::Value(data.m_nButtomMargin));
        set("trayScale", rapidjson::Value(Round2(data.m_fButtomScale)));
        rapidjson::Value tips(rapidjson::kArrayType);
        for (const auto& [strCode, vecSprites] : data.m_vecTips)
        {
            rapidjson::Value tip(rapidjson::kObjectType);
            tip.AddMember("code", str(strCode), alloc);
            tip.AddMember("cells", static_cast<int>(vecSprites.size()), alloc);
            tips.PushBack(tip, alloc);
        }
        set("tips", std::move(tips));
    }

    rapidjson::Value dialogs(rapidjson::kArrayType);
    // One entry per open dialog, so two dialogs of the same kind give the same name twice.
    for (const auto& [pDialog, eKind] : UIManager::GetInstance().m_mapUI)
        dialogs.PushBack(rapidjson::Value(GetUITypeName(eKind), alloc), alloc);
    set("dialogs", std::move(dialogs));

    // The settings as the file holds them: a test that kills the game after a dump resumes what it shows.
    SettingsStore::GetInstance().Flush();
    rapidjson::Value settings(rapidjson::kObjectType);
    for (const auto& [strKey, nValue] : SettingsStore::GetInstance().AllValues())
        settings.AddMember(str(strKey), rapidjson::Value(nValue), alloc);
    set("settings", std::move(settings));
}

// drop and place: three integers, then a drag through the driver's touches and frames. fnDrag is
// DropArcadePiece or PlacePuzzlePiece; their results carry an exit status and a message the same way.
template <typename FnDrag>
AutomationResult RunDragCommand(AutomationDriver& driver, const std::vector<std::string>& vecArgs,
                                const char* szUsage, FnDrag fnDrag)
{
    int nFirst = 0, nRow = 0, nCol = 0;
    // The count is tested first, which keeps the three index accesses within the vector.
    if (vecArgs.size() != 3 || !ParseInt(vecArgs[0], nFirst) || !ParseInt(vecArgs[1], nRow) ||
        !ParseInt(vecArgs[2], nCol))
        return AutomationResult::Fail(2, szUsage);
    // The lambdas hold the driver by reference; that works because the drag runs to its end inside
    // this call.
    const auto result = fnDrag(
        nFirst, nRow, nCol,
        [&driver](eTouch ePhase, Vec2 v2World) {
            const eAutomationTouch eTouchPhase = ePhase == eTouchBegan  ? eAutomationTouch::eAutomationTouchDown
                                                 : ePhase == eTouchMoved ? eAutomationTouch::eAutomationTouchMove
                                                                         : eAutomationTouch::eAutomationTouchUp;
            driver.Touch(0, eTouchPhase, v2World);
        },
        [&driver](int nFrames) { driver.RunFrames(nFrames); });
    // Only the exit status decides. A drag that was carried out but refused by the board has
    // status 0, so the command still returns Ok and the "refused" text is not passed on.
    if (result.nExitStatus != 0)
        return AutomationResult::Fail(result.nExitStatus, result.strMessage);
    return AutomationResult::Ok();
}

AutomationResult RunDropCommand(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    return RunDragCommand(driver, vecArgs, "drop needs SLOT ROW COL (three integers)", &DropArcadePiece);
}

AutomationResult RunPlaceCommand(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    return RunDragCommand(driver, vecArgs, "place needs PIECE ROW COL (three integers)", &PlacePuzzlePiece);
}

// A tray point at which a finger picks up nPiece and no other piece. Cell centres first, then the rest of each
// cell's hit area: where pieces lie close together (a tray laid out assembled) the hit areas of lower pieces may
// cover every centre of a piece, but not the part of its area that reaches past its outer cells.
bool FindPickPoint(const DataManager& data, int nPiece, Vec2& rPoint)
{
    constexpr int kSteps = 4;
    // The first pass tries the centres of all cells before the second tries a single outer point,
    // so a plain centre wins even when it belongs to the last cell. Points are in the tray node's
    // space, and rPoint is written only on success.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (const auto& vecRow : data.m_vecMoveBlock[nPiece].second)
            for (const tagBlockMoveData& cell : vecRow)
            {
                if (!cell.IsCell())
                    continue;
                const Vec2 v2Centre = cell.pBlock->GetPosition();
                if (nPass == 0)
                {
                    if (data.FindPieceAt(v2Centre, -1) == nPiece)
                    {
                        rPoint = v2Centre;
                        return true;
                    }
                    continue;
                }
                // The hit area reaches half the cell's picture size (at tray scale) beyond its drawn rectangle.
                const Rect box = cell.pBlock->GetBoundingBox();
                const Size szGrow = cell.pBlock->GetContentSize() * (data.m_fButtomScale * 0.5f);
                // Half the drawn box plus the growth, less 5 percent to stay off the very edge.
                // With a box 40 wide, a content width of 80 and a tray scale of 0.5, the growth is
                // 20 and the half width (20 + 20) * 0.95 = 38.
                const float fHalfW = (box.size.width * 0.5f + szGrow.width) * 0.95f;
                const float fHalfH = (box.size.height * 0.5f + szGrow.height) * 0.95f;
                // A grid of 9 by 9 probes around the centre, from -4/4 to 4/4 of the half size.
                // With a half width of 38, neighbouring columns are 9.5 apart.
                for (int i = -kSteps; i <= kSteps; ++i)
                    for (int j = -kSteps; j <= kSteps; ++j)
                    {
                        const Vec2 v(v2Centre.x + fHalfW * static_cast<float>(i) / kSteps,
                                     v2Centre.y + fHalfH * static_cast<float>(j) / kSteps);
                        if (data.FindPieceAt(v, -1) == nPiece)
                        {
                            rPoint = v;
                            return true;
                        }
                    }
            }
    return false;
}
// Where a finger that picked the piece up at v2Down lets go so that the piece's first cell (row by row) lands on
// board cell (nRow, nCol); where it went down when the piece shows no cell.
Vec2 DropPointFor(const DataManager& data, int nPiece, Vec2 v2Down, int nRow, int nCol)
{
    // Shifting the finger by the distance from cell to target keeps its grip on the piece. Finger
    // down at (100, 50), cell at (90, 60) and target at (200, 300) give a shift of (110, 240) and
    // a release at (210, 290). nRow and nCol are not checked here; both callers do that first.
    for (const auto& vecRow : data.m_vecMoveBlock[static_cast<size_t>(nPiece)].second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell() && cell.pBlock != nullptr)
                return v2Down + (WorldOf(data.m_vecMapBlock[nRow][nCol].pTop) - WorldOf(cell.pBlock));
    return v2Down;
}

} // namespace

namespace
{
// What `place` and a lift off the board share: the checks, the finger down on a point that picks nPiece alone, a
// move to fnTarget(that point), up. strPrefix starts every message; fnCheck (if any) may refuse before the finger
// goes down, with its reason.
PuzzlePlaceResult DragPuzzlePiece(int nPiece, const std::string& strPrefix, const std::function<std::string()>& fnCheck,
                                  const std::function<Vec2(Vec2)>& fnTarget,
                                  const std::function<void(eTouch, Vec2)>& fnTouch,
                                  const std::function<void(int)>& fnFrames)
{
    DataManager& data = DataManager::GetInstance();
    auto fail = [&](std::string strWhy) { return PuzzlePlaceResult{2, false, strPrefix + strWhy}; };
    if (data.m_nGameMode != kGameModePuzzle || data.m_pButtomNode == nullptr || data.m_pMapNode == nullptr)
        return fail("no puzzle level is running");
    if (nPiece < 0 || nPiece >= static_cast<int>(data.m_vecMoveBlock.size()))
        return fail("no piece " + std::to_string(nPiece) + " (the level has " +
                    std::to_string(data.m_vecMoveBlock.size()) + ")");
    if (fnCheck)
    {
        const std::string strWhy = fnCheck();
        if (!strWhy.empty()) return fail(strWhy);
    }
    if (data.m_bLevelComplete || data.m_bActionRunning || data.m_nMoveIndex != -1)
        return fail("the level is busy (complete, animating or a drag in progress)");

    Vec2 v2Pick;
    if (!FindPickPoint(data, nPiece, v2Pick))
        return fail("piece " + std::to_string(nPiece) + " has no point that picks it alone");
    const Vec2 v2Down = data.m_pButtomNode->ConvertToWorldSpace(v2Pick);
    fnTouch(eTouchBegan, v2Down);
    if (data.m_nMoveIndex != nPiece)
    {
        // The scene admitted another piece or none (the tutorial's filter): the finger goes up where it went
        // down, which leaves a piece picked by mistake hanging above the tray, where it fits nowhere.
        fnTouch(eTouchEnded, v2Down);
        return fail("piece " + std::to_string(nPiece) + " cannot be picked up now");
    }
    fnFrames(1);

    const Vec2 v2Up = fnTarget(v2Down);
    fnTouch(eTouchMoved, v2Up);
    fnFrames(1);
    fnTouch(eTouchEnded, v2Up);
    PuzzlePlaceResult result;
    result.bAccepted = data.m_nMoveIndex == -1 && data.m_vecMoveBlock[nPiece].first.bPlaced;
    result.strMessage = result.bAccepted ? "accepted" : "refused";
    return result;
}
} // namespace

PuzzlePlaceResult PlacePuzzlePiece(int nPiece, int nRow, int nCol, const std::function<void(eTouch, Vec2)>& fnTouch,
                                   const std::function<void(int)>& fnFrames)
{
    const DataManager& data = DataManager::GetInstance();
    return DragPuzzlePiece(
        nPiece, "place: ",
        [&]() -> std::string
        {
            if (nRow < 0 || nRow >= static_cast<int>(data.m_vecMapBlock.size()) || nCol < 0 ||
                nCol >= static_cast<int>(data.m_vecMapBlock[nRow].size()) ||
                !data.m_vecMapBlock[nRow][nCol].IsPlayable())
                return "board cell (" + std::to_string(nRow) + ", " + std::to_string(nCol) + ") is not playable";
            return {};
        },
        [&](Vec2 v2Down) { return DropPointFor(data, nPiece, v2Down, nRow, nCol); }, fnTouch, fnFrames);
}

PuzzlePlaceResult DragPuzzlePieceTo(int nPiece, Vec2 v2To, const std::function<void(eTouch, Vec2)>& fnTouch,
                                    const std::function<void(int)>& fnFrames)
{
    return DragPuzzlePiece(
        nPiece, "", nullptr, [v2To](Vec2) { return v2To; }, fnTouch, fnFrames);
}

ArcadeDropResult DropArcadePiece(int nSlot, int nRow, int nCol, const std::function<void(eTouch, Vec2)>& fnTouch,
                                 const std::function<void(int)>& fnFrames)
{
    DataManager& data = DataManager::GetInstance();
    auto fail = [](std::string strWhy) { return ArcadeDropResult{2, false, std::move(strWhy)}; };
    if (data.m_nGameMode != kGameModeArcade || data.m_pButtomNode == nullptr || data.m_pMapNode == nullptr)
        return fail("drop: no arcade game is running");
    if (nSlot < 0 || nSlot >= static_cast<int>(data.m_vecMoveBlock.size()))
        return fail("drop: no tray slot " + std::to_string(nSlot));
    if (nRow < 0 || nRow >= static_cast<int>(data.m_vecMapBlock.size()) || nCol < 0 ||
        nCol >= static_cast<int>(data.m_vecMapBlock[nRow].size()) || !data.m_vecMapBlock[nRow][nCol].IsPlayable())
        return fail("drop: board cell (" + std::to_string(nRow) + ", " + std::to_string(nCol) + ") is not playable");

    const Vec2 v2Down = data.m_pButtomNode->ConvertToWorldSpace(data.m_vecMoveBlock[nSlot].first.v2Home);
    fnTouch(eTouchBegan, v2Down);
    if (data.m_nMoveIndex != nSlot)
    {
        // If a different piece was taken, the finger lifts at the same point to end that drag;
        // with -1 nothing is held.
        if (data.m_nMoveIndex != -1)
            fnTouch(eTouchEnded, v2Down);
        return fail("drop: the piece of slot " + std::to_string(nSlot) +
                    " cannot be picked up (empty, fits nowhere, or the game is busy)");
    }
    fnFrames(1);

    const Vec2 v2Up = DropPointFor(data, nSlot, v2Down, nRow, nCol);
    fnTouch(eTouchMoved, v2Up);
    fnFrames(1);
    ArcadeDropResult result;
    // The verdict is taken while the piece is still held, before the finger lifts, unlike in
    // PlacePuzzlePiece. CheckMoveBlock is asked only if this slot is still the one being dragged.
    result.bAccepted = data.m_nMoveIndex == nSlot && data.CheckMoveBlock();
    fnTouch(eTouchEnded, v2Up);
    result.strMessage = result.bAccepted ? "accepted" : "refused";
    return result;
}

// commits: from now on the store's writer says on stdout when each transaction begins ("W seq") and when it is
// durable ("F seq"), one write() per line so a kill never cuts one. A kill test watches these lines to kill the
// game inside a commit. It takes the store's one commit listener, so it is for desktop test runs only.
AutomationResult RunCommitsCommand(AutomationDriver& /*driver*/, const std::vector<std::string>& vecArgs)
{
    if (!vecArgs.empty()) return AutomationResult::Fail(2, "commits takes no arguments");
    SettingsStore::GetInstance().SetCommitListener(
        [](uint64_t nSequence, bool bDurable)
        {
            const std::string strLine = std::string(bDurable ? "F " : "W ") + std::to_string(nSequence) + "\n";
            if (::write(STDOUT_FILENO, strLine.data(), strLine.size()) < 0) return; // nobody listens any more
        });
    return AutomationResult::Ok();
}

void RegisterGameAutomation()
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.AddDumpWriter("game", &WriteGameDump);
    hooks.AddCommand("commits", &RunCommitsCommand);
    hooks.AddCommand("drop", &RunDropCommand);
    hooks.AddCommand("place", &RunPlaceCommand);
}
