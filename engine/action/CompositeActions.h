#pragma once
// Actions made of actions: one after another, all at once, and forever.

#include "engine/action/Action.h"

#include <memory>
#include <utility>
#include <vector>

// One after another; the time left over by each carries into the next, so the duration is exactly the sum.
class Sequence : public FiniteTimeAction
{
public:
    explicit Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions);
    // Null entries are skipped.
    static std::unique_ptr<Sequence> Create(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions);
    template <class... Ts> static std::unique_ptr<Sequence> Make(Ts&&... actions)
    {
        std::vector<std::unique_ptr<FiniteTimeAction>> vec;
        vec.reserve(sizeof...(Ts));
        (vec.push_back(std::unique_ptr<FiniteTimeAction>(std::forward<Ts>(actions))), ...);
        return Create(std::move(vec));
    }

    void StartWithTarget(Node* pTarget) override;
    void Stop() override;
    double Advance(double dDelta) override;
    // Progress driven (under an easing): moves forward to t times the duration; it never runs backwards.
    void Update(float fProgress) override;
    std::size_t GetActionCount() const { return m_vecActions.size(); }

private:
    std::vector<std::unique_ptr<FiniteTimeAction>> m_vecActions;
    std::size_t m_nCurrent = 0;
};

// All at once; finishes when the longest has finished.
class Spawn : public FiniteTimeAction
{
public:
    explicit Spawn(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions);
    static std::unique_ptr<Spawn> Create(std::vector<std::unique_ptr<FiniteTimeAction>> vecActions);
    template <class... Ts> static std::unique_ptr<Spawn> Make(Ts&&... actions)
    {
        std::vector<std::unique_ptr<FiniteTimeAction>> vec;
        vec.reserve(sizeof...(Ts));
        (vec.push_back(std::unique_ptr<FiniteTimeAction>(std::forward<Ts>(actions))), ...);
        return Create(std::move(vec));
    }

    void StartWithTarget(Node* pTarget) override;
    void Stop() override;
    double Advance(double dDelta) override;
    // Progress driven (under an easing): moves forward to t times the duration.
    void Update(float fProgress) override;

private:
    std::vector<std::unique_ptr<FiniteTimeAction>> m_vecActions;
};

// Restarts its action each time it finishes, carrying the time left over into the next round. Never done.
class RepeatForever : public Action
{
public:
    explicit RepeatForever(std::unique_ptr<FiniteTimeAction> pInner);
    // Null for a null action.
    static std::unique_ptr<RepeatForever> Create(std::unique_ptr<FiniteTimeAction> pInner);

    void StartWithTarget(Node* pTarget) override;
    void Stop() override;
    void Step(float fDelta) override;
    bool IsDone() const override { return m_bStopped; }
    FiniteTimeAction* GetInnerAction() const { return m_pInner.get(); }

private:
    std::unique_ptr<FiniteTimeAction> m_pInner;
};
