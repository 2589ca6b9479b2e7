/*
 * Runs the clock of a finite action: each step adds to the elapsed time and goes to Update as
 * progress, and whatever passes the end is returned to the caller.
 */
#include "engine/action/Action.h"

#include <algorithm>

void Action::StartWithTarget(Node* pTarget)
{
    m_pTarget = pTarget;
    m_bStopped = false;
}

void Action::Stop()
{
    m_bStopped = true;
}

FiniteTimeAction::FiniteTimeAction(float fDuration) : m_fDuration(std::max(0.0f, fDuration)) {}

void FiniteTimeAction::StartWithTarget(Node* pTarget)
{
    Action::StartWithTarget(pTarget);
    m_dElapsed = 0.0;
    m_bDone = false;
}

double FiniteTimeAction::Advance(double dDelta)
{
    if (m_bDone || m_bStopped) return dDelta;
    m_dElapsed += dDelta;
    if (m_dElapsed >= static_cast<double>(m_fDuration) - kActionTimeEpsilon)
    {
        m_bDone = true;
        Update(1.0f);
        return m_dElapsed - static_cast<double>(m_fDuration);
    }
    // Elapsed time is below 0 when RepeatForever carries a debt into a new round; progress then
    // stays at 0.
    Update(static_cast<float>(std::max(0.0, m_dElapsed / m_fDuration)));
    return 0.0;
}

void FiniteTimeAction::Update(float /*fProgress*/) {}
