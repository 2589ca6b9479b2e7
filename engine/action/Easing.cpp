/*
 * Runs an inner action on reshaped time. The wrapper takes over the inner duration, forwards start
 * and stop, and passes its own progress through a curve before handing it to the inner action's
 * Update. The curves hold no state, so the same progress always gives the same result.
 */
#include "engine/action/Easing.h"

#include <cmath>

namespace
{
constexpr float kBackOvershoot = 1.70158f;
constexpr float kTwoPi = 6.28318530717958647692f;
} // namespace

namespace Ease
{
// Negative while t is below s/(s+1), about 0.63: t = 0.5 gives 0.25 * (1.351 - 1.702) = -0.088, so
// the inner action first backs away from its goal.
float BackIn(float t)
{
    if (t == 0.0f || t == 1.0f) return t;
    const float s = kBackOvershoot;
    return t * t * ((s + 1.0f) * t - s);
}

float BackOut(float t)
{
    if (t == 0.0f || t == 1.0f) return t;
    const float s = kBackOvershoot;
    const float u = t - 1.0f;
    return u * u * ((s + 1.0f) * u + s) + 1.0f;
}

float InOut(float t, float fRate)
{
    if (t == 0.0f || t == 1.0f) return t;
    if (t < 0.5f) return 0.5f * std::pow(2.0f * t, fRate);
    return 1.0f - 0.5f * std::pow(2.0f * (1.0f - t), fRate);
}

float ElasticOut(float t, float fPeriod)
{
    // The formula alone would end slightly off: t = 1 with a period of 0.3 gives about 1.0005.
    if (t == 0.0f || t == 1.0f) return t;
    if (fPeriod <= 0.0f) fPeriod = 0.3f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - fPeriod / 4.0f) * kTwoPi / fPeriod) + 1.0f;
}
} // namespace Ease

// The base is initialised before m_pInner, so the duration is read before the pointer is moved
// away.
ActionEase::ActionEase(std::unique_ptr<FiniteTimeAction> pInner)
    : FiniteTimeAction(pInner ? pInner->GetDuration() : 0.0f), m_pInner(std::move(pInner))
{
}

void ActionEase::StartWithTarget(Node* pTarget)
{
    FiniteTimeAction::StartWithTarget(pTarget);
    if (m_pInner) m_pInner->StartWithTarget(pTarget);
}

void ActionEase::Stop()
{
    FiniteTimeAction::Stop();
    if (m_pInner) m_pInner->Stop();
}

void ActionEase::Update(float fProgress)
{
    if (m_pInner) m_pInner->Update(Apply(fProgress));
}

std::unique_ptr<EaseBackIn> EaseBackIn::Create(std::unique_ptr<FiniteTimeAction> pInner)
{
    return std::make_unique<EaseBackIn>(std::move(pInner));
}

std::unique_ptr<EaseBackOut> EaseBackOut::Create(std::unique_ptr<FiniteTimeAction> pInner)
{
    return std::make_unique<EaseBackOut>(std::move(pInner));
}

std::unique_ptr<EaseInOut> EaseInOut::Create(std::unique_ptr<FiniteTimeAction> pInner, float fRate)
{
    return std::make_unique<EaseInOut>(std::move(pInner), fRate);
}

std::unique_ptr<EaseElasticOut> EaseElasticOut::Create(std::unique_ptr<FiniteTimeAction> pInner, float fPeriod)
{
    return std::make_unique<EaseElasticOut>(std::move(pInner), fPeriod);
}
