#pragma once
// The desktop stand-in for the app's Java part (--services desktop): a native backend of the Java bridge that
// answers every static method the game calls on "com/quillo/pentavo/free/MarlMarlAdSDK".
//
// - Rewarded videos are always ready ("hasVideo" answers 1). "play_Video" plays for kVideoSeconds of game time
//   (a director timer: it pauses with the game in the background, and a headless script sees the same result
//   every run), then calls the game's videoOK entry point on the main thread. A request while a video plays is
//   ignored, as a phone shows one video at a time.
// - "on_Rate", "on_Rank" and "Set_RankValue" are logged and kept in kRecordFile in the data directory: how often
//   the rating page and the leaderboard were opened, and per leaderboard the last and the best value sent. The
//   file is written behind the game on a thread of its own (never on the main thread during a frame); a backend
//   that is replaced or destroyed first writes what it holds.
// - "on_Exit" asks the application to exit (Application::RequestExit: a window closes, a script run only
//   records it).
// - There are no native or icon adverts ("hasNative", "hasIcon" answer 0); every other method is accepted and
//   does nothing, and the queries among them answer 0.
//
// With --services none nothing is installed: every lookup fails, as on a phone without the Java part.
//
// The host library knows nothing of the game: the video entry point is handed in by whoever links both.

#include "engine/platform/LaunchOptions.h"
#include "engine/platform/NativeBackend.h"

#include <functional>
#include <memory>
#include <string>

class DesktopServices
{
public:
    // What the Java side would call back when a video has been watched: the game's videoOK entry point.
    using VideoEntry = std::function<void()>;

    static constexpr float kVideoSeconds = 2.0f;
    static constexpr const char* kRecordFile = "desktop_services.json";
    static constexpr const char* kClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

    DesktopServices() = delete;

    // Installs the Java side chosen at launch (LaunchOptions::eServiceKind) into the Java bridge, replacing any
    // backend there, and adds the bridge's call log to the host's state dump as "services". Call after the
    // host has set the data directory and before the application launches.
    static void Install(VideoEntry fnVideoEntry);
    static void Install(eServices eKind, VideoEntry fnVideoEntry);

    // The backend on its own (tests). The record file is read from and written to strDataDir.
    static std::unique_ptr<NativeBackend> CreateBackend(const std::string& strDataDir, VideoEntry fnVideoEntry);

    // The record file's path in a data directory.
    static std::string GetRecordPath(const std::string& strDataDir);
};
