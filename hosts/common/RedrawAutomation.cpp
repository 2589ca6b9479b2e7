/*
 * Lets a script check how many frames were really drawn and puts the redraw counters into the
 * state dump. Both parts read the Director's running total of drawn frames; the command compares
 * two readings of it, while the dump shows the total as it stands.
 */
#include "hosts/common/RedrawAutomation.h"

#include "engine/core/Director.h"
#include "engine/platform/Embedding.h"
#include "hosts/common/AutomationHooks.h"
#include "hosts/common/TextParse.h"

#include <string>

// The dump writer keeps a reference to embedding, not a copy, so the object must live as long as
// the writer can be called.
void RegisterRedrawAutomation(const Embedding& embedding)
{
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    hooks.AddCommand("redraws",
                     [](AutomationDriver& driver, const std::vector<std::string>& vecArgs) -> AutomationResult
                     {
                         long long nFrames = 0;
                         long long nExpected = 0;
                         // The order of the tests matters: FRAMES is parsed first and then serves
                         // as the upper limit for COUNT, so "redraws 10 11" is refused.
                         if (vecArgs.size() != 2 || !ParseInt(vecArgs[0], 1, 1000000, nFrames) ||
                             !ParseInt(vecArgs[1], 0, nFrames, nExpected))
                             return AutomationResult::Fail(2, "redraws needs FRAMES (1 or more) and COUNT (0..FRAMES)");
                         const Director& director = Director::GetInstance();
                         const uint64_t nBefore = director.GetDrawnFrames();
                         driver.RunFrames(static_cast<int>(nFrames));
                         // The counter is not reset, so the result is a difference: 500 before and
                         // 503 after means 3 drawn frames.
                         const uint64_t nDrawn = director.GetDrawnFrames() - nBefore;
                         if (nDrawn == static_cast<uint64_t>(nExpected)) return AutomationResult::Ok();
                         return AutomationResult::Fail(3, std::to_string(nDrawn) + " of " + std::to_string(nFrames) +
                                                              " frames were drawn, expected " +
                                                              std::to_string(nExpected));
                     });
    hooks.AddDumpWriter("redraw",
                        [&embedding](rapidjson::Value& root, rapidjson::Document::AllocatorType& alloc)
                        {
                            rapidjson::Value redraw(rapidjson::kObjectType);
                            redraw.AddMember("drawn", static_cast<uint64_t>(Director::GetInstance().GetDrawnFrames()),
                                             alloc);
                            redraw.AddMember("misses", static_cast<uint64_t>(embedding.GetRedrawMisses()), alloc);
                            root.AddMember("redraw", redraw, alloc);
                        });
}
