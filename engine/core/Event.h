#pragma once
// Input records handed to listeners: touches (one finger each, world units) and the event being dispatched.

#include "engine/core/Math.h"

class Node;

enum eTouchPhase
{
    eTouchPhaseBegan = 0,
    eTouchPhaseMoved = 1,
    eTouchPhaseEnded = 2,
    eTouchPhaseCancelled = 3,
};

// The back key (Android back, Escape, Backspace on the desktop).
constexpr int kKeyBack = 6;

class Touch
{
public:
    Touch() = default;
    Touch(int nId, Vec2 v2Location)
        : m_nId(nId), m_v2Start(v2Location), m_v2Previous(v2Location), m_v2Location(v2Location)
    {
    }

    int GetId() const { return m_nId; }
    // World units (design units, origin bottom-left).
    Vec2 GetLocation() const { return m_v2Location; }
    Vec2 GetPreviousLocation() const { return m_v2Previous; }
    Vec2 GetStartLocation() const { return m_v2Start; }
    Vec2 GetDelta() const { return m_v2Location - m_v2Previous; }

    void MoveTo(Vec2 v2Location)
    {
        m_v2Previous = m_v2Location;
        m_v2Location = v2Location;
    }

private:
    int m_nId = 0;
    Vec2 m_v2Start;
    Vec2 m_v2Previous;
    Vec2 m_v2Location;
};

class Event
{
public:
    enum eType
    {
        eTypeTouch,
        eTypeKeyboard,
    };

    explicit Event(eType eKind) : m_eType(eKind) {}

    eType GetType() const { return m_eType; }
    // The node whose listener is being called.
    Node* GetCurrentTarget() const { return m_pCurrentTarget; }
    void SetCurrentTarget(Node* pNode) { m_pCurrentTarget = pNode; }
    // Keyboard events: no later listener receives this one.
    void StopPropagation() { m_bStopped = true; }
    bool IsStopped() const { return m_bStopped; }

private:
    eType m_eType;
    Node* m_pCurrentTarget = nullptr;
    bool m_bStopped = false;
};
