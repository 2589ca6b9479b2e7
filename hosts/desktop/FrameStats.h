#pragma once
// Per-frame figures of a --bench-frames run, summarised as min / median / max.

#include <string>
#include <vector>

struct FrameSummary
{
    double fMin = 0.0;
    double fMedian = 0.0; // the mean of the two middle values for an even count
    double fMax = 0.0;
};

class FrameStats
{
public:
    void AddFrame(double fUpdateMs, double fDrawMs, int nDrawCalls);

    std::size_t GetFrameCount() const { return m_vecUpdateMs.size(); }
    FrameSummary GetUpdate() const { return Summarise(m_vecUpdateMs); }
    FrameSummary GetDraw() const { return Summarise(m_vecDrawMs); }
    FrameSummary GetTotal() const { return Summarise(m_vecTotalMs); }
    FrameSummary GetDrawCalls() const { return Summarise(m_vecDrawCalls); }

    // The printed report, one line per figure.
    std::string Format() const;

    static FrameSummary Summarise(std::vector<double> vecValues);

private:
    std::vector<double> m_vecUpdateMs;
    std::vector<double> m_vecDrawMs;
    std::vector<double> m_vecTotalMs;
    std::vector<double> m_vecDrawCalls;
};
