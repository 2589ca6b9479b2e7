#pragma once
// What the host was started with, for the parts of the game that behave differently on the desktop, headless or
// under a script. The host fills it in before the application launches; nothing changes it afterwards.

#include <cstdint>
#include <string>

enum class eServices
{
    eServicesDesktop = 0, // the native stand-in for the Java side (videos ready, calls logged)
    eServicesNone = 1,    // every lookup fails, as on a phone without the Java part
};

struct LaunchOptions
{
    eServices eServiceKind = eServices::eServicesDesktop;
    bool bReliveOffer = false; // switch the arcade relive offer on
    bool bHeadless = false;    // no window on screen, fixed 1/60 s frames
    bool bScripted = false;    // a --script drives the run: an exit request is only recorded
    std::string strAssetsDir;  // the asset root (FileUtils' default root), with a trailing '/'
    std::string strDataDir;    // the data directory (settings, service logs), with a trailing '/'

    static LaunchOptions& GetInstance();
};
