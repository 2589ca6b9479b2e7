// The desktop host's entry: the command line, then the host runs the game (or, with --showcase, the engine showcase).

#include "hosts/desktop/CommandLine.h"
#include "hosts/desktop/DesktopHost.h"

#include "game/app/AppDelegate.h"
#include "game/platform/JniEntry.h"
#include "hosts/common/GameHooks.h"
#include "hosts/desktop/DesktopServices.h"
#include "hosts/desktop/ShowcaseApplication.h"
#include "hosts/desktop/StartChecks.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> vecArgs(argv + 1, argv + argc);
    const CommandLineResult parsed = ParseCommandLine(vecArgs);
    if (!parsed.bOk)
    {
        std::fprintf(stderr, "pentavo: %s\n(pentavo --help lists the options)\n", parsed.strError.c_str());
        return 2;
    }
    if (parsed.options.bHelp)
    {
        std::fputs(GetUsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.bVersion)
    {
        std::fputs(GetVersionText().c_str(), stdout);
        return 0;
    }

    int nStatus = 0;
    {
        DesktopHost host(parsed.options, argc > 0 ? argv[0] : "pentavo");
        const bool bShowcase = parsed.options.bShowcase;
        if (!bShowcase) host.SetAssetCheck(CheckGameAssetRoot);
        nStatus = host.Run(
            [bShowcase]() -> std::unique_ptr<Application>
            {
                if (bShowcase) return std::make_unique<ShowcaseApplication>();
                // The Java side's desktop stand-in (or none), reporting watched videos to the game's entry.
                DesktopServices::Install([] { Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr); });
                // The script is parsed right after the launch; the game's commands must exist by then.
                RegisterGameHooks();
                return CreateGameApplication();
            });
    }
    SDL_Quit();
    return nStatus;
}
