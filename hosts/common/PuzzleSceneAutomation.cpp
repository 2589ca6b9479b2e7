/*
 * Reports what the puzzle game is showing as JSON and solves levels by command. The dump function
 * picks one scene writer by the running scene's dynamic type, lets the dialog writer add its parts
 * to the same object, and finishes with the level counters. The writers share small lookup helpers
 * that accept null, so a node missing from a layout turns into an empty string, false or -1
 * instead of stopping the dump. The solver reads the pieces and the board from DataManager, works
 * out a target cell and hands it to the registered place command, so that command must be
 * registered before solving starts.
 */
#include "hosts/common/PuzzleSceneAutomation.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ProgressBar.h"
#include "game/model/DataManager.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/SelectLevel.h"
#include "game/scenes/SelectPack.h"
#include "game/ui/CompleteDlg.h"
#include "game/ui/HintDlg.h"
#include "game/ui/TutorialDlg.h"
#include "game/ui/UIManager.h"
#include "game/ui/VDRewardDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
using Alloc = rapidjson::Document::AllocatorType;

// A direct child wins over a deeper node of the same name; the recursive search runs when no
// direct child matches. A null parent gives null, which lets calls nest: if "logo" is missing,
// Find(Find(root, "logo"), "title") is simply null.
Node* Find(Node* pParent, const char* szName)
{
    if (pParent == nullptr) return nullptr;
    Node* pNode = pParent->GetChildByName(szName);
    return pNode != nullptr ? pNode : pParent->FindChildRecursive(szName);
}

// The dynamic_cast gives null both for a null node and for a node of another type, so a missing
// label and an empty one read the same in the dump.
std::string LabelText(Node* pNode)
{
    const auto* pLabel = dynamic_cast<const BitmapLabel*>(pNode);
    return pLabel != nullptr ? pLabel->GetString() : std::string();
}

// Follows the same rule as LabelText: null or a node that is not a Sprite gives an empty string.
std::string PictureOf(Node* pNode)
{
    const auto* pSprite = dynamic_cast<const Sprite*>(pNode);
    return pSprite != nullptr ? pSprite->GetPicturePath() : std::string();
}

// One hidden ancestor is enough to make the node count as hidden. For a null node the loop body
// does not run and the last line returns false.
bool IsShown(const Node* pNode)
{
    for (const Node* p = pNode; p != nullptr; p = p->GetParent())
        if (!p->IsVisible()) return false;
    return pNode != nullptr;
}

// False covers a missing node, a node that is not a Widget and a disabled widget alike.
bool IsEnabledWidget(Node* pNode)
{
    const auto* pWidget = dynamic_cast<const Widget*>(pNode);
    return pWidget != nullptr && pWidget->IsEnabled();
}

// Passing the allocator makes rapidjson copy the characters into the document's memory. Callers
// depend on that, because they pass temporaries that are gone once the AddMember statement ends.
rapidjson::Value Str(const std::string& str, Alloc& alloc)
{
    return rapidjson::Value(str.c_str(), alloc);
}

void WriteSelectPack(SelectPack& scene, rapidjson::Value& out, Alloc& alloc)
{
    out.AddMember("stars", Str(LabelText(Find(Find(scene.m_pRootNode, "stars"), "text")), alloc), alloc);
    // One entry per pack, in pack order.
    std::vector<std::pair<int, Node*>> vecButtons;
    // The map is keyed by button, so walking it says nothing about pack order. The pairs are
    // turned round to put the pack number first for the sort.
    for (const auto& [pButton, nPack] : scene.m_mapPackBtn)
        vecButtons.emplace_back(nPack, pButton);
    // Pairs compare by their first half, the pack number; the pointer matters only between equal
    // numbers.
    std::sort(vecButtons.begin(), vecButtons.end());
    rapidjson::Value packs(rapidjson::kArrayType);
    for (const auto& [nPack, pButton] : vecButtons)
    {
        rapidjson::Value entry(rapidjson::kObjectType);
        entry.AddMember("pack", nPack, alloc);
        entry.AddMember("levelCt", Str(LabelText(Find(pButton, "level_ct")), alloc), alloc);
        const auto* pBar = dynamic_cast<const ProgressBar*>(Find(pButton, "loading_bar"));
        // -1 marks a missing bar, so it can be told apart from a bar standing at 0 percent.
        entry.AddMember("percent", pBar != nullptr ? static_cast<double>(pBar->GetPercent()) : -1.0, alloc);
        entry.AddMember("blockCt", Str(LabelText(Find(pButton, "block_ct")), alloc), alloc);
        entry.AddMember("picture", Str(PictureOf(Find(pButton, "img_title")), alloc), alloc);
        // PushBack moves the value and leaves entry null, which is why a new object is made in
        // each round.
        packs.PushBack(entry, alloc);
    }
    out.AddMember("packs", packs, alloc);
}

void WriteSelectLevel(SelectLevel& scene, rapidjson::Value& out, Alloc& alloc)
{
    out.AddMember("title", Str(PictureOf(Find(Find(scene.m_pRootNode, "logo"), "title")), alloc), alloc);
    out.AddMember("pageCt", scene.m_nPageCt, alloc);
    out.AddMember("curPage", scene.m_nCurPage, alloc);
    // The index is read from the page view itself and sits beside the scene's own m_nCurPage, so a
    // script can compare the two. -1 means there is no page view.
    out.AddMember("pageIndex", scene.m_pPageView != nullptr ? scene.m_pPageView->GetCurrentPageIndex() : -1, alloc);
    rapidjson::Value dots(rapidjson::kArrayType);
    for (size_t i = 0; i < scene.m_vecDots.size(); ++i)
    {
        // The array keeps one number per dot, in dot order: the opacity of its active node, or -1
        // if there is none. Opacity is cast to int so that it is written as a number.
        const Node* pActive = scene.GetDotActive(static_cast<int>(i));
        dots.PushBack(pActive != nullptr ? static_cast<int>(pActive->GetOpacity()) : -1, alloc);
    }
    out.AddMember("dots", dots, alloc);
    // Every level button in level order: its look (the layout it came from) and whether it can be pressed.
    rapidjson::Value levels(rapidjson::kArrayType);
    // Without a page view the array stays empty, but "levels" is still written, so the key can be
    // relied on.
    if (scene.m_pPageView != nullptr)
        for (size_t nPage = 0; nPage < scene.m_pPageView->GetPageCount(); ++nPage)
            for (Node* pEntry : scene.m_pPageView->GetPage(nPage)->GetChildren())
            {
                rapidjson::Value entry(rapidjson::kObjectType);
                entry.AddMember("level", pEntry->GetTag(), alloc);
                Node* pLevel = Find(pEntry, "btn_level");
                Node* pLock = Find(pEntry, "btn_lock");
                // Finding the button is not enough: it must also be registered in the scene's
                // button map. A level button drawn on the page but absent from the map is reported
                // as not pressable.
                const bool bPressable = pLevel != nullptr && scene.m_mapLevelBtn.count(pLevel) > 0;
                entry.AddMember("pressable", bPressable, alloc);
                entry.AddMember("text", Str(LabelText(Find(pLevel, "text")), alloc), alloc);
                // Tags count from 1 and the layout list from 0, so tag 3 reads entry 2. Tag 0
                // would give -1, which becomes a huge size_t, fails the bounds test below and
                // yields an empty layout name.
                const size_t nIndex = static_cast<size_t>(pEntry->GetTag() - 1);
                entry.AddMember(
                    "layout", Str(nIndex < scene.m_vecLevelLayout.size() ? scene.m_vecLevelLayout[nIndex] : "", alloc),
                    alloc);
                entry.AddMember("locked", pLock != nullptr, alloc);
                // The lock button takes precedence when an entry holds both, so "picture" shows
                // the lock's image for a locked level.
                const auto* pButton = dynamic_cast<const Button*>(pLock != nullptr ? pLock : pLevel);
                entry.AddMember("picture", Str(pButton != nullptr ? pButton->GetNormalPicturePath() : "", alloc),
                                alloc);
                levels.PushBack(entry, alloc);
            }
    out.AddMember("levels", levels, alloc);
}

void WriteGamePlay(GamePlay& scene, rapidjson::Value& out, Alloc& alloc)
{
    out.AddMember("hintLabel", Str(scene.m_pHintNumber != nullptr ? scene.m_pHintNumber->GetString() : "", alloc),
                  alloc);
    // The "plus" node is searched for below the parent of the hint number, so without a number
    // label there is no place to look and hintEmpty becomes false.
    Node* pTip = scene.m_pHintNumber != nullptr ? scene.m_pHintNumber->GetParent() : nullptr;
    // True needs both halves: the plus is visible through all its ancestors and the number is not.
    // If both are visible, or both hidden, the result is false.
    out.AddMember("hintEmpty", IsShown(Find(pTip, "plus")) && !IsShown(scene.m_pHintNumber), alloc);
    // The caption is a "title" node inside another "title" node; its text label is below that, and
    // the pack's picture is looked up below the label.
    Node* pCaption = Find(Find(scene.m_pRootNode, "title"), "title");
    Node* pText = Find(pCaption, "text");
    out.AddMember("caption", Str(LabelText(pText), alloc), alloc);
    out.AddMember("packCaption", Str(PictureOf(Find(pText, "level_title")), alloc), alloc);
    out.AddMember("tutorial", scene.m_bShowTutorial, alloc);
    out.AddMember("tutorialIndex", scene.m_nTutorialIndex, alloc);
    // The tutorial layer is recognised by the child name "clip" together with its type, so another
    // node called "clip" does not count.
    auto* pTutorial = dynamic_cast<TutorialDlg*>(scene.GetChildByName("clip"));
    out.AddMember("tutorialLayer", pTutorial != nullptr, alloc);
    // Counts the stencil's children. 0 stands for no tutorial, no stencil and an empty stencil;
    // "tutorialLayer" tells the first case from the others.
    out.AddMember("tutorialWindows",
                  pTutorial != nullptr && pTutorial->m_pStencilNode != nullptr
                      ? static_cast<int>(pTutorial->m_pStencilNode->GetChildrenCount())
                      : 0,
                  alloc);
    out.AddMember("hand", pTutorial != nullptr && pTutorial->GetChildByName("hand") != nullptr, alloc);
    int nTips = 0;
    // m_vecTips holds groups, so the sizes are added up: groups of 2 and 3 sprites give 5.
    for (const auto& tip : DataManager::GetInstance().m_vecTips)
        nTips += static_cast<int>(tip.second.size());
    out.AddMember("hintSprites", nTips, alloc);
}

// A dialog gets its key only if UIManager returns an object of the expected class. The three tests
// are independent, so several dialogs can appear in one dump, and a script sees a closed dialog as
// an absent key.
void WriteDialogs(rapidjson::Value& out, Alloc& alloc)
{
    UIManager& ui = UIManager::GetInstance();
    if (auto* pComplete = dynamic_cast<CompleteDlg*>(ui.GetUIDlg(eUIComplete)))
    {
        rapidjson::Value dlg(rapidjson::kObjectType);
        dlg.AddMember("layout", Str(pComplete->m_strLayout, alloc), alloc);
        dlg.AddMember("tag", pComplete->GetTag(), alloc);
        dlg.AddMember("ratePrompt", pComplete->m_bRatePrompt, alloc);
        dlg.AddMember("giftHints", pComplete->m_nGiftHints, alloc);
        dlg.AddMember("title", Str(PictureOf(Find(pComplete->m_pRootNode, "title")), alloc), alloc);
        dlg.AddMember("giftLabel",
                      Str(LabelText(Find(Find(Find(pComplete->m_pRootNode, "logo"), "text"), "text")), alloc), alloc);
        dlg.AddMember("nextEnabled", IsEnabledWidget(Find(pComplete->m_pRootNode, "btn_next")), alloc);
        out.AddMember("complete", dlg, alloc);
    }
    if (auto* pHint = dynamic_cast<HintDlg*>(ui.GetUIDlg(eUIHint)))
    {
        rapidjson::Value dlg(rapidjson::kObjectType);
        dlg.AddMember("rateShown", IsShown(Find(pHint->m_pRootNode, "btn_rate")), alloc);
        dlg.AddMember("playEnabled", IsEnabledWidget(Find(pHint->m_pRootNode, "btn_play")), alloc);
        dlg.AddMember("txVideo", Str(LabelText(Find(pHint->m_pRootNode, "tx_video")), alloc), alloc);
        dlg.AddMember("txRate", Str(LabelText(Find(pHint->m_pRootNode, "tx_rate")), alloc), alloc);
        out.AddMember("hint", dlg, alloc);
    }
    if (auto* pReward = dynamic_cast<VDRewardDlg*>(ui.GetUIDlg(eUIVideoReward)))
    {
        rapidjson::Value dlg(rapidjson::kObjectType);
        dlg.AddMember("amount", Str(LabelText(Find(Find(Find(pReward->m_pRootNode, "logo"), "text"), "text")), alloc),
                      alloc);
        out.AddMember("reward", dlg, alloc);
    }
}
} // namespace

void WritePuzzleSceneDump(rapidjson::Value& root, Alloc& alloc)
{
    rapidjson::Value puzzle(rapidjson::kObjectType);
    // With no running scene all three casts give null: no scene section is written, but the
    // dialogs and counters still are.
    Scene* pScene = Director::GetInstance().GetRunningScene();
    if (auto* pPacks = dynamic_cast<SelectPack*>(pScene))
    {
        rapidjson::Value section(rapidjson::kObjectType);
        WriteSelectPack(*pPacks, section, alloc);
        puzzle.AddMember("selectPack", section, alloc);
    }
    else if (auto* pLevels = dynamic_cast<SelectLevel*>(pScene))
    {
        rapidjson::Value section(rapidjson::kObjectType);
        WriteSelectLevel(*pLevels, section, alloc);
        puzzle.AddMember("selectLevel", section, alloc);
    }
    else if (auto* pPlay = dynamic_cast<GamePlay*>(pScene))
    {
        rapidjson::Value section(rapidjson::kObjectType);
        WriteGamePlay(*pPlay, section, alloc);
        puzzle.AddMember("gamePlay", section, alloc);
    }
    WriteDialogs(puzzle, alloc);
    DataManager& data = DataManager::GetInstance();
    puzzle.AddMember("unlockLevel", data.GetUnlockLevel_2(-1), alloc);
    puzzle.AddMember("solvedTotal", data.GetUnlockLevelsTotal(), alloc);
    // AddMember does not look for an existing key, so adding again would leave two "puzzle"
    // members. An earlier section is therefore replaced.
    if (root.HasMember("puzzle"))
        root["puzzle"] = puzzle;
    else
        root.AddMember("puzzle", puzzle, alloc);
}

// Scans the board row by row and stops at the first playable cell with the piece's code. If the
// code stands on (1, 3) and (2, 1), row 1 is scanned first and the result is (1, 3). An index out
// of range and a code with no playable cell both give (-1, -1).
std::pair<int, int> GetSolutionCell(int nPiece)
{
    const DataManager& data = DataManager::GetInstance();
    if (nPiece < 0 || nPiece >= static_cast<int>(data.m_vecMoveBlock.size())) return {-1, -1};
    // The piece's grid keeps the board's order of rows and cells, so its first cell is the first board cell,
    // row by row, that carries its code.
    const std::string& strCode = data.m_vecMoveBlock[static_cast<size_t>(nPiece)].first.strCode;
    for (size_t r = 0; r < data.m_vecMapBlock.size(); ++r)
        for (size_t c = 0; c < data.m_vecMapBlock[r].size(); ++c)
            if (data.m_vecMapBlock[r][c].IsPlayable() && data.m_vecMapBlock[r][c].strCode == strCode)
                return {static_cast<int>(r), static_cast<int>(c)};
    return {-1, -1};
}

// Pieces are placed one at a time and the first failure ends the command, leaving the earlier
// pieces on the board. Status 2 reports bad arguments or a state that cannot be solved, status 3 a
// piece that was still not placed afterwards; a failure of the place command keeps its own status.
AutomationResult RunSolveCommand(AutomationDriver& driver, const std::vector<std::string>& vecArgs)
{
    // A negative count means no limit; the loop condition tests for it.
    int nCount = -1;
    if (vecArgs.size() > 1) return AutomationResult::Fail(2, "solve takes at most one number (how many pieces)");
    if (vecArgs.size() == 1)
    {
        char* pEnd = nullptr;
        const long n = std::strtol(vecArgs[0].c_str(), &pEnd, 10);
        // strtol stops at the first character it cannot use, so "12x" leaves pEnd on the x and is
        // refused. Numbers too large for a long come back as the largest or smallest long and fail
        // the range test.
        if (vecArgs[0].empty() || *pEnd != '\0' || n < 1 || n > 1000)
            return AutomationResult::Fail(2, "solve N needs a positive number of pieces");
        nCount = static_cast<int>(n);
    }
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    if (!hooks.HasCommand("place")) return AutomationResult::Fail(2, "solve: the place command is not available");
    DataManager& data = DataManager::GetInstance();
    if (data.m_nGameMode != kGameModePuzzle || data.m_vecMoveBlock.empty())
        return AutomationResult::Fail(2, "solve: no puzzle level is running");

    int nPlaced = 0;
    // The size is read anew in each round because the frames run inside the loop let the game
    // change the list.
    for (size_t i = 0; i < data.m_vecMoveBlock.size() && (nCount < 0 || nPlaced < nCount); ++i)
    {
        // Pieces already on the board do not use up the count: with piece 0 placed, "solve 2"
        // places pieces 1 and 2.
        if (data.m_vecMoveBlock[i].first.bPlaced) continue;
        const auto [nRow, nCol] = GetSolutionCell(static_cast<int>(i));
        if (nRow < 0) return AutomationResult::Fail(2, "solve: piece " + std::to_string(i) + " has no solution cell");
        const AutomationResult result =
            hooks.RunCommand("place", driver, {std::to_string(i), std::to_string(nRow), std::to_string(nCol)});
        if (result.nExitStatus != 0) return result;
        // A frame passes before bPlaced is read, so the check sees the state after the game has
        // had a turn.
        driver.RunFrames(1);
        if (i >= data.m_vecMoveBlock.size() || !data.m_vecMoveBlock[i].first.bPlaced)
            return AutomationResult::Fail(3, "solve: piece " + std::to_string(i) + " was not accepted on (" +
                                                 std::to_string(nRow) + ", " + std::to_string(nCol) + ")");
        ++nPlaced;
    }
    // Running out of pieces is still a success: "solve 5" with three pieces left places three and
    // returns Ok.
    return AutomationResult::Ok();
}

void RegisterPuzzleSceneAutomation()
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.AddDumpWriter("puzzle", &WritePuzzleSceneDump);
    // The guard keeps a repeated call from adding the command twice; the dump writer is handed
    // over on each call.
    if (!hooks.HasCommand("solve")) hooks.AddCommand("solve", &RunSolveCommand);
}
