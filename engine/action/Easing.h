#pragma once
// Easings reshape the progress of the action they wrap; the duration stays the inner one's. Progress 0 and 1 map
// to exactly 0 and 1, so an eased action ends exactly where the plain one does.

#include "engine/action/Action.h"

#include <memory>

namespace Ease
{
// s = 1.70158: t*t*((s+1)*t - s)
float BackIn(float t);
// (t-1)^2*((s+1)*(t-1) + s) + 1
float BackOut(float t);
// t < 0.5: 0.5*(2t)^rate, else 1 - 0.5*(2(1-t))^rate
float InOut(float t, float fRate);
// 2^(-10t) * sin((t - p/4) * 2pi / p) + 1
float ElasticOut(float t, float fPeriod);
} // namespace Ease

class ActionEase : public FiniteTimeAction
{
public:
    explicit ActionEase(std::unique_ptr<FiniteTimeAction> pInner);
    void StartWithTarget(Node* pTarget) override;
    void Stop() override;
    void Update(float fProgress) override;
    FiniteTimeAction* GetInnerAction() const { return m_pInner.get(); }

protected:
    virtual float Apply(float t) const = 0;

private:
    std::unique_ptr<FiniteTimeAction> m_pInner;
};

class EaseBackIn : public ActionEase
{
public:
    using ActionEase::ActionEase;
    static std::unique_ptr<EaseBackIn> Create(std::unique_ptr<FiniteTimeAction> pInner);

protected:
    float Apply(float t) const override { return Ease::BackIn(t); }
};

class EaseBackOut : public ActionEase
{
public:
    using ActionEase::ActionEase;
    static std::unique_ptr<EaseBackOut> Create(std::unique_ptr<FiniteTimeAction> pInner);

protected:
    float Apply(float t) const override { return Ease::BackOut(t); }
};

class EaseInOut : public ActionEase
{
public:
    EaseInOut(std::unique_ptr<FiniteTimeAction> pInner, float fRate) : ActionEase(std::move(pInner)), m_fRate(fRate) {}
    static std::unique_ptr<EaseInOut> Create(std::unique_ptr<FiniteTimeAction> pInner, float fRate);

protected:
    float Apply(float t) const override { return Ease::InOut(t, m_fRate); }

private:
    float m_fRate;
};

class EaseElasticOut : public ActionEase
{
public:
    EaseElasticOut(std::unique_ptr<FiniteTimeAction> pInner, float fPeriod)
        : ActionEase(std::move(pInner)), m_fPeriod(fPeriod)
    {
    }
    static std::unique_ptr<EaseElasticOut> Create(std::unique_ptr<FiniteTimeAction> pInner, float fPeriod = 0.3f);

protected:
    float Apply(float t) const override { return Ease::ElasticOut(t, m_fPeriod); }

private:
    float m_fPeriod;
};
