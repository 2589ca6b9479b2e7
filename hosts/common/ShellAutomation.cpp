/*
 * Adds the game's own state to the dump, and a command that measures the launch. WriteShellDump
 * reads the running scene, the UIManager's dialog registry and the launch marks, and writes them
 * as separate objects, of which `loading`, `gift` and `buttons` appear just when there is
 * something to describe. The bench decodes the launch pictures again on one thread and sets the
 * recorded launch against that time, so the command needs the menu to have been drawn.
 * g_bDumpLaunchTimes is the one piece of state kept here; it decides whether wall-clock figures
 * enter the dump.
 */
#include "hosts/common/ShellAutomation.h"

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/ImageLoader.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "game/app/AppDelegate.h"
#include "game/app/LaunchTimes.h"
#include "game/app/ScreenMetrics.h"
#include "game/scenes/Loading.h"
#include "game/ui/GiftDlg.h"
#include "game/ui/UIManager.h"
#include "hosts/common/AutomationHooks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
double Round1(double f)
{
    return std::round(f * 10.0) / 10.0;
}

// Every named button of the running scene (dialogs included), the first of each name in drawing order.
void CollectButtons(const Node& node, rapidjson::Value& out, std::set<std::string>& setSeen,
                    rapidjson::Document::AllocatorType& alloc)
{
    // Unnamed buttons are passed over before setSeen is touched. A second button of the same name
    // is skipped even when the first is hidden.
    if (const auto* pButton = dynamic_cast<const Button*>(&node))
        if (!pButton->GetName().empty() && setSeen.insert(pButton->GetName()).second)
        {
            bool bShown = true;
            // The walk up to the root finds a button hidden by one of its ancestors; such a button
            // is still listed, with shown false.
            for (const Node* p = pButton; p != nullptr; p = p->GetParent())
                bShown = bShown && p->IsVisible();
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("enabled", pButton->IsEnabled(), alloc);
            entry.AddMember("shown", bShown, alloc);
            entry.AddMember("picture", rapidjson::Value(pButton->GetNormalPicturePath().c_str(), alloc), alloc);
            entry.AddMember("scale", Round1(pButton->GetScale()), alloc);
            // The name is copied into the document's allocator, so the dump does not depend on the
            // node staying alive; AddMember moves entry out.
            out.AddMember(rapidjson::Value(pButton->GetName().c_str(), alloc), entry, alloc);
        }
    for (const Node* pChild : node.GetChildren())
        CollectButtons(*pChild, out, setSeen, alloc);
}

// A missing label and an empty one both give "", so the dump cannot tell them apart; a node of
// that name that is not a BitmapLabel counts as missing.
std::string LabelText(Node* pItem, const char* szName)
{
    const auto* pLabel = dynamic_cast<const BitmapLabel*>(pItem->FindChildRecursive(szName));
    return pLabel != nullptr ? pLabel->GetString() : std::string();
}

// Looks at the named node's own flag and not at its ancestors, unlike SceneTree::IsShown; a
// missing node counts as hidden.
bool IsShown(Node* pItem, const char* szName)
{
    const Node* pNode = pItem->FindChildRecursive(szName);
    return pNode != nullptr && pNode->IsVisible();
}

void WriteGift(const GiftDlg& gift, rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc)
{
    out.AddMember("day", gift.m_nGiftDay, alloc);
    rapidjson::Value items(rapidjson::kArrayType);
    for (Node* pItem : gift.m_vecItems)
    {
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("label", rapidjson::Value(LabelText(pItem, "lbDay").c_str(), alloc), alloc);
        item.AddMember("count", rapidjson::Value(LabelText(pItem, "lbHintCount").c_str(), alloc), alloc);
        item.AddMember("countShown", IsShown(pItem, "lbHintCount"), alloc);
        item.AddMember("today", IsShown(pItem, "today"), alloc);
        item.AddMember("closed", IsShown(pItem, "lihe"), alloc);
        // Presence is enough here, whereas `closed` above asks for visibility.
        item.AddMember("opened", pItem->FindChildRecursive("lihe_open") != nullptr, alloc);
        items.PushBack(item, alloc);
    }
    out.AddMember("items", items, alloc);
}

// The node's content rectangle in world units, as {x, y, width, height} (x, y: the bottom-left corner).
rapidjson::Value WorldBox(const Node& node, rapidjson::Document::AllocatorType& alloc)
{
    const Size sz = node.GetContentSize();
    const Vec2 v2Min = node.ConvertToWorldSpace(Vec2(0.0f, 0.0f));
    const Vec2 v2Max = node.ConvertToWorldSpace(Vec2(sz.width, sz.height));
    rapidjson::Value box(rapidjson::kObjectType);
    // A mirrored node swaps the two converted corners; min and abs keep x, y at the lower left and
    // the size positive. Corners at x = 300 and x = 100 give x 100, width 200.
    box.AddMember("x", Round1(std::min(v2Min.x, v2Max.x)), alloc);
    box.AddMember("y", Round1(std::min(v2Min.y, v2Max.y)), alloc);
    box.AddMember("width", Round1(std::abs(v2Max.x - v2Min.x)), alloc);
    box.AddMember("height", Round1(std::abs(v2Max.y - v2Min.y)), alloc);
    return box;
}

bool g_bDumpLaunchTimes = false;

void WriteShellDump(rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)
{
    // Replaces a key that is already there, since AddMember would add a second member of the same
    // name. RapidJSON values move on assignment, so callers hand theirs over.
    auto set = [&](const char* szName, rapidjson::Value value)
    {
        if (root.HasMember(szName))
            root[szName] = value;
        else
            root.AddMember(rapidjson::Value(szName, alloc), value, alloc);
    };

    // The cast gives null outside the loading scene, so `loading` is then missing and an expect on
    // it reports (absent).
    if (const auto* pLoading = dynamic_cast<const Loading*>(Director::GetInstance().GetRunningScene()))
    {
        rapidjson::Value loading(rapidjson::kObjectType);
        loading.AddMember("requested", static_cast<int>(Loading::GetPreloadList().size()), alloc);
        loading.AddMember("loaded", pLoading->m_nLoaded, alloc);
        loading.AddMember("over", pLoading->m_bOver, alloc);
        int nShown = 0;
        for (const Node* pDot : pLoading->m_vecDots)
            nShown += pDot->IsVisible() ? 1 : 0;
        loading.AddMember("dots", static_cast<int>(pLoading->m_vecDots.size()), alloc);
        loading.AddMember("dotsShown", nShown, alloc);
        set("loading", std::move(loading));
    }

    // The screen the game lays its scenes out for, and how large the running scene's full-screen layout is.
    rapidjson::Value screen(rapidjson::kObjectType);
    screen.AddMember("width", Round1(g_szScreen.width), alloc);
    screen.AddMember("height", Round1(g_szScreen.height), alloc);
    // An empty scene has no layout to measure, so the two layout keys are left out; otherwise the
    // first child stands for the full-screen layout.
    if (const Scene* pScene = Director::GetInstance().GetRunningScene(); pScene && !pScene->GetChildren().empty())
    {
        const Size szLayout = pScene->GetChildren().front()->GetContentSize();
        screen.AddMember("layoutWidth", Round1(szLayout.width), alloc);
        screen.AddMember("layoutHeight", Round1(szLayout.height), alloc);
    }
    set("screen", std::move(screen));

    const UIManager& ui = UIManager::GetInstance();
    rapidjson::Value state(rapidjson::kObjectType);
    state.AddMember("moving", ui.m_bMoving, alloc);
    state.AddMember("btnAnimCt", ui.m_nBtnAnimCt, alloc);
    const Node* pMaskParent = ui.GetMaskParent();
    state.AddMember("masked", pMaskParent != nullptr, alloc);
    state.AddMember("receiver", ui.m_pCallBackTarget != nullptr, alloc);
    // The open dialogs by name, sorted: the registry's own order follows node addresses, which differ per run.
    std::vector<std::string> vecOpen;
    // Duplicates are kept: a kind open twice is listed twice, unlike in `centres` below.
    for (const auto& [pDialog, eKind] : ui.m_mapUI)
        vecOpen.emplace_back(GetUITypeName(eKind));
    std::sort(vecOpen.begin(), vecOpen.end());
    rapidjson::Value open(rapidjson::kArrayType);
    for (const std::string& str : vecOpen)
        open.PushBack(rapidjson::Value(str.c_str(), alloc), alloc);
    state.AddMember("open", open, alloc);
    // Which dialog the rate prompt was opened over.
    std::string strRateOver;
    // The name stays empty when the rate dialog is not open, or when its parent is not a
    // registered dialog.
    if (const Node* pRate = ui.GetUIDlg(eUIRate))
        for (const auto& [pDialog, eKind] : ui.m_mapUI)
            if (pDialog == pRate->GetParent())
                strRateOver = GetUITypeName(eKind);
    state.AddMember("rateOver", rapidjson::Value(strRateOver.c_str(), alloc), alloc);
    // Where each open dialog's layout is centred and what the mask covers, in world units: both line up with the
    // scene they opened on.
    rapidjson::Value centres(rapidjson::kObjectType);
    for (const auto& [pDialog, eKind] : ui.m_mapUI)
    {
        // One entry per kind, since a lookup by name in a JSON object could not reach a second
        // member of the same name.
        if (centres.HasMember(GetUITypeName(eKind))) continue;
        const Vec2 v2Centre = pDialog->ConvertToWorldSpace(Vec2(0.0f, 0.0f));
        rapidjson::Value centre(rapidjson::kObjectType);
        centre.AddMember("x", Round1(v2Centre.x), alloc);
        centre.AddMember("y", Round1(v2Centre.y), alloc);
        centres.AddMember(rapidjson::Value(GetUITypeName(eKind), alloc), centre, alloc);
    }
    state.AddMember("centres", centres, alloc);
    if (pMaskParent != nullptr && ui.m_pMaskLayer != nullptr)
        state.AddMember("maskBox", WorldBox(*ui.m_pMaskLayer, alloc), alloc);
    set("ui", std::move(state));

    if (const auto* pGift = dynamic_cast<const GiftDlg*>(ui.GetUIDlg(eUIGift)))
    {
        rapidjson::Value gift(rapidjson::kObjectType);
        WriteGift(*pGift, gift, alloc);
        set("gift", std::move(gift));
    }

    if (const Scene* pScene = Director::GetInstance().GetRunningScene())
    {
        rapidjson::Value buttons(rapidjson::kObjectType);
        std::set<std::string> setSeen;
        CollectButtons(*pScene, buttons, setSeen, alloc);
        set("buttons", std::move(buttons));
    }

    // The launch's marks are wall-clock milliseconds, different every run: only a run that asks for them
    // (--dump-times) gets them, so that a script's dump is otherwise the same bytes run after run.
    const LaunchTimes& times = LaunchTimes::GetInstance();
    rapidjson::Value launch(rapidjson::kObjectType);
    // These two keys are there with or without the times, so a reader can tell whether the marks
    // were left out on purpose.
    launch.AddMember("times", g_bDumpLaunchTimes, alloc);
    launch.AddMember("startsAtExec", times.StartsAtExec(), alloc);
    if (!g_bDumpLaunchTimes)
    {
        set("launch", std::move(launch));
        // Ends the whole writer, not just this object: a section added further down would be
        // missing from ordinary dumps.
        return;
    }
    launch.AddMember("launchBeginMs", Round1(times.LaunchBeginMs()), alloc);
    launch.AddMember("loadingBuiltMs", Round1(times.LoadingBuiltMs()), alloc);
    launch.AddMember("firstPreloadMs", Round1(times.FirstPreloadMs()), alloc);
    launch.AddMember("preloadDoneMs", Round1(times.PreloadDoneMs()), alloc);
    launch.AddMember("waitOverMs", Round1(times.WaitOverMs()), alloc);
    launch.AddMember("menuFrameMs", Round1(times.MenuFrameMs()), alloc);
    launch.AddMember("menuDrawnMs", Round1(times.MenuDrawnMs()), alloc);
    if (const auto* pApp = dynamic_cast<const AppDelegate*>(Application::GetInstance()))
    {
        rapidjson::Value steps(rapidjson::kObjectType);
        // Names and durations are two vectors matched by index; the loop stops at the shorter one,
        // so a step without a time is left out.
        for (size_t i = 0; i < pApp->GetLaunchSteps().size() && i < pApp->GetLaunchStepMs().size(); ++i)
            steps.AddMember(rapidjson::Value(pApp->GetLaunchSteps()[i].c_str(), alloc),
                            rapidjson::Value(Round1(pApp->GetLaunchStepMs()[i])), alloc);
        launch.AddMember("stepMs", steps, alloc);
    }
    set("launch", std::move(launch));
}

AutomationResult RunStartupBenchCommand(AutomationDriver& /*driver*/, const std::vector<std::string>& vecArgs)
{
    if (!vecArgs.empty())
        return AutomationResult::Fail(2, "startup_bench takes no arguments");
    // A negative mark counts as not recorded. Without this one the start-up time and the ratio
    // have no end point, so the command refuses with status 2, which ends the script at its line.
    if (LaunchTimes::GetInstance().MenuDrawnMs() < 0.0)
        return AutomationResult::Fail(2, "startup_bench: the main menu has not been drawn yet");
    const StartupBenchFigures figures = RunStartupBench();
    std::fputs(FormatStartupBench(figures).c_str(), stdout);
    std::fflush(stdout);
    return AutomationResult::Ok();
}
} // namespace

// Times a plain one-thread read of the launch pictures, then derives the launch phases by
// subtracting marks in LaunchTimes. The guards treat a negative mark as missing and leave the
// field at its default.
StartupBenchFigures RunStartupBench()
{
    StartupBenchFigures figures;
    std::vector<std::string> vecFiles = Loading::GetLoadingPictures();
    const std::vector<std::string>& vecList = Loading::GetPreloadList();
    // The loading pictures must stay at the front, since the split in the loop below goes by
    // position.
    vecFiles.insert(vecFiles.end(), vecList.begin(), vecList.end());
    figures.nFiles = static_cast<int>(vecFiles.size());

    const size_t nLoadingPictures = Loading::GetLoadingPictures().size();
    const auto tStart = std::chrono::steady_clock::now();
    auto tLoadingPictures = tStart;
    for (size_t i = 0; i < vecFiles.size(); ++i)
    {
        // A file that yields no image is counted and the loop goes on; the time it took stays in
        // the total.
        if (!ImageLoader::Read(vecFiles[i], true).pImage)
            ++figures.nFailed;
        // With 4 loading pictures the mark is taken after i = 3, so it spans exactly those four.
        if (i + 1 == nLoadingPictures)
            tLoadingPictures = std::chrono::steady_clock::now();
    }
    const auto tEnd = std::chrono::steady_clock::now();
    figures.fSingleThreadMs = std::chrono::duration<double, std::milli>(tEnd - tStart).count();
    figures.fSingleThreadLoadingMs = std::chrono::duration<double, std::milli>(tLoadingPictures - tStart).count();

    const LaunchTimes& times = LaunchTimes::GetInstance();
    // Holds the moment the menu was drawn, not MenuFrameMs; the gap between the two becomes
    // fMenuDrawMs.
    figures.fMenuFrameMs = times.MenuDrawnMs();
    figures.bFromExec = times.StartsAtExec();
    if (times.MenuFrameMs() >= 0.0 && times.WaitOverMs() >= 0.0)
        figures.fMenuBuildMs = times.MenuFrameMs() - times.WaitOverMs();
    if (times.MenuFrameMs() >= 0.0) figures.fMenuDrawMs = times.MenuDrawnMs() - times.MenuFrameMs();
    if (times.PreloadDoneMs() >= 0.0 && times.WaitOverMs() >= 0.0)
        figures.fWaitMs = times.WaitOverMs() - times.PreloadDoneMs();
    // The fixed wait is taken off so that the ratio compares work with work. With the preload done
    // at 400, the wait over at 700 and the menu drawn at 900, the wait is 300 and the start-up
    // 600; against 500 ms on one thread the ratio is 1.20.
    if (figures.fMenuFrameMs >= 0.0 && figures.fWaitMs >= 0.0)
        figures.fStartupMs = figures.fMenuFrameMs - figures.fWaitMs;
    if (figures.fSingleThreadMs > 0.0 && figures.fStartupMs >= 0.0)
        figures.fRatio = figures.fStartupMs / figures.fSingleThreadMs;
    figures.fHostMs = times.LaunchBeginMs();
    if (times.LaunchBeginMs() >= 0.0 && times.LoadingBuiltMs() >= 0.0)
        figures.fLaunchMs = times.LoadingBuiltMs() - times.LaunchBeginMs();
    if (times.LoadingPicturesBeginMs() >= 0.0 && times.LoadingPicturesEndMs() >= 0.0)
        figures.fLoadingPicturesMs = times.LoadingPicturesEndMs() - times.LoadingPicturesBeginMs();
    // Ends when the preload is done, so neither the fixed wait nor the menu counts in the second
    // ratio.
    if (times.LoadingBuiltMs() >= 0.0 && times.PreloadDoneMs() >= 0.0)
        figures.fLoadingPhaseMs = times.PreloadDoneMs() - times.LoadingBuiltMs();
    if (figures.fSingleThreadMs > 0.0 && figures.fLoadingPhaseMs >= 0.0)
        figures.fLoadingRatio = figures.fLoadingPhaseMs / figures.fSingleThreadMs;
    return figures;
}

std::string FormatStartupBench(const StartupBenchFigures& figures)
{
    char szLine[1024];
    // Arguments are matched to the format by position alone, so a figure added to the text needs
    // its argument at the same place. Text beyond 1023 characters would be cut.
    std::snprintf(szLine, sizeof(szLine),
                  "startup: process start (%s) to the menu's first drawn frame %.1f ms, fixed wait %.1f ms, start-up "
                  "without the wait %.1f ms\n"
                  "  host before the launch %.1f ms, launch steps to the loading scene %.1f ms (its four pictures "
                  "%.1f ms), loading phase %.1f ms, menu built %.1f ms, menu drawn %.1f ms\n"
                  "single thread: %d files read + unscrambled + decoded in %.1f ms (the four loading pictures "
                  "%.1f ms; %d failed)\n"
                  "ratio: %.2f (target <= 1.10); loading phase alone: %.2f\n",
                  figures.bFromExec ? "exec" : "static initialisation", figures.fMenuFrameMs, figures.fWaitMs,
                  figures.fStartupMs, figures.fHostMs, figures.fLaunchMs, figures.fLoadingPicturesMs,
                  figures.fLoadingPhaseMs, figures.fMenuBuildMs, figures.fMenuDrawMs, figures.nFiles,
                  figures.fSingleThreadMs, figures.fSingleThreadLoadingMs, figures.nFailed, figures.fRatio,
                  figures.fLoadingRatio);
    return szLine;
}

// Takes effect with the next dump, since the flag is read each time one is written.
void SetDumpLaunchTimes(bool bOn)
{
    g_bDumpLaunchTimes = bOn;
}

// SeamScriptTarget::BuildDump reaches the writer through its closing WriteDump call, and
// ScriptRunner reaches the command through its hook branch. The writer is registered as "shell",
// but the keys it puts in the dump are `screen`, `ui`, `launch` and the like.
void RegisterShellAutomation()
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.AddDumpWriter("shell", &WriteShellDump);
    hooks.AddCommand("startup_bench", &RunStartupBenchCommand);
}
