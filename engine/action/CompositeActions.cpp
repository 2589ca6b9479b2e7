/*
 * Combines actions by feeding them time. A sequence passes the time left over by one child to the
 * next, a spawn gives every unfinished child the same step, and RepeatForever restarts its inner
 * action with the surplus. Sequence and Spawn can also be driven by progress: Update turns it into
 * the missing seconds and calls Advance, so both ways share the same elapsed time.
 */
#include "engine/action/CompositeActions.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace
{
// With nulls dropped here, the loops over the children can dereference each one unchecked.
std::vector<std::unique_ptr<FiniteTimeAction>> WithoutNulls(std::vector<std::unique_ptr<FiniteTimeAction>> vec)
{
    std::erase_if(vec, [](const std::unique_ptr<FiniteTimeAction>& p) { return !p; });
    return vec;
}

float SumOfDurations(const std::vector<std::unique_ptr<FiniteTimeAction>>& vec)
{
    // Summed in double so that many short durations are rounded to float just once.
    double d = 0.0;
    for (const auto& p : vec)
        d += p->GetDuration();
    return static_cast<float>(d);
}

float LongestDuration(const std::vector<std::unique_ptr<FiniteTimeAction>>& vec)
{
    float f = 0.0f;
    for (const auto& p : vec)
        f = std::max(f, p->GetDuration());
    return f;
}

// Far more time than any action lasts: drives a progress-driven composite to its end.
constexpr double kToTheEnd = 1.0e9;
} // namespace

// --- Sequence ------------------------------------------------------------------------------------------------------

Sequence::Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions)
    : FiniteTimeAction(0.0f), m_vecActions(WithoutNulls(std::move(vecActions)))
{
    m_fDuration = SumOfDurations(m_vecActions);
}

std::unique_ptr<Sequence> Sequence::Create(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions)
{
    return std::make_unique<Sequence>(std::move(vecActions));
}

void Sequence::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_nCurrent = 0;
    // Each action starts when its turn comes, from the state the previous one left.
    if (!m_vecActions.empty()) m_vecActions.front()->StartWithTarget(pTarget);
}

void Sequence::Stop()
{
    FiniteTimeAction::Stop();
    for (auto& p : m_vecActions)
        p->Stop();
}

double Sequence::Advance(double dDelta)
{
    if (m_bDone || m_bStopped) return dDelta;
    m_dElapsed += dDelta;
    double dLeft = dDelta;
    while (m_nCurrent < m_vecActions.size())
    {
        FiniteTimeAction* pAction = m_vecActions[m_nCurrent].get();
        // With children of 0.5 s and 0.7 s, a first step of 0.6 s finishes the first, which
        // returns 0.1; the second starts and advances 0.1 in the same step.
        const double dSurplus = pAction->Advance(dLeft);
        // Must come before the IsDone test: Stop also stops the children, so a stopped child reads
        // as done, and the next one would be started, which clears its stopped flag.
        if (m_bStopped) return 0.0; // stopped from inside (a callback stopping its own node's actions)
        if (!pAction->IsDone()) return 0.0;
        dLeft = dSurplus;
        if (++m_nCurrent < m_vecActions.size()) m_vecActions[m_nCurrent]->StartWithTarget(m_pTarget);
    }
    // An empty sequence gets here on its first step and returns the whole step as surplus.
    m_bDone = true;
    return dLeft;
}

void Sequence::Update(float fProgress)
{
    if (m_bDone || m_bStopped) return;
    if (fProgress >= 1.0f)
    {
        // Each child uses its own duration and passes the rest on, so rounding of the progress
        // cannot leave the last one short of its end.
        Advance(kToTheEnd);
        return;
    }
    const double dTarget = static_cast<double>(fProgress) * m_fDuration;
    // Time only moves forward. For 2 s with 0.5 s elapsed, progress 0.5 advances 0.5 s, while
    // progress 0.2 means 0.4 s and is ignored.
    if (dTarget > m_dElapsed) Advance(dTarget - m_dElapsed);
}

// --- Spawn ---------------------------------------------------------------------------------------------------------

Spawn::Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions)
    : FiniteTimeAction(0.0f), m_vecActions(WithoutNulls(std::move(vecActions)))
{
    m_fDuration = LongestDuration(m_vecActions);
}

std::unique_ptr<Spawn> Spawn::Create(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions)
{
    return std::make_unique<Spawn>(std::move(vecActions));
}

void Spawn::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    // All children start from the same state of the node, unlike those of a sequence.
    for (auto& p : m_vecActions)
        p->StartWithTarget(pTarget);
}

void Spawn::Stop()
{
    FiniteTimeAction::Stop();
    for (auto& p : m_vecActions)
        p->Stop();
}

double Spawn::Advance(double dDelta)
{
    if (m_bDone || m_bStopped) return dDelta;
    m_dElapsed += dDelta;
    bool bAllDone = true;
    for (auto& p : m_vecActions)
    {
        if (!p->IsDone()) p->Advance(dDelta);
        if (m_bStopped) return 0.0;
        bAllDone = bAllDone && p->IsDone();
    }
    if (!bAllDone) return 0.0;
    m_bDone = true;
    // The surplus is measured from the longest child: with 0.3 s and 0.5 s, a single step of 0.6 s
    // returns 0.1, not the 0.3 left by the shorter one.
    return m_dElapsed - static_cast<double>(m_fDuration);
}

void Spawn::Update(float fProgress)
{
    if (m_bDone || m_bStopped) return;
    if (fProgress >= 1.0f)
    {
        Advance(kToTheEnd);
        return;
    }
    const double dTarget = static_cast<double>(fProgress) * m_fDuration;
    if (dTarget > m_dElapsed) Advance(dTarget - m_dElapsed);
}

// --- RepeatForever -------------------------------------------------------------------------------------------------

RepeatForever::RepeatForever(std::unique_ptr<FiniteTimeAction> pInner) : m_pInner(std::move(pInner)) {}

std::unique_ptr<RepeatForever> RepeatForever::Create(std::unique_ptr<FiniteTimeAction> pInner)
{
    // Refused here because the other methods use the inner action without a null test.
    if (!pInner)
    {
        LOG_WARN("Action", "RepeatForever::Create without an action");
        return nullptr;
    }
    return std::make_unique<RepeatForever>(std::move(pInner));
}

void RepeatForever::StartWithTarget(Node* pTarget)
{
    Action::StartWithTarget(pTarget);
    m_pInner->StartWithTarget(pTarget);
}

void RepeatForever::Stop()
{
    Action::Stop();
    m_pInner->Stop();
}

void RepeatForever::Step(float fDelta)
{
    if (m_bStopped) return;
    double dLeft = std::max(0.0f, fDelta);
    for (;;)
    {
        // One long frame can hold several rounds: with an inner action of 0.5 s, a step of 1.2 s
        // completes two and leaves the third at 0.2 s.
        const double dSurplus = m_pInner->Advance(dLeft);
        // The stop test guards the restart below, which would otherwise clear the inner action's
        // stopped flag.
        if (m_bStopped || !m_pInner->IsDone()) return;
        // The next round starts from where this one left the node, with the time left over.
        m_pInner->StartWithTarget(m_pTarget);
        if (m_pInner->GetDuration() <= kActionTimeEpsilon)
            return; // a round that takes no time runs once per frame, not without end
        dLeft = dSurplus;
        if (dLeft <= 0.0)
        {
            // Finished within the epsilon: the next round begins a hair early, kept exact by carrying the debt.
            if (dLeft < 0.0) m_pInner->Advance(dLeft);
            return;
        }
    }
}
