#include "engine/action/InstantActions.h"

#include "engine/core/Node.h"

void InstantAction::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_bExecuted = false;
}

double InstantAction::Advance(double dDelta)
{
    if (m_bDone || m_bStopped) return dDelta;
    m_bDone = true;
    Update(1.0f);
    return dDelta; // takes no time: everything carries on
}

void InstantAction::Update(float fProgress)
{
    if (m_bExecuted || fProgress < 1.0f || m_bStopped) return;
    m_bExecuted = true;
    Execute();
}

std::unique_ptr<CallFunc> CallFunc::Create(std::function<void()> fn)
{
    return std::make_unique<CallFunc>(std::move(fn));
}

void CallFunc::Execute()
{
    if (m_fn)
    {
        // The function may stop this very action (or free what it captured); run a copy.
        std::function<void()> fn = m_fn;
        fn();
    }
}

void Hide::Execute()
{
    m_pTarget->SetVisible(false);
}

void Show::Execute()
{
    m_pTarget->SetVisible(true);
}

void RemoveSelf::Execute()
{
    m_pTarget->RemoveFromParent();
}
