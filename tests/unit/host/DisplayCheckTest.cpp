/*
 * Checks, as a table, the verdict on a video driver given its name, whether it was asked for and
 * whether a script runs. For "offscreen" and "dummy", being asked for wins first, and then a
 * script decides between offscreen and invisible.
 */
#include "hosts/desktop/DisplayCheck.h"

#include <gtest/gtest.h>

TEST(DisplayCheck, OnlyAnUnaskedMemoryDriverWithoutAScriptRefusesToStart)
{
    using V = eDisplayVerdict;
    const struct
    {
        const char* szDriver;
        bool bAsked;
        bool bScripted;
        V eExpected;
    } cases[] = {
        {"x11", false, false, V::eDisplayVerdictShown},
        {"wayland", false, true, V::eDisplayVerdictShown},
        {"offscreen", true, false, V::eDisplayVerdictShown}, // the tests' own choice
        {"dummy", true, true, V::eDisplayVerdictShown},
        {"offscreen", false, true, V::eDisplayVerdictOffscreen},
        {"dummy", false, true, V::eDisplayVerdictOffscreen},
        {"offscreen", false, false, V::eDisplayVerdictInvisible},
        {"dummy", false, false, V::eDisplayVerdictInvisible},
        {nullptr, false, false, V::eDisplayVerdictShown}, // nothing known: do not stand in the way
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeDisplay(c.szDriver, c.bAsked, c.bScripted), c.eExpected)
            << (c.szDriver ? c.szDriver : "(none)") << " asked=" << c.bAsked << " scripted=" << c.bScripted;
}
