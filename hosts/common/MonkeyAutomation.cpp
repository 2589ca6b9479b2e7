/*
 * Adds script commands that drive the running game with simulated touches, play moves in it, bring
 * it to a known place and check its state. Each command gets an AutomationDriver and its arguments
 * as strings; it reads DataManager, UIManager and the widget tree to choose an action, then acts
 * through the driver's touches and frames, plus the back key in a recovery. Unusable arguments
 * give status 2, a failed recovery or a broken rule status 3. CheckGameInvariants serves both the
 * check command and the frame watch that the watch command installs; the two share one static
 * Watch, which holds what earlier calls saw.
 */
#include "hosts/common/MonkeyAutomation.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
#include "game/model/DataManager.h"
#include "game/ui/UIManager.h"
#include "hosts/common/GameAutomation.h"
#include "hosts/common/PuzzleSceneAutomation.h"
#include "hosts/common/SceneTree.h"
#include "hosts/common/ScriptRunner.h"
#include "hosts/common/TextParse.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
// Hints a session can reach by fair means stay far below this (a gift of at most 7 a day, a few per video).
constexpr int kMaxHints = 100000;
// Bounds both scores and also the saved start and play counters; it fits well within an int.
constexpr int kMaxScore = 100000000;
// A recovery gives up after this many steps of its own (each a tap, a back key, a move or a wait).
constexpr int kMaxRecoverySteps = 600;
// Frames a recovery step lets pass before it looks again: the dialogs' slides and the scene fade end meanwhile.
constexpr int kSettleFrames = 24;

// The value passes through a float, so whole numbers above 16777216 may be rounded: 16777217
// arrives as 16777216. On failure rValue keeps what it held, and the callers then refuse the whole
// command.
bool ParseNumber(const std::string& str, double& rValue)
{
    float f = 0.0f;
    if (!ParseFloat(str, f)) return false;
    rValue = f;
    return true;
}

// --- What a finger can reach ---------------------------------------------------------------------------------

// The running scene's world as the screen shows it: after a resize the scene keeps the size it was laid out for and
// is shown whole, so that, not the new visible size, is what a finger can reach.
Size SceneWorld()
{
    const Size sz = Director::GetInstance().GetSceneView().szWorld;
    // A scene view without a positive width and height gives no usable area, so the visible size
    // stands in for it.
    return sz.width > 0.0f && sz.height > 0.0f ? sz : Director::GetInstance().GetVisibleSize();
}

bool OnScreen(Vec2 v)
{
    // The borders count as on the screen, so a point at exactly the full width or height passes.
    const Size sz = SceneWorld();
    return v.x >= 0.0f && v.y >= 0.0f && v.x <= sz.width && v.y <= sz.height;
}

// Every widget that would take a touch at its centre now, in drawing order (dialogs come after the scene).
void CollectTouchable(Node& node, std::vector<Widget*>& vecOut)
{
    // A hidden node ends the walk for its whole subtree: children that are themselves marked
    // visible don't show either and must not be offered for a tap.
    if (!node.IsVisible()) return;
    if (auto* pWidget = dynamic_cast<Widget*>(&node))
    {
        const Size sz = pWidget->GetContentSize();
        const Vec2 v2Centre = SceneTree::GetWorldCentre(*pWidget);
        // The centre is tested because TapNamed and TapFirstNamed tap there. A widget scrolled so
        // far that its centre leaves the screen is dropped, even if an edge of it still shows.
        if (pWidget->IsTouchEnabled() && pWidget->IsEnabled() && pWidget->IsRunning() && sz.width > 0.0f &&
            sz.height > 0.0f && OnScreen(v2Centre) && pWidget->HitTest(v2Centre))
            vecOut.push_back(pWidget);
    }
    for (Node* pChild : node.GetChildren())
        CollectTouchable(*pChild, vecOut);
}

std::vector<Widget*> TouchableWidgets()
{
    // The pointers belong to the scene tree, and running frames may replace the scene. Callers
    // therefore collect a new list for each tap and work out the touch point before the tap runs a
    // frame.
    std::vector<Widget*> vecWidgets;
    if (Scene* pScene = Director::GetInstance().GetRunningScene()) CollectTouchable(*pScene, vecWidgets);
    return vecWidgets;
}

Vec2 PointIn(const Widget& widget, float fU, float fV)
{
    // Fractions outside 0..1 are clamped to the widget's edge. On a widget 200 wide, fU 0.25 gives
    // local x 50 and fU 1.5 gives 200, before the change to world space.
    const Size sz = widget.GetContentSize();
    return widget.ConvertToWorldSpace(
        Vec2(sz.width * std::clamp(fU, 0.0f, 1.0f), sz.height * std::clamp(fV, 0.0f, 1.0f)));
}

void Tap(AutomationDriver& driver, Vec2 v2At)
{
    // The frame between down and up lets the game process the press before the release comes. No
    // frame runs after the up, so a caller that wants to see the effect has to wait by itself.
    driver.Touch(0, eAutomationTouch::eAutomationTouchDown, v2At);
    driver.RunFrames(1);
    driver.Touch(0, eAutomationTouch::eAutomationTouchUp, v2At);
}

std::function<void(eTouch, Vec2)> FingerOf(AutomationDriver& driver)
{
    // The lambda keeps a reference to the driver, so it must not outlive it; here it is passed
    // straight into a drag call. Any phase other than began or moved is delivered as an up, and
    // finger 0 is the one Tap and RunSwipe use too.
    return [&driver](eTouch ePhase, Vec2 v2World)
    {
        driver.Touch(0,
                     ePhase == eTouchBegan   ? eAutomationTouch::eAutomationTouchDown
                     : ePhase == eTouchMoved ? eAutomationTouch::eAutomationTouchMove
                                             : eAutomationTouch::eAutomationTouchUp,
                     v2World);
    };
}

std::function<void(int)> FramesOf(AutomationDriver& driver)
{
    return [&driver](int nFrames) { driver.RunFrames(nFrames); };
}

// --- The game's state as a player sees it --------------------------------------------------------------------

std::string RunningSceneName()
{
    const Scene* pScene = Director::GetInstance().GetRunningScene();
    // With no running scene the name is empty, which matches none of the scene names compared in
    // this code.
    return pScene ? SceneTree::GetClassName(*pScene) : std::string();
}

bool InPlayScene(int nMode)
{
    const DataManager& data = DataManager::GetInstance();
    const std::string strScene = RunningSceneName();
    // The mode number alone doesn't prove that a game is on screen. Both node pointers must be set
    // as well, and the running scene must be the one that belongs to the mode, before a move is
    // tried.
    return data.m_nGameMode == nMode && data.m_pButtomNode != nullptr && data.m_pMapNode != nullptr &&
           (strScene == (nMode == kGameModeArcade ? "GamePlaySingle" : "GamePlay"));
}

std::string OpenDialogs()
{
    std::string str;
    // The names come in the map's own order, not in drawing order; TopDialog is what finds the
    // front one. Without dialogs the text is "[]".
    for (const auto& [pDialog, eKind] : UIManager::GetInstance().m_mapUI)
        str += std::string(str.empty() ? "" : ", ") + GetUITypeName(eKind);
    return "[" + str + "]";
}

// The visible, touchable widget of that name inside pRoot (a dialog), or null.
Widget* FindTouchable(Node* pRoot, const std::vector<Widget*>& vecTouchable, const std::string& strName)
{
    for (Widget* pWidget : vecTouchable)
    {
        // Several dialogs and the scene behind them can hold buttons of the same name, so a name
        // match counts only if the parent chain leads to pRoot. The walk starts at the widget
        // itself, so pRoot may also be the match.
        if (pWidget->GetName() != strName) continue;
        for (const Node* p = pWidget; p != nullptr; p = p->GetParent())
            if (p == pRoot) return pWidget;
    }
    return nullptr;
}

// Arcade moves that fit now: (slot, row, col) with the slot's first cell on (row, col).
std::vector<std::array<int, 3>> FittingArcadeMoves()
{
    DataManager& data = DataManager::GetInstance();
    std::vector<std::array<int, 3>> vecMoves;
    // While a piece is held or on its way no move is offered, since a second drag can't start and
    // the search below writes to the pieces' cells.
    if (data.m_nMoveIndex != -1) return vecMoves;
    for (size_t nSlot = 0; nSlot < data.m_vecMoveBlock.size(); ++nSlot)
    {
        const MoveBlock& slot = data.m_vecMoveBlock[nSlot];
        // An empty or disabled slot can't be dragged, so it adds no moves.
        if (!slot.first.bHasBlock || slot.first.bDisable) continue;
        // Each playable cell is tried as the place for the slot's first cell. A piece that fits in
        // several places therefore appears several times, and a random pick from the list favours
        // pieces with more room.
        for (size_t r = 0; r < data.m_vecMapBlock.size(); ++r)
            for (size_t c = 0; c < data.m_vecMapBlock[r].size(); ++c)
                if (data.m_vecMapBlock[r][c].IsPlayable() &&
                    data.TryPlaceSlot(static_cast<int>(nSlot), static_cast<int>(r), static_cast<int>(c)))
                    vecMoves.push_back({static_cast<int>(nSlot), static_cast<int>(r), static_cast<int>(c)});
    }
    // The search leaves its last try on the cells; a drag starts from a clean piece.
    data.ClearMoveFind();
    return vecMoves;
}

std::vector<std::pair<int, int>> PlayableCells()
{
    // Cells are listed row by row, so the same board gives the same numbering, which the M of
    // playmove counts through.
    const DataManager& data = DataManager::GetInstance();
    std::vector<std::pair<int, int>> vecCells;
    for (size_t r = 0; r < data.m_vecMapBlock.size(); ++r)
        for (size_t c = 0; c < data.m_vecMapBlock[r].size(); ++c)
            if (data.m_vecMapBlock[r][c].IsPlayable()) vecCells.emplace_back(static_cast<int>(r), static_cast<int>(c));
    return vecCells;
}

// Where a placed puzzle piece's first cell lies, or (-1, -1).
std::pair<int, int> PlacedFirstCell(int nPiece)
{
    // nPiece is used as an index without a check, so it must lie within m_vecMoveBlock; the
    // callers take it from loops over that list.
    const MoveBlock& piece = DataManager::GetInstance().m_vecMoveBlock[static_cast<size_t>(nPiece)];
    if (!piece.first.bPlaced) return {-1, -1};
    // The first cell in grid order is also the one PlacePuzzlePiece puts on its target, so this
    // result can be compared directly with GetSolutionCell.
    for (const auto& vecRow : piece.second)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell()) return {cell.nRow, cell.nCol};
    return {-1, -1};
}

bool PuzzleBusy()
{
    const DataManager& data = DataManager::GetInstance();
    // Any of these three means that a new drag would come at the wrong time: the level is
    // finished, an animation runs or a piece is still moving.
    return data.m_bLevelComplete || data.m_bActionRunning || data.m_nMoveIndex != -1;
}

// --- Commands ------------------------------------------------------------------------------------------------

AutomationResult RunTapVisible(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    double fN = 0.0, fU = 0.5, fV = 0.5;
    if (vecArgs.size() != 3 || !ParseNumber(vecArgs[0], fN) || fN < 0.0 || !ParseNumber(vecArgs[1], fU) ||
        !ParseNumber(vecArgs[2], fV))
        return AutomationResult::Fail(2, "tapvisible needs N U V (a widget number and a point of it, 0..1)");
    const std::vector<Widget*> vecWidgets = TouchableWidgets();
    // With nothing to tap the command still succeeds and lets a frame pass, so a script gets on
    // through loading screens and fades.
    if (vecWidgets.empty())
    {
        driver.RunFrames(1);
        return AutomationResult::Ok();
    }
    // The remainder makes any N valid whatever the number of widgets: N 17 with 5 widgets picks
    // number 2, counted from 0. A script can thus be written without knowing the screen it will
    // meet.
    const Widget& widget = *vecWidgets[static_cast<size_t>(fN) % vecWidgets.size()];
    Tap(driver, PointIn(widget, static_cast<float>(fU), static_cast<float>(fV)));
    return AutomationResult::Ok();
}

AutomationResult RunSwipe(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    double a[5] = {};
    bool bOk = vecArgs.size() == 5;
    // The loop stops at the first argument that isn't a number, and a wrong count keeps it from
    // starting, so vecArgs is not read past its end.
    for (size_t i = 0; bOk && i < 5; ++i)
        bOk = ParseNumber(vecArgs[i], a[i]);
    if (!bOk || a[4] < 0.0 || a[4] > 60.0)
        return AutomationResult::Fail(2, "swipe needs X1 Y1 X2 Y2 (fractions of the screen) and S (0 to 60 seconds)");
    const Size sz = SceneWorld();
    const Vec2 v2From(static_cast<float>(a[0]) * sz.width, static_cast<float>(a[1]) * sz.height);
    const Vec2 v2To(static_cast<float>(a[2]) * sz.width, static_cast<float>(a[3]) * sz.height);
    // At least one step is kept, so a duration of 0 still gives a down, one frame, a move to the
    // end point and an up.
    const int nSteps = std::max(1, SecondsToFrames(static_cast<float>(a[4])));
    driver.Touch(0, eAutomationTouch::eAutomationTouchDown, v2From);
    for (int i = 1; i <= nSteps; ++i)
    {
        driver.RunFrames(1);
        // With 4 steps the moves land at 1/4, 2/4, 3/4 and 4/4 of the way. The last fraction is
        // exactly 1, so the finger is already at v2To when it lifts.
        const float f = static_cast<float>(i) / static_cast<float>(nSteps);
        driver.Touch(0, eAutomationTouch::eAutomationTouchMove, v2From + (v2To - v2From) * f);
    }
    driver.Touch(0, eAutomationTouch::eAutomationTouchUp, v2To);
    return AutomationResult::Ok();
}

AutomationResult RunPlayMove(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    double fK = 0.0, fM = 0.0;
    if (vecArgs.size() != 2 || !ParseNumber(vecArgs[0], fK) || fK < 0.0 || !ParseNumber(vecArgs[1], fM) || fM < 0.0)
        return AutomationResult::Fail(2, "playmove needs K M (two numbers, 0 or more)");
    const size_t nK = static_cast<size_t>(fK);
    const size_t nM = static_cast<size_t>(fM);
    DataManager& data = DataManager::GetInstance();
    const std::vector<std::pair<int, int>> vecCells = PlayableCells();
    // One branch per mode; both need pieces and a game at rest. If neither applies, or no move can
    // be found, control falls through to the single frame at the end and the command still
    // succeeds.
    if (InPlayScene(kGameModeArcade) && !data.m_vecMoveBlock.empty() && data.m_nMoveIndex == -1)
    {
        // M 0 asks for a move that fits, and K picks among them: K 7 with 5 fitting moves takes
        // index 2. Any other M names a target cell whether or not the piece fits there.
        if (nM == 0)
        {
            const auto vecMoves = FittingArcadeMoves();
            if (!vecMoves.empty())
            {
                const auto& move = vecMoves[nK % vecMoves.size()];
                DropArcadePiece(move[0], move[1], move[2], FingerOf(driver), FramesOf(driver));
                return AutomationResult::Ok();
            }
        }
        else if (!vecCells.empty())
        {
            // M counts cells from 1 because 0 is taken: M 1 is the first playable cell, and M 30
            // on a board of 25 gives (30 - 1) % 25 = 4, the fifth. The drop's result is ignored,
            // since a refused drop is a legitimate outcome here.
            const auto& cell = vecCells[(nM - 1) % vecCells.size()];
            DropArcadePiece(static_cast<int>(nK % data.m_vecMoveBlock.size()), cell.first, cell.second,
                            FingerOf(driver), FramesOf(driver));
            return AutomationResult::Ok();
        }
    }
    else if (InPlayScene(kGameModePuzzle) && !data.m_vecMoveBlock.empty() && !PuzzleBusy())
    {
        if (nM == 0)
        {
            // Only pieces off the board are candidates, so a run of M 0 moves works towards the
            // solution instead of lifting pieces already laid down.
            std::vector<int> vecUnplaced;
            for (size_t i = 0; i < data.m_vecMoveBlock.size(); ++i)
                if (!data.m_vecMoveBlock[i].first.bPlaced) vecUnplaced.push_back(static_cast<int>(i));
            if (!vecUnplaced.empty())
            {
                const int nPiece = vecUnplaced[nK % vecUnplaced.size()];
                const auto [nRow, nCol] = GetSolutionCell(nPiece);
                // A negative row means there is no solution cell to aim at; the piece then stays
                // where it is.
                if (nRow >= 0) PlacePuzzlePiece(nPiece, nRow, nCol, FingerOf(driver), FramesOf(driver));
                return AutomationResult::Ok();
            }
        }
        else if (!vecCells.empty())
        {
            // Same numbering from 1 as in the arcade branch. Here K may also pick a piece that
            // already lies on the board, which moves it.
            const auto& cell = vecCells[(nM - 1) % vecCells.size()];
            PlacePuzzlePiece(static_cast<int>(nK % data.m_vecMoveBlock.size()), cell.first, cell.second,
                             FingerOf(driver), FramesOf(driver));
            return AutomationResult::Ok();
        }
    }
    driver.RunFrames(1);
    return AutomationResult::Ok();
}

// --- Recovery ------------------------------------------------------------------------------------------------

enum class eGoal
{
    eGoalMenu,
    eGoalArcade,
    eGoalPuzzle,
};

// Works its way to one goal by looking at the screen, taking one action, and looking again. It
// keeps no plan between steps beyond m_bLeftMenu, so an unexpected dialog or scene change is
// simply handled in the next step. An object serves a single goal; RunRecover makes a fresh one
// for each.
class Recovery
{
public:
    Recovery(AutomationDriver& driver, eGoal eTarget) : m_driver(driver), m_eGoal(eTarget) {}

    AutomationResult Run()
    {
        // The goal is tested before each step, so a recovery that starts at its goal touches
        // nothing.
        for (m_nSteps = 0; m_nSteps < kMaxRecoverySteps; ++m_nSteps)
        {
            if (Reached()) return AutomationResult::Ok();
            Step();
        }
        // The last step may have reached the goal, so it gets one more look before the failure is
        // reported.
        if (Reached()) return AutomationResult::Ok();
        return AutomationResult::Fail(3, std::string("soft-lock: the player's way ") + GoalText() + " took more than " +
                                             std::to_string(kMaxRecoverySteps) + " steps; stuck on " +
                                             RunningSceneName() + " with dialogs " + OpenDialogs() + LevelText());
    }

private:
    const char* GoalText() const
    {
        switch (m_eGoal)
        {
        case eGoal::eGoalMenu:
            return "back to the menu";
        case eGoal::eGoalArcade:
            return "to an arcade game's result";
        case eGoal::eGoalPuzzle:
            return "to a solved puzzle level";
        }
        return "";
    }

    static std::string LevelText()
    {
        const DataManager& data = DataManager::GetInstance();
        std::string str = " (mode " + std::to_string(data.m_nGameMode) + ", pack " + std::to_string(data.m_nPack) +
                          ", level " + std::to_string(data.m_nLevel);
        if (data.m_bGameOver) str += ", game over";
        if (data.m_bLevelComplete) str += ", level complete";
        if (data.m_bActionRunning) str += ", animating";
        if (data.m_bTutorial) str += ", tutorial";
        return str + ")";
    }

    bool Reached() const
    {
        const UIManager& ui = UIManager::GetInstance();
        switch (m_eGoal)
        {
        case eGoal::eGoalMenu:
            // An empty map isn't enough: a dialog may still be sliding, and the menu counts as
            // reached only once that ends.
            return RunningSceneName() == "HelloWorld" && ui.m_mapUI.empty() && !ui.m_bMoving;
        case eGoal::eGoalArcade:
            // A result dialog left over from the session must not count, so the goal also requires
            // that this recovery has itself tapped its way out of the menu.
            return m_bLeftMenu && RunningSceneName() == "GamePlaySingle" && ui.GetUI(eUISettle);
        case eGoal::eGoalPuzzle:
            return m_bLeftMenu && RunningSceneName() == "GamePlay" && ui.GetUI(eUIComplete);
        }
        return false;
    }

    void Wait(int nFrames) { m_driver.RunFrames(nFrames); }

    void Back()
    {
        // Only a ScriptTarget offers a back key; with another kind of driver this step is just a
        // wait.
        if (auto* pTarget = dynamic_cast<ScriptTarget*>(&m_driver)) pTarget->KeyBack();
        Wait(kSettleFrames);
    }

    bool TapNamed(const std::string& strName, Node* pInside)
    {
        // The list is taken anew because earlier frames may have changed the scene. A null pInside
        // searches the whole running scene. True means that a tap was sent, not that it had an
        // effect; the next Step finds that out from the screen.
        const std::vector<Widget*> vecWidgets = TouchableWidgets();
        Widget* pWidget =
            FindTouchable(pInside ? pInside : Director::GetInstance().GetRunningScene(), vecWidgets, strName);
        if (!pWidget) return false;
        Tap(m_driver, SceneTree::GetWorldCentre(*pWidget));
        Wait(kSettleFrames);
        return true;
    }

    // The dialog's way onward: the one that leads towards the goal, else the one that closes it.
    bool LeaveDialogs()
    {
        UIManager& ui = UIManager::GetInstance();
        // False hands the step on to the scene handling in Step; true means that the step was
        // spent on a dialog.
        if (ui.m_mapUI.empty()) return false;
        // Buttons move along with a sliding dialog, so a tap aimed now could miss; the slide is
        // waited out first.
        if (ui.m_bMoving)
        {
            Wait(kSettleFrames);
            return true;
        }
        // The dialog on top: the one a finger reaches (the rate prompt over a result, the pause over a hint).
        Node* pDialog = TopDialog();
        // The map names a dialog that isn't in the running scene's tree, so it has no button to
        // find, and the back key is tried instead.
        if (!pDialog)
        {
            Back();
            return true;
        }
        const eUIType eKind = ui.m_mapUI.at(pDialog);
        // A pause is resumed only in the play scene of this recovery's own goal. From any other
        // scene, or with the menu as the goal, its menu button is the way onward.
        const bool bPlayOn = (m_eGoal == eGoal::eGoalArcade && RunningSceneName() == "GamePlaySingle") ||
                             (m_eGoal == eGoal::eGoalPuzzle && RunningSceneName() == "GamePlay");
        std::vector<std::string> vecNames;
        switch (eKind)
        {
        case eUIRate:
        case eUIHint:
        case eUIGameOver:
            vecNames = {"btn_close"};
            break;
        case eUIVideoReward:
            vecNames = {"btn_ok"};
            break;
        case eUIGift:
            // Names are compared exactly, so this spelling has to stay different from the btn_ok
            // above.
            vecNames = {"btOk"};
            break;
        case eUIPause:
            vecNames = bPlayOn ? std::vector<std::string>{"btn_resume"} : std::vector<std::string>{"btn_menu"};
            break;
        case eUISettle:
        case eUIComplete:
            vecNames = {"btn_menu"};
            break;
        // A kind without a known button leaves the list empty, so it gets only the waits and the
        // occasional back key below.
        default:
            break;
        }
        for (const std::string& strName : vecNames)
            if (TapNamed(strName, pDialog)) return true;
        // Its buttons may still be popping in.
        Wait(kSettleFrames);
        // The count runs over the whole recovery, not per dialog. The 8th, 16th and 24th fruitless
        // look press back, so buttons get 8 waits of 24 frames, 192 in all, to appear before
        // another way out is tried.
        if (++m_nDialogWaits % 8 == 0) Back();
        return true;
    }

    // The open dialog drawn last, or null.
    static Node* TopDialog()
    {
        Node* pTop = nullptr;
        // The tree is walked parent first and children in order, and each hit overwrites the one
        // before, so the dialog drawn last wins. The function refers to itself by reference in
        // order to recurse.
        std::function<void(Node&)> visit = [&](Node& node)
        {
            if (UIManager::GetInstance().m_mapUI.count(&node) != 0) pTop = &node;
            for (Node* pChild : node.GetChildren())
                visit(*pChild);
        };
        if (Scene* pScene = Director::GetInstance().GetRunningScene()) visit(*pScene);
        return pTop;
    }

    void Step()
    {
        // Dialogs come first because they lie over the scene and would take the touches meant for
        // it.
        if (LeaveDialogs()) return;
        const std::string strScene = RunningSceneName();
        DataManager& data = DataManager::GetInstance();
        if (strScene == "HelloWorld")
        {
            // Without open dialogs only a slide still in progress can keep the menu goal from
            // being reached here, so waiting is enough.
            if (m_eGoal == eGoal::eGoalMenu) return Wait(kSettleFrames);
            // TapNamed stands before the || so that the button is tapped again if an earlier tap
            // didn't leave the menu; once set, the flag stays set.
            m_bLeftMenu = TapNamed(m_eGoal == eGoal::eGoalArcade ? "btn_arcade" : "btn_puzzle", nullptr) || m_bLeftMenu;
            if (!m_bLeftMenu) Wait(kSettleFrames);
            return;
        }
        if (strScene == "GamePlaySingle" && InPlayScene(kGameModeArcade))
        {
            // Without m_bLeftMenu the current game belongs to the session and is left through the
            // pause dialog, not played to its end.
            if (m_eGoal == eGoal::eGoalArcade && m_bLeftMenu) return PlayArcade();
            if (data.m_bTutorial) return PlayArcade(); // the tutorial lets the player go only through its moves
            // A finished game brings up its own dialog and an animation ends by itself;
            // LeaveDialogs or a later step takes over from there.
            if (data.m_bGameOver || data.m_bActionRunning) return Wait(kSettleFrames);
            if (!TapNamed("btn_pause", nullptr)) Back();
            return;
        }
        if (strScene == "GamePlay" && InPlayScene(kGameModePuzzle))
        {
            // As in arcade, a tutorial is played through even if the goal is the menu.
            if ((m_eGoal == eGoal::eGoalPuzzle && m_bLeftMenu) || data.m_bTutorial) return PlayPuzzle();
            if (data.m_bLevelComplete || data.m_bActionRunning) return Wait(kSettleFrames);
            if (!TapNamed("btn_pause", nullptr)) Back();
            return;
        }
        if (strScene == "SelectPack")
        {
            // On the way to a puzzle the first reachable pack is taken; otherwise, or if no pack
            // can be tapped, the back key leads towards the menu. The level list below works the
            // same way.
            if (m_eGoal == eGoal::eGoalPuzzle && m_bLeftMenu && TapFirstNamed("btn_pack")) return;
            return Back();
        }
        if (strScene == "SelectLevel")
        {
            if (m_eGoal == eGoal::eGoalPuzzle && m_bLeftMenu && TapFirstNamed("btn_level")) return;
            return Back();
        }
        // The loading screen, or a scene fading in.
        Wait(kSettleFrames);
    }

    bool TapFirstNamed(const std::string& strName)
    {
        for (Widget* pWidget : TouchableWidgets())
            if (pWidget->GetName() == strName)
            {
                // The point is computed before the tap runs a frame, and the loop is left
                // afterwards, because the tap may replace the scene that owns the listed widgets.
                Tap(m_driver, SceneTree::GetWorldCentre(*pWidget));
                Wait(kSettleFrames);
                return true;
            }
        return false;
    }

    void PlayArcade()
    {
        DataManager& data = DataManager::GetInstance();
        if (data.m_bGameOver || data.m_bActionRunning || data.m_nMoveIndex != -1) return Wait(kSettleFrames);
        const auto vecMoves = FittingArcadeMoves();
        // With no fitting move, the game is about to end or to change its tray, so the next step
        // looks again. This also keeps size() - 1 below from wrapping round on an empty list.
        if (vecMoves.empty()) return Wait(kSettleFrames);
        const auto& move = vecMoves[std::uniform_int_distribution<size_t>(0, vecMoves.size() - 1)(m_random)];
        DropArcadePiece(move[0], move[1], move[2], FingerOf(m_driver), FramesOf(m_driver));
        Wait(6);
    }

    // Every piece onto its cells of the solution, in order; a piece in another's way goes back to the tray first.
    void PlayPuzzle()
    {
        // Handles at most one piece of the solution per call, so that Run can look for the goal
        // and for dialogs between pieces.
        DataManager& data = DataManager::GetInstance();
        if (PuzzleBusy()) return Wait(kSettleFrames);
        for (size_t i = 0; i < data.m_vecMoveBlock.size(); ++i)
        {
            const auto solution = GetSolutionCell(static_cast<int>(i));
            // Pieces without a solution cell and those already on theirs are passed over, so
            // repeated calls move on through the list.
            if (solution.first < 0 || PlacedFirstCell(static_cast<int>(i)) == solution) continue;
            const PuzzlePlaceResult result = PlacePuzzlePiece(static_cast<int>(i), solution.first, solution.second,
                                                              FingerOf(m_driver), FramesOf(m_driver));
            Wait(2);
            // Status 0 without acceptance means the drag took place but the piece isn't on the
            // board. Status 2 means there was nothing to act on, and then clearing other pieces
            // wouldn't help.
            if (!result.bAccepted && result.nExitStatus == 0)
            {
                // Refused: something lies on its cells. Lift every misplaced piece off the board.
                for (size_t j = 0; j < data.m_vecMoveBlock.size(); ++j)
                    if (data.m_vecMoveBlock[j].first.bPlaced && !PuzzleBusy() &&
                        PlacedFirstCell(static_cast<int>(j)) != GetSolutionCell(static_cast<int>(j)))
                    {
                        // The drop point is halfway across at 97 percent of the height, (320, 970)
                        // in a world of 640 by 1000. A piece that fits nowhere there returns to
                        // the tray, which frees its cells; the refused piece is tried again in a
                        // later step.
                        const Size sz = SceneWorld();
                        DragPuzzlePieceTo(static_cast<int>(j), Vec2(sz.width * 0.5f, sz.height * 0.97f),
                                          FingerOf(m_driver), FramesOf(m_driver));
                        Wait(2);
                    }
            }
            return;
        }
        // Nothing is left to move, so the game gets time to notice the solved level and open its
        // dialog.
        Wait(kSettleFrames);
    }

    // Held by reference: the driver must outlive the recovery, which here lasts only for one
    // command.
    AutomationDriver& m_driver;
    eGoal m_eGoal;
    int m_nSteps = 0;
    int m_nDialogWaits = 0;
    // Set once the goal's button on the menu has been tapped; until then, play scenes and lists
    // are left rather than used.
    bool m_bLeftMenu = false;
    // The fixed seed gives each recovery the same series of draws, so a run from the same state
    // can be repeated.
    std::mt19937 m_random{20240601u};
};

AutomationResult RunRecover(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    static const std::map<std::string, eGoal> kGoals = {
        {"menu", eGoal::eGoalMenu}, {"arcade", eGoal::eGoalArcade}, {"puzzle", eGoal::eGoalPuzzle}};
    // A wrong number of arguments ends up like an unknown goal, so one test covers both.
    const auto it = vecArgs.size() == 1 ? kGoals.find(vecArgs[0]) : kGoals.end();
    if (it == kGoals.end()) return AutomationResult::Fail(2, "recover needs a goal: menu, arcade or puzzle");
    // The finger lifts first: a session may have left it down.
    driver.Touch(0, eAutomationTouch::eAutomationTouchUp, Vec2(-1.0f, -1.0f));
    // A game goal starts from the menu, so that the game played is a new one. Each leg has its own
    // limit of 600 steps, up to 1200 in total, and a failure of the first leg is returned
    // unchanged.
    if (it->second != eGoal::eGoalMenu)
    {
        const AutomationResult toMenu = Recovery(driver, eGoal::eGoalMenu).Run();
        if (toMenu.nExitStatus != 0) return toMenu;
    }
    return Recovery(driver, it->second).Run();
}

// --- Checks --------------------------------------------------------------------------------------------------

struct Watch
{
    // Turned on by the watch command and not turned off again here. While it is off, nothing is
    // recorded and shrinking counters go unnoticed.
    bool bOn = false;
    std::map<std::string, int> mapHighest; // counters that may only grow, as high as they have been
    std::set<std::string> setSeen;         // scenes and dialogs the watched frames showed
};

Watch& GetWatch()
{
    // One instance for the life of the process, created at first use, so the highest values and
    // the scenes seen carry over from command to command.
    static Watch s_watch;
    return s_watch;
}

bool StartsWith(const std::string& str, const char* szPrefix)
{
    // A search that may start only at position 0 can match only at the front, so the rest of the
    // string isn't scanned.
    return str.rfind(szPrefix, 0) == 0;
}

AutomationResult RunCheck(AutomationDriver& /*driver*/, const std::vector<std::string>& vecArgs)
{
    if (!vecArgs.empty()) return AutomationResult::Fail(2, "check takes no arguments");
    // The check runs before the printout, so with the watch on, the current scene is already among
    // those listed.
    const std::string strFault = CheckGameInvariants();
    // What the session went through, for the monkey's coverage figures.
    std::string strSeen;
    for (const std::string& str : GetWatch().setSeen)
        strSeen += " " + str;
    // Printed even if a fault was found, and flushed so the line isn't left in the buffer should
    // the process end abruptly. Without an earlier watch the list is empty.
    std::printf("monkey seen:%s\n", strSeen.c_str());
    std::fflush(stdout);
    return strFault.empty() ? AutomationResult::Ok() : AutomationResult::Fail(3, strFault);
}

AutomationResult RunWatch(AutomationDriver& /*driver*/, const std::vector<std::string>& vecArgs)
{
    if (!vecArgs.empty()) return AutomationResult::Fail(2, "watch takes no arguments");
    // Must come before the check below, which then records the starting value of each growing
    // counter.
    GetWatch().bOn = true;
    AutomationHooks::GetInstance().SetFrameWatch(&CheckGameInvariants);
    // A state that is already broken fails the watch command itself instead of showing up in a
    // later frame.
    const std::string strFault = CheckGameInvariants();
    return strFault.empty() ? AutomationResult::Ok() : AutomationResult::Fail(3, strFault);
}
} // namespace

// Returns the first broken rule as text, or an empty string if none is found. It changes no game
// state, only the Watch, so it can run as often as the frame watch calls it.
std::string CheckGameInvariants()
{
    const UIManager& ui = UIManager::GetInstance();
    Watch& watch = GetWatch();
    std::map<eUIType, int> mapOpen;
    for (const auto& [pDialog, eKind] : ui.m_mapUI)
    {
        if (watch.bOn) watch.setSeen.insert(GetUITypeName(eKind));
        if (++mapOpen[eKind] == 2) return std::string("the dialog ") + GetUITypeName(eKind) + " is open twice";
    }
    if (watch.bOn)
    {
        const std::string strScene = RunningSceneName();
        // The tutorial flag counts only in scenes whose name starts with GamePlay, which takes in
        // GamePlaySingle, so other scenes aren't recorded as tutorials.
        const bool bTutorial = DataManager::GetInstance().m_bTutorial && StartsWith(strScene, "GamePlay");
        watch.setSeen.insert(strScene.empty() ? std::string("(no scene)") : strScene + (bTutorial ? "+tutorial" : ""));
    }

    const DataManager& data = DataManager::GetInstance();
    // Both ends are allowed, and an empty text means the value is in range. A score of -5 gives
    // "the score is -5, outside 0..100000000".
    auto range = [](const std::string& strWhat, int n, int nLow, int nHigh) -> std::string
    {
        if (n >= nLow && n <= nHigh) return {};
        return strWhat + " is " + std::to_string(n) + ", outside " + std::to_string(nLow) + ".." +
               std::to_string(nHigh);
    };
    std::string strFault;
    const int nPacks = static_cast<int>(data.m_vecLevelCt.size());
    // Each further test runs only while no fault is known, so the first one found is the one
    // reported.
    if (strFault.empty()) strFault = range("the score", data.m_nScore, 0, kMaxScore);
    if (strFault.empty()) strFault = range("the best score", data.m_nHighScore, 0, kMaxScore);
    if (strFault.empty() && nPacks > 0) strFault = range("the pack", data.m_nPack, 1, nPacks);
    // Packs and levels count from 1, so pack 1 reads index 0 of the level counts. The test also
    // protects that index while no packs are loaded.
    if (strFault.empty() && data.m_nPack >= 1 && data.m_nPack <= nPacks)
        strFault = range("the level", data.m_nLevel, 1, data.m_vecLevelCt[static_cast<size_t>(data.m_nPack - 1)]);
    if (!strFault.empty()) return strFault;

    const int nShapes = static_cast<int>(data.m_vecArcadeShapes.size());
    for (const auto& [strKey, nValue] : SettingsStore::GetInstance().AllValues())
    {
        const std::string strWhat = "the saved " + strKey;
        // The order of the branches matters: keys starting with "move_" and ending in "_path" are
        // tested before the other "move_" keys, which would match them too but hold a shape index.
        // Without loaded shapes that index isn't checked, and keys matching no branch pass.
        if (strKey == "hint_number")
            strFault = range(strWhat, nValue, 0, kMaxHints);
        else if (strKey == "score_current" || strKey == "score_high")
            strFault = range(strWhat, nValue, 0, kMaxScore);
        else if (strKey == "start_ct" || strKey == "arcade_play_count")
            strFault = range(strWhat, nValue, 0, kMaxScore);
        else if (strKey == "key_data")
            strFault = range(strWhat, nValue, 0, 7);
        else if (strKey == "time_data")
            strFault = nValue == -1 ? std::string() : range(strWhat, nValue, 1, 31);
        else if (strKey == "arcade_tutorial_data")
            strFault = range(strWhat, nValue, 0, 3);
        else if (strKey == "puzzle_tutorial_data")
            strFault = range(strWhat, nValue, 0, 1);
        else if (StartsWith(strKey, "key_unlock_level_1_"))
        {
            // The prefix is 19 characters long, so key_unlock_level_1_3 yields pack 3. A key
            // without digits there yields 0, which the next test skips. The value may be one above
            // the pack's level count: 51 for 50 levels.
            const int nPack = std::atoi(strKey.c_str() + 19);
            if (nPack >= 1 && nPack <= nPacks)
                strFault = range(strWhat, nValue, 1, data.m_vecLevelCt[static_cast<size_t>(nPack - 1)] + 1);
        }
        else if (StartsWith(strKey, "map_"))
            strFault = range(strWhat, nValue, -1, 9);
        else if (StartsWith(strKey, "move_") && strKey.size() > 5 && strKey.compare(strKey.size() - 5, 5, "_path") == 0)
            strFault = range(strWhat, nValue, -1, 9);
        else if (StartsWith(strKey, "move_") && nShapes > 0)
            strFault = range(strWhat, nValue, -1, nShapes - 1);
        // Leaving before the growth test keeps a value outside its range from being stored as the
        // highest.
        if (!strFault.empty()) return strFault;

        // What the player has earned never shrinks within a run (the current score and the hints may).
        const bool bGrows = strKey == "score_high" || strKey == "start_ct" || strKey == "arcade_play_count" ||
                            StartsWith(strKey, "key_unlock_level_1_") || strKey == "arcade_tutorial_data" ||
                            strKey == "puzzle_tutorial_data";
        if (!bGrows || !watch.bOn) continue;
        // emplace keeps an existing entry, so bNew tells a first sighting, which only sets the
        // mark, from a later one to compare. If 120 was stored and 100 comes now, the value went
        // back and is reported.
        auto [it, bNew] = watch.mapHighest.emplace(strKey, nValue);
        if (!bNew && nValue < it->second)
            return strWhat + " went back from " + std::to_string(it->second) + " to " + std::to_string(nValue);
        it->second = std::max(it->second, nValue);
    }
    return {};
}

void RegisterMonkeyAutomation()
{
    // The frame watch isn't installed here but by the watch command, so scripts that don't ask for
    // it run without a check on their frames.
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.AddCommand("tapvisible", &RunTapVisible);
    hooks.AddCommand("swipe", &RunSwipe);
    hooks.AddCommand("playmove", &RunPlayMove);
    hooks.AddCommand("recover", &RunRecover);
    hooks.AddCommand("check", &RunCheck);
    hooks.AddCommand("watch", &RunWatch);
}
