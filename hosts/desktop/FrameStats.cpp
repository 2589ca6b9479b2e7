/*
 * Keeps four parallel series with one entry per frame and works out the summaries only when asked.
 */
#include "hosts/desktop/FrameStats.h"

#include <algorithm>
#include <cstdio>

void FrameStats::AddFrame(double fUpdateMs, double fDrawMs, int nDrawCalls)
{
    m_vecUpdateMs.push_back(fUpdateMs);
    m_vecDrawMs.push_back(fDrawMs);
    // Kept as its own series because the median of the sums is not, in general, the sum of the
    // medians.
    m_vecTotalMs.push_back(fUpdateMs + fDrawMs);
    m_vecDrawCalls.push_back(static_cast<double>(nDrawCalls));
}

// Sorts its own copy, so the series stay in frame order; no values give all zeros.
FrameSummary FrameStats::Summarise(std::vector<double> vecValues)
{
    FrameSummary summary;
    if (vecValues.empty()) return summary;
    std::sort(vecValues.begin(), vecValues.end());
    const size_t n = vecValues.size();
    summary.fMin = vecValues.front();
    summary.fMax = vecValues.back();
    // 1, 2, 9 takes index 1, giving 2; 1, 2, 4, 9 gives (2 + 4) * 0.5 = 3.
    summary.fMedian = (n % 2 == 1) ? vecValues[n / 2] : (vecValues[n / 2 - 1] + vecValues[n / 2]) * 0.5;
    return summary;
}

std::string FrameStats::Format() const
{
    char szLine[160];
    std::string str;
    std::snprintf(szLine, sizeof szLine, "bench: %zu frames (main-thread CPU time per frame)\n", GetFrameCount());
    str += szLine;
    auto line = [&](const char* szName, const FrameSummary& s, const char* szFormat)
    {
        std::snprintf(szLine, sizeof szLine, szFormat, szName, s.fMin, s.fMedian, s.fMax);
        str += szLine;
    };
    line("update ms", GetUpdate(), "%-12s min %8.3f  median %8.3f  max %8.3f\n");
    line("draw ms", GetDraw(), "%-12s min %8.3f  median %8.3f  max %8.3f\n");
    line("total ms", GetTotal(), "%-12s min %8.3f  median %8.3f  max %8.3f\n");
    line("draw calls", GetDrawCalls(), "%-12s min %8.0f  median %8.1f  max %8.0f\n");
    return str;
}
