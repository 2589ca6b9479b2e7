// The browser host's entry. The page passes the query of its address as a command line (the desktop host's
// options, e.g. ?seed=7&script=... becomes --seed 7 --script ...), plus the page-only --gl-check.

#include "game/platform/JniEntry.h"
#include "hosts/common/GameHooks.h"
#include "hosts/desktop/CommandLine.h"
#include "hosts/desktop/DesktopServices.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/store/FileUtils.h"
#include "game/app/AppDelegate.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/Loading.h"
#include "hosts/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// One entry a line of a text the page sends (empty lines left out).
std::vector<std::string> Lines(const char* szText)
{
    std::vector<std::string> vecLines;
    std::string strLine;
    for (const char* p = szText;; ++p)
    {
        if (*p == '\n' || *p == '\0')
        {
            if (!strLine.empty()) vecLines.push_back(strLine);
            strLine.clear();
            if (*p == '\0') break;
        }
        else
            strLine.push_back(*p);
    }
    return vecLines;
}
} // namespace

extern "C"
{
// Called by the page (hosts/web/page/pentavo-page.js).
EMSCRIPTEN_KEEPALIVE void pentavo_page_hidden(int nHidden)
{
    if (WebHost* pHost = WebHost::GetCurrent()) pHost->PageHidden(nHidden != 0);
}

// Called from the page's first touch (or click, or key) handler, while the browser counts it as the player's own
// gesture: the audio context the device opens now may start at once.
EMSCRIPTEN_KEEPALIVE void pentavo_audio_gesture()
{
    AudioPlayer::GetInstance().AllowDevice();
}

EMSCRIPTEN_KEEPALIVE void pentavo_browser_back()
{
    if (WebHost* pHost = WebHost::GetCurrent()) pHost->BrowserBack();
}

// Input, a resize or the tab coming back: a loop asleep through a still screen runs again.
EMSCRIPTEN_KEEPALIVE void pentavo_wake()
{
    if (WebHost* pHost = WebHost::GetCurrent()) pHost->Wake();
}

// The redraw benchmark's two sides: every frame drawn (1) or only the frames whose picture changed (0).
EMSCRIPTEN_KEEPALIVE void pentavo_set_redraw_always(int nAlways)
{
    if (WebHost* pHost = WebHost::GetCurrent()) pHost->SetRedrawAlways(nAlways != 0);
}

// The redraw benchmark's sound sides: every track paused (0) or playing again (1). Web Audio's output is fed from
// the page's thread, which the benchmark cannot tell apart from the game's own work.
EMSCRIPTEN_KEEPALIVE void pentavo_set_sound_output(int nOn)
{
    if (nOn)
        AudioPlayer::GetInstance().ResumeAll();
    else
        AudioPlayer::GetInstance().PauseAll();
}

// Another tab takes the game over (pentavo-tabs.js): this one stores its saves and stops.
EMSCRIPTEN_KEEPALIVE void pentavo_leave_tab()
{
    if (WebHost* pHost = WebHost::GetCurrent()) pHost->LeaveTab();
}

// The store's last transaction handed to its writer (0: none yet); the page compares it with what it has stored.
EMSCRIPTEN_KEEPALIVE double pentavo_saves_sequence()
{
    return static_cast<double>(SettingsStore::GetInstance().GetLastSequence());
}

// The tree streams in while the game runs (pentavo-page.js): before main the page says where it goes and which
// files are still on their way (full paths, one a line; szLate: those among them that come last, the music loops,
// which the loading screen does not wait for), then hands each one over as it arrives (its bytes, which are freed
// here), or gives it up. Called on the page's thread, which therefore never waits for them; the picture loader's
// thread does, and reads them from memory rather than through the page's busy thread.
EMSCRIPTEN_KEEPALIVE void pentavo_expect_files(const char* szRoot, const char* szPaths, const char* szLate)
{
    FileUtils::GetInstance().ExpectFiles(szRoot, Lines(szPaths), Lines(szLate));
}

EMSCRIPTEN_KEEPALIVE void pentavo_deliver_file(const char* szPath, uint8_t* pData, int nSize)
{
    std::vector<uint8_t> vecData(pData, pData + std::max(0, nSize));
    std::free(pData);
    FileUtils::GetInstance().DeliverFile(szPath, std::move(vecData));
    AudioPlayer::GetInstance().FileArrived(); // a loop asked for before its file came starts now
    pentavo_wake();
}

EMSCRIPTEN_KEEPALIVE void pentavo_give_up_file(const char* szPath)
{
    FileUtils::GetInstance().FileDelivered(szPath);
    AudioPlayer::GetInstance().FileArrived();
    pentavo_wake();
}

// The pictures of the launch in the order it reads them, for the page to fetch in that order: the loading
// screen's own (read on the page's thread, before its first frame), an empty line, then the picture loader's
// list. One name a line; callable before main.
EMSCRIPTEN_KEEPALIVE const char* pentavo_launch_pictures()
{
    static std::string strText;
    strText.clear();
    for (const std::string& strName : Loading::GetLoadingPictures())
        strText += strName + "\n";
    strText += "\n";
    for (const std::string& strName : Loading::GetPreloadList())
        strText += strName + "\n";
    return strText.c_str();
}

// The state dump as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* pentavo_dump()
{
    static std::string strText;
    WebHost* pHost = WebHost::GetCurrent();
    strText = pHost ? pHost->DumpText() : "null";
    return strText.c_str();
}
}

int main(int argc, char** argv)
{
    // A page may not make sound before the player touches it; the browser warns about one that tries.
    AudioPlayer::GetInstance().HoldDevice();
    // Loops that loop inside their source leave the page's thread nothing to do while the music plays.
    AudioPlayer::GetInstance().SetLoopsDecodedWhole(true);
    std::vector<std::string> vecArgs(argv + 1, argv + argc);
    const auto itCheck = std::find(vecArgs.begin(), vecArgs.end(), "--gl-check");
    const bool bGlCheck = itCheck != vecArgs.end();
    if (bGlCheck) vecArgs.erase(itCheck);
    const CommandLineResult parsed = ParseCommandLine(vecArgs);
    if (!parsed.bOk)
    {
        std::fprintf(stderr, "pentavo: %s\n", parsed.strError.c_str());
        return 2;
    }
    // The host lives as long as the page: the browser keeps calling its frames after main returns.
    static WebHost host(parsed.options, bGlCheck);
    const bool bStarted = host.Start(
        []
        {
            // The same stand-in as the desktop's: no adverts, a video plays 2 s of game time, rating and
            // leaderboard calls recorded in the data directory.
            DesktopServices::Install([] { Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr); });
            // The script is parsed right after the launch; the game's commands must exist by then.
            RegisterGameHooks();
            return CreateGameApplication();
        });
    return bStarted ? 0 : 1;
}
