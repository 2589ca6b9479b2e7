#pragma once
// Actions that change one property of their node over a duration. The start value is read when the action starts.

#include "engine/action/Action.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>

class MoveTo : public FiniteTimeAction
{
public:
    MoveTo(float fDuration, Vec2 v2Target);
    static std::unique_ptr<MoveTo> Create(float fDuration, Vec2 v2Target);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    Vec2 m_v2Start;
    Vec2 m_v2End;
};

// Moves by a distance; other motion of the node meanwhile (a drag, a parallel move) adds to it.
class MoveBy : public FiniteTimeAction
{
public:
    MoveBy(float fDuration, Vec2 v2Delta);
    static std::unique_ptr<MoveBy> Create(float fDuration, Vec2 v2Delta);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    Vec2 m_v2Delta;
    Vec2 m_v2Applied;
};

// Moves to a position in nJumps parabolic hops of fHeight above the straight line from start to end.
class JumpTo : public FiniteTimeAction
{
public:
    JumpTo(float fDuration, Vec2 v2Target, float fHeight, int nJumps);
    static std::unique_ptr<JumpTo> Create(float fDuration, Vec2 v2Target, float fHeight, int nJumps);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    Vec2 m_v2Target;
    Vec2 m_v2Start;
    Vec2 m_v2Delta;
    float m_fHeight;
    int m_nJumps;
};

// Turns to an angle the short way round (the start angle is taken modulo 360).
class RotateTo : public FiniteTimeAction
{
public:
    RotateTo(float fDuration, float fDegrees);
    static std::unique_ptr<RotateTo> Create(float fDuration, float fDegrees);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    float m_fTarget;
    float m_fStart = 0.0f;
    float m_fDiff = 0.0f;
};

class RotateBy : public FiniteTimeAction
{
public:
    RotateBy(float fDuration, float fDegrees);
    static std::unique_ptr<RotateBy> Create(float fDuration, float fDegrees);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    float m_fDelta;
    float m_fStart = 0.0f;
};

class ScaleTo : public FiniteTimeAction
{
public:
    ScaleTo(float fDuration, float fScaleX, float fScaleY);
    static std::unique_ptr<ScaleTo> Create(float fDuration, float fScale);
    static std::unique_ptr<ScaleTo> Create(float fDuration, float fScaleX, float fScaleY);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    float m_fEndX, m_fEndY;
    float m_fStartX = 1.0f, m_fStartY = 1.0f;
};

class FadeTo : public FiniteTimeAction
{
public:
    FadeTo(float fDuration, uint8_t nOpacity);
    static std::unique_ptr<FadeTo> Create(float fDuration, uint8_t nOpacity);
    void StartWithTarget(Node* pTarget) override;
    void Update(float fProgress) override;

private:
    uint8_t m_nEnd;
    uint8_t m_nStart = 255;
};

// Fades to full opacity.
class FadeIn : public FadeTo
{
public:
    explicit FadeIn(float fDuration) : FadeTo(fDuration, 255) {}
    static std::unique_ptr<FadeIn> Create(float fDuration) { return std::make_unique<FadeIn>(fDuration); }
};

// Fades to transparent.
class FadeOut : public FadeTo
{
public:
    explicit FadeOut(float fDuration) : FadeTo(fDuration, 0) {}
    static std::unique_ptr<FadeOut> Create(float fDuration) { return std::make_unique<FadeOut>(fDuration); }
};

class DelayTime : public FiniteTimeAction
{
public:
    explicit DelayTime(float fDuration) : FiniteTimeAction(fDuration) {}
    static std::unique_ptr<DelayTime> Create(float fDuration) { return std::make_unique<DelayTime>(fDuration); }
};
