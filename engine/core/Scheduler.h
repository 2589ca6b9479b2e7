#pragma once
// Per-frame updates and timed callbacks, all on the main thread. A callback may schedule or unschedule anything,
// including itself; what is scheduled during a pass starts with the next frame.
// A schedule tied to a node runs only while that node is in the running scene and dies with the node; a schedule
// with a null owner always runs until unscheduled.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Node;

class Scheduler
{
public:
    Scheduler();
    ~Scheduler();

    // Node::Update(dt) every frame.
    void ScheduleUpdate(Node* pNode);
    void UnscheduleUpdate(Node* pNode);
    bool IsUpdateScheduled(const Node* pNode) const;

    // fn(elapsed) every fInterval seconds (0: every frame); nRepeat further calls after the first (-1: forever),
    // the first after fDelay seconds (the interval when fDelay is negative). Keys are per owner; the same key
    // replaces the earlier schedule.
    void Schedule(std::function<void(float)> fn, const void* pOwner, Node* pNode, float fInterval, int nRepeat,
                  float fDelay, const std::string& strKey);
    void Unschedule(const void* pOwner, const std::string& strKey);
    bool IsScheduled(const void* pOwner, const std::string& strKey) const;
    // Every update and timer of the owner (a node: also its update).
    void UnscheduleAllFor(const void* pOwner);
    void UnscheduleAll();

    // One frame of dt seconds: updates in the order they were scheduled, then timers likewise.
    void Update(float fDelta);
    // Game time until the next call: 0 with an update of a running node, else the nearest timer's wait (a node's
    // timer only while the node runs); infinity when nothing would be called. Frames before then call nothing.
    double GetSecondsToNextCall() const;

private:
    struct Timer
    {
        std::function<void(float)> fn;
        const void* pOwner = nullptr;
        Node* pNode = nullptr; // runs only while this node is running (null: always)
        std::string strKey;
        double dInterval = 0.0;
        double dDelay = 0.0;
        double dElapsed = 0.0;
        int nRepeat = -1;   // remaining calls after the next one (-1: forever)
        bool bFirst = true; // the next call waits for dDelay instead of dInterval
        bool bRemoved = false;
        uint64_t nSerial = 0;
    };
    struct UpdateEntry
    {
        Node* pNode = nullptr;
        bool bRemoved = false;
    };

    void Compact();

    std::vector<UpdateEntry> m_vecUpdates;
    std::vector<Timer> m_vecTimers;
    bool m_bUpdating = false;
    bool m_bDirty = false;
    uint64_t m_nNextSerial = 1;
};
