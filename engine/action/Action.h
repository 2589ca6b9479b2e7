#pragma once
// Timed actions change a node over time. The action manager owns every running action and steps it once a frame
// while its node is in the running scene.
//
// Exact time: a finite action keeps its elapsed time in double precision and finishes on the step that brings it
// within kActionTimeEpsilon of its duration; the time left over past its end is handed on (a sequence starts its
// next action with it), so the durations of a sequence add up exactly and a chain of 0.5 s and 0.7 s finishes on
// the frame that completes 1.2 s. An action of duration 0 completes on its first step.

#include <memory>

class Node;

// Far below one frame: absorbs the rounding of summing float frame steps, nothing a player could see.
constexpr double kActionTimeEpsilon = 1e-4;

constexpr int kActionTagInvalid = -1;

class Action
{
public:
    Action() = default;
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Binds the action to its node and (re)starts it from the node's present state.
    virtual void StartWithTarget(Node* pTarget);
    // Advances the action by dt seconds.
    virtual void Step(float fDelta) = 0;
    // Finished, or stopped.
    virtual bool IsDone() const = 0;
    // Ends the action where it is; it is never stepped again.
    virtual void Stop();
    bool IsStopped() const { return m_bStopped; }

    Node* GetTarget() const { return m_pTarget; }
    void SetTag(int nTag) { m_nTag = nTag; }
    int GetTag() const { return m_nTag; }

protected:
    Node* m_pTarget = nullptr;
    bool m_bStopped = false;
    int m_nTag = kActionTagInvalid;
};

// An action with a known duration, driven either by time (Advance) or by progress (Update).
class FiniteTimeAction : public Action
{
public:
    explicit FiniteTimeAction(float fDuration);

    float GetDuration() const { return m_fDuration; }
    double GetElapsed() const { return m_dElapsed; }

    void StartWithTarget(Node* pTarget) override;
    void Step(float fDelta) override { Advance(fDelta); }
    bool IsDone() const override { return m_bDone || m_bStopped; }

    // Moves the action dt seconds on. Once it finishes, returns the time past its end (slightly negative when it
    // finished within the epsilon); 0 while it still runs.
    virtual double Advance(double dDelta);
    // Shows the action at progress t (0 start, 1 end; eased progress may leave 0..1).
    virtual void Update(float fProgress);

protected:
    float m_fDuration = 0.0f;
    double m_dElapsed = 0.0;
    bool m_bDone = false;
};
