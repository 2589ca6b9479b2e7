#include "game/app/LaunchTimes.h"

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

LaunchTimes::LaunchTimes() : m_tStart(s_tProcessStart) {}

double LaunchTimes::Since(Clock::time_point t) const
{
    if (t == Clock::time_point())
        return -1.0;
    return std::chrono::duration<double, std::milli>(t - m_tStart).count();
}
