/*
 * Judges a run by its SDL driver's name alone; a null name counts as shown, like any driver that
 * is not memory-only.
 */
#include "hosts/desktop/DisplayCheck.h"

#include <cstring>

eDisplayVerdict JudgeDisplay(const char* szDriver, bool bDriverAsked, bool bScripted)
{
    const bool bMemoryOnly =
        szDriver != nullptr && (std::strcmp(szDriver, "offscreen") == 0 || std::strcmp(szDriver, "dummy") == 0);
    if (!bMemoryOnly || bDriverAsked)
        return eDisplayVerdict::eDisplayVerdictShown;
    return bScripted ? eDisplayVerdict::eDisplayVerdictOffscreen : eDisplayVerdict::eDisplayVerdictInvisible;
}
