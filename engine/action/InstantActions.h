#pragma once
// Actions of duration 0: they act once, on their first step (inside a sequence: the step that reaches them).

#include "engine/action/Action.h"

#include <functional>
#include <memory>

class InstantAction : public FiniteTimeAction
{
public:
    InstantAction() : FiniteTimeAction(0.0f) {}
    void StartWithTarget(Node* pTarget) override;
    double Advance(double dDelta) override;
    void Update(float fProgress) override;

protected:
    virtual void Execute() = 0;

private:
    bool m_bExecuted = false;
};

class CallFunc : public InstantAction
{
public:
    explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
    static std::unique_ptr<CallFunc> Create(std::function<void()> fn);

protected:
    void Execute() override;

private:
    std::function<void()> m_fn;
};

class Hide : public InstantAction
{
public:
    static std::unique_ptr<Hide> Create() { return std::make_unique<Hide>(); }

protected:
    void Execute() override;
};

class Show : public InstantAction
{
public:
    static std::unique_ptr<Show> Create() { return std::make_unique<Show>(); }

protected:
    void Execute() override;
};

// Removes the node from its parent (it is freed at the end of the frame).
class RemoveSelf : public InstantAction
{
public:
    static std::unique_ptr<RemoveSelf> Create() { return std::make_unique<RemoveSelf>(); }

protected:
    void Execute() override;
};
