/*
 * Animates position, rotation, scale and opacity of a node from a progress value. StartWithTarget
 * captures the starting state and must run before Update, which turns progress into a property
 * value. Most of these actions compute that value afresh from the captured start, so rounding does
 * not build up over steps, but changes made to the property by others meanwhile are overwritten.
 * MoveBy instead adds increments to the current position.
 */
#include "engine/action/IntervalActions.h"

#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

namespace
{
// t is not clamped: values outside 0 to 1 extrapolate, which lets an easing swing past either end.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

// --- MoveTo --------------------------------------------------------------------------------------------------------

MoveTo::MoveTo(float fDuration, Vec2 v2Target) : FiniteTimeAction(fDuration), m_v2End(v2Target) {}

std::unique_ptr<MoveTo> MoveTo::Create(float fDuration, Vec2 v2Target)
{
    return std::make_unique<MoveTo>(fDuration, v2Target);
}

void MoveTo::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_v2Start = pTarget->GetPosition();
}

void MoveTo::Update(float t)
{
    // Tests for equality, not >= 1, so that an overshooting easing still shows: from 0 to 100,
    // progress 1.09 gives 109.
    if (t == 1.0f)
        m_pTarget->SetPosition(m_v2End); // exactly the end, whatever the rounding of the lerp
    else
        m_pTarget->SetPosition(Vec2(Lerp(m_v2Start.x, m_v2End.x, t), Lerp(m_v2Start.y, m_v2End.y, t)));
}

// --- MoveBy --------------------------------------------------------------------------------------------------------

MoveBy::MoveBy(float fDuration, Vec2 v2Delta) : FiniteTimeAction(fDuration), m_v2Delta(v2Delta) {}

std::unique_ptr<MoveBy> MoveBy::Create(float fDuration, Vec2 v2Delta)
{
    return std::make_unique<MoveBy>(fDuration, v2Delta);
}

void MoveBy::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    // Needed when the action is started again: with 100 left over from a full run of distance 100,
    // a first step to t = 0.25 would move by 25 - 100 = -75.
    m_v2Applied = Vec2();
}

void MoveBy::Update(float t)
{
    // Only the change since the last step is applied, so other motion meanwhile is kept.
    const Vec2 v2Now = m_v2Delta * t;
    // For a distance of 100, steps to t = 0.25 and then 0.5 add 25 each. A falling t gives a
    // negative difference and moves the node back.
    m_pTarget->SetPosition(m_pTarget->GetPosition() + (v2Now - m_v2Applied));
    m_v2Applied = v2Now;
}

// --- JumpTo --------------------------------------------------------------------------------------------------------

JumpTo::JumpTo(float fDuration, Vec2 v2Target, float fHeight, int nJumps)
    : FiniteTimeAction(fDuration), m_v2Target(v2Target), m_fHeight(fHeight), m_nJumps(std::max(0, nJumps))
{
}

std::unique_ptr<JumpTo> JumpTo::Create(float fDuration, Vec2 v2Target, float fHeight, int nJumps)
{
    return std::make_unique<JumpTo>(fDuration, v2Target, fHeight, nJumps);
}

void JumpTo::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_v2Start = pTarget->GetPosition();
    m_v2Delta = m_v2Target - m_v2Start;
}

void JumpTo::Update(float t)
{
    // Progress above 1 also lands on the target, so an easing's overshoot is not visible in a
    // jump.
    if (t >= 1.0f)
    {
        m_pTarget->SetPosition(m_v2Target);
        return;
    }
    // Each hop is the parabola 4*h*f*(1-f) over its share f of the way.
    const float fHop = std::fmod(t * static_cast<float>(m_nJumps), 1.0f);
    // With 2 jumps, t = 0.25 gives fHop = 0.5 and the full height; t = 0.5 gives fHop = 0, back on
    // the line. With 0 jumps the lift stays 0 and the path is straight.
    const float fLift = m_fHeight * 4.0f * fHop * (1.0f - fHop);
    m_pTarget->SetPosition(Vec2(m_v2Start.x + m_v2Delta.x * t, m_v2Start.y + m_v2Delta.y * t + fLift));
}

// --- RotateTo ------------------------------------------------------------------------------------------------------

RotateTo::RotateTo(float fDuration, float fDegrees) : FiniteTimeAction(fDuration), m_fTarget(fDegrees) {}

std::unique_ptr<RotateTo> RotateTo::Create(float fDuration, float fDegrees)
{
    return std::make_unique<RotateTo>(fDuration, fDegrees);
}

void RotateTo::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    // fmod keeps the sign, so the start lies strictly between -360 and 360. One correction by 360
    // then gives the short way for targets from -180 to 180. Start 350 and target 10 differ by
    // -340, which becomes 20; the turn ends at 370, the same direction as 10.
    m_fStart = std::fmod(pTarget->GetRotation(), 360.0f);
    m_fDiff = m_fTarget - m_fStart;
    if (m_fDiff > 180.0f) m_fDiff -= 360.0f;
    if (m_fDiff < -180.0f) m_fDiff += 360.0f;
}

void RotateTo::Update(float t)
{
    m_pTarget->SetRotation(m_fStart + m_fDiff * t);
}

// --- RotateBy ------------------------------------------------------------------------------------------------------

RotateBy::RotateBy(float fDuration, float fDegrees) : FiniteTimeAction(fDuration), m_fDelta(fDegrees) {}

std::unique_ptr<RotateBy> RotateBy::Create(float fDuration, float fDegrees)
{
    return std::make_unique<RotateBy>(fDuration, fDegrees);
}

void RotateBy::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_fStart = pTarget->GetRotation();
}

// The angle is not reduced modulo 360, so a delta of 720 makes two full turns.
void RotateBy::Update(float t)
{
    m_pTarget->SetRotation(m_fStart + m_fDelta * t);
}

// --- ScaleTo -------------------------------------------------------------------------------------------------------

ScaleTo::ScaleTo(float fDuration, float fScaleX, float fScaleY)
    : FiniteTimeAction(fDuration), m_fEndX(fScaleX), m_fEndY(fScaleY)
{
}

std::unique_ptr<ScaleTo> ScaleTo::Create(float fDuration, float fScale)
{
    return std::make_unique<ScaleTo>(fDuration, fScale, fScale);
}

std::unique_ptr<ScaleTo> ScaleTo::Create(float fDuration, float fScaleX, float fScaleY)
{
    return std::make_unique<ScaleTo>(fDuration, fScaleX, fScaleY);
}

void ScaleTo::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_fStartX = pTarget->GetScaleX();
    m_fStartY = pTarget->GetScaleY();
}

void ScaleTo::Update(float t)
{
    if (t == 1.0f)
        m_pTarget->SetScale(m_fEndX, m_fEndY);
    else
        m_pTarget->SetScale(Lerp(m_fStartX, m_fEndX, t), Lerp(m_fStartY, m_fEndY, t));
}

// --- FadeTo --------------------------------------------------------------------------------------------------------

FadeTo::FadeTo(float fDuration, uint8_t nOpacity) : FiniteTimeAction(fDuration), m_nEnd(nOpacity) {}

std::unique_ptr<FadeTo> FadeTo::Create(float fDuration, uint8_t nOpacity)
{
    return std::make_unique<FadeTo>(fDuration, nOpacity);
}

void FadeTo::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    m_nStart = pTarget->GetOpacity();
}

void FadeTo::Update(float t)
{
    const float f = Lerp(static_cast<float>(m_nStart), static_cast<float>(m_nEnd), t);
    // The clamp must come before the cast: fading from 0 to 255 at progress 1.09 gives about 278,
    // which would wrap to 22 in a uint8_t. Rounding to nearest also makes t = 1 hit the end value
    // without a special case.
    m_pTarget->SetOpacity(static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 255.0f))));
}
