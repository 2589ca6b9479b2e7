#include "game/app/LaunchTimes.h"

#include <cstdlib>

namespace
{
// Taken while the program's static objects are constructed, before main() runs.
const LaunchTimes::Clock::time_point s_tProcessStart = LaunchTimes::Clock::now();
} // namespace

LaunchTimes& LaunchTimes::GetInstance()
{
    static LaunchTimes s_instance;
    return s_instance;
}

// The start-up benchmark reads the monotonic clock just before it starts the process and passes it in the
// environment, so the time the dynamic loader takes counts too (the steady clock is CLOCK_MONOTONIC).
LaunchTimes::LaunchTimes() : m_tStart(s_tProcessStart)
{
    const char* szExec = std::getenv("PENTAVO_EXEC_MONOTONIC_NS");
    if (szExec == nullptr || *szExec == '\0') return;
    char* pEnd = nullptr;
    const long long nNs = std::strtoll(szExec, &pEnd, 10);
    const Clock::time_point tExec{std::chrono::nanoseconds(nNs)};
    if (pEnd == nullptr || *pEnd != '\0' || nNs <= 0 || tExec > s_tProcessStart) return;
    m_tStart = tExec;
    m_bStartsAtExec = true;
}

double LaunchTimes::Since(Clock::time_point t) const
{
    if (t == Clock::time_point())
        return -1.0;
    return std::chrono::duration<double, std::milli>(t - m_tStart).count();
}
