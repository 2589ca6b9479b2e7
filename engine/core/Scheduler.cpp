/*
 * Steps two lists in each Update: per-frame node updates first, then keyed timers, which stand
 * still while their node is not running. Unscheduling only marks an entry as removed; Compact
 * erases marked entries at once when no pass is under way, otherwise at the end of the pass. That
 * lets callbacks schedule and unschedule while Update walks the lists by index. Nodes are held as
 * raw pointers, so a node has to be unscheduled before it is destroyed.
 */
#include "engine/core/Scheduler.h"

#include "engine/action/Action.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <limits>

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() = default;

void Scheduler::ScheduleUpdate(Node* pNode)
{
    if (pNode == nullptr) return;
    // A marked entry does not count as a duplicate, so a node unscheduled and scheduled again
    // within one pass gets a new entry at the end.
    for (UpdateEntry& entry : m_vecUpdates)
        if (entry.pNode == pNode && !entry.bRemoved) return;
    m_vecUpdates.push_back({pNode, false});
}

void Scheduler::UnscheduleUpdate(Node* pNode)
{
    for (UpdateEntry& entry : m_vecUpdates)
        if (entry.pNode == pNode && !entry.bRemoved)
        {
            entry.bRemoved = true;
            m_bDirty = true;
        }
    if (!m_bUpdating) Compact();
}

bool Scheduler::IsUpdateScheduled(const Node* pNode) const
{
    return std::any_of(m_vecUpdates.begin(), m_vecUpdates.end(),
                       [pNode](const UpdateEntry& e) { return e.pNode == pNode && !e.bRemoved; });
}

void Scheduler::Schedule(std::function<void(float)> fn, const void* pOwner, Node* pNode, float fInterval, int nRepeat,
                         float fDelay, const std::string& strKey)
{
    // An empty function returns before Unschedule, so an existing timer with the same key keeps
    // running.
    if (!fn) return;
    Unschedule(pOwner, strKey);
    Timer timer;
    timer.fn = std::move(fn);
    timer.pOwner = pOwner;
    timer.pNode = pNode;
    timer.strKey = strKey;
    timer.dInterval = std::max(0.0f, fInterval);
    timer.dDelay = fDelay < 0.0f ? timer.dInterval : fDelay;
    timer.nRepeat = nRepeat;
    timer.nSerial = m_nNextSerial++;
    m_vecTimers.push_back(std::move(timer));
}

void Scheduler::Unschedule(const void* pOwner, const std::string& strKey)
{
    for (Timer& timer : m_vecTimers)
        if (!timer.bRemoved && timer.pOwner == pOwner && timer.strKey == strKey)
        {
            timer.bRemoved = true;
            m_bDirty = true;
        }
    if (!m_bUpdating) Compact();
}

bool Scheduler::IsScheduled(const void* pOwner, const std::string& strKey) const
{
    return std::any_of(m_vecTimers.begin(), m_vecTimers.end(),
                       [&](const Timer& t) { return !t.bRemoved && t.pOwner == pOwner && t.strKey == strKey; });
}

// Matches the timer's node as well as its owner, so a timer kept under another owner but tied to
// this node goes too; Update would otherwise ask a destroyed node whether it is running.
void Scheduler::UnscheduleAllFor(const void* pOwner)
{
    for (Timer& timer : m_vecTimers)
        if (!timer.bRemoved && (timer.pOwner == pOwner || timer.pNode == pOwner))
        {
            timer.bRemoved = true;
            m_bDirty = true;
        }
    for (UpdateEntry& entry : m_vecUpdates)
        if (!entry.bRemoved && entry.pNode == pOwner)
        {
            entry.bRemoved = true;
            m_bDirty = true;
        }
    if (!m_bUpdating) Compact();
}

void Scheduler::UnscheduleAll()
{
    for (Timer& timer : m_vecTimers)
        timer.bRemoved = true;
    for (UpdateEntry& entry : m_vecUpdates)
        entry.bRemoved = true;
    m_bDirty = true;
    if (!m_bUpdating) Compact();
}

void Scheduler::Compact()
{
    if (!m_bDirty) return;
    std::erase_if(m_vecUpdates, [](const UpdateEntry& e) { return e.bRemoved; });
    std::erase_if(m_vecTimers, [](const Timer& t) { return t.bRemoved; });
    m_bDirty = false;
}

// Gives 0 when a running node wants every frame and infinity when nothing is waiting. Example: a
// repeating timer with interval 1.0 and 0.25 elapsed gives 0.75. Timers of nodes that are not
// running are left out, since their time does not advance.
double Scheduler::GetSecondsToNextCall() const
{
    for (const UpdateEntry& entry : m_vecUpdates)
        if (!entry.bRemoved && entry.pNode->IsRunning()) return 0.0;
    double dNearest = std::numeric_limits<double>::infinity();
    for (const Timer& timer : m_vecTimers)
    {
        if (timer.bRemoved || (timer.pNode != nullptr && !timer.pNode->IsRunning())) continue;
        const double dWait = timer.bFirst ? timer.dDelay : timer.dInterval;
        dNearest = std::min(dNearest, std::max(0.0, dWait - timer.dElapsed));
    }
    return dNearest;
}

void Scheduler::Update(float fDelta)
{
    if (m_bUpdating) return; // a Tick from inside a callback would step everything twice
    m_bUpdating = true;
    const double dDelta = std::max(0.0f, fDelta);

    // Entries are addressed by index: callbacks may append (those start next frame) but never erase.
    const std::size_t nUpdates = m_vecUpdates.size();
    for (std::size_t i = 0; i < nUpdates; ++i)
    {
        if (m_vecUpdates[i].bRemoved) continue;
        Node* pNode = m_vecUpdates[i].pNode;
        if (pNode->IsRunning()) pNode->Update(fDelta);
    }

    const std::size_t nTimers = m_vecTimers.size();
    for (std::size_t i = 0; i < nTimers; ++i)
    {
        if (m_vecTimers[i].bRemoved) continue;
        if (m_vecTimers[i].pNode != nullptr && !m_vecTimers[i].pNode->IsRunning()) continue;
        m_vecTimers[i].dElapsed += dDelta;
        const double dWait = m_vecTimers[i].bFirst ? m_vecTimers[i].dDelay : m_vecTimers[i].dInterval;
        // The tolerance absorbs rounding in the summed frame times, which could otherwise put a
        // call off by a frame. Example: with interval 0.5 and frames of 0.3, the first frame
        // waits, and the second reaches 0.6, calls and carries 0.1 over.
        if (m_vecTimers[i].dElapsed < dWait - kActionTimeEpsilon) continue;
        const float fElapsed = static_cast<float>(m_vecTimers[i].dElapsed);
        // Keep the surplus so a repeating timer does not drift; at most one call per frame.
        // A timer that runs every frame has no surplus to keep: its next call reports the next frame's time only.
        m_vecTimers[i].dElapsed = dWait > 0.0 ? std::max(0.0, m_vecTimers[i].dElapsed - dWait) : 0.0;
        m_vecTimers[i].bFirst = false;
        // Read before the count goes down: a repeat count of 2 gives calls at 2, 1 and 0, three in
        // all, while -1 is never counted down.
        const bool bLast = m_vecTimers[i].nRepeat == 0;
        if (m_vecTimers[i].nRepeat > 0) --m_vecTimers[i].nRepeat;
        if (bLast)
        {
            // Marked before the call, so the function can schedule the same key again and the new
            // timer is not the one erased.
            m_vecTimers[i].bRemoved = true;
            m_bDirty = true;
        }
        // The function may unschedule itself (or anything) or schedule more: copy it out of the vector first,
        // since a push_back may move the storage while it runs.
        std::function<void(float)> fn = m_vecTimers[i].fn;
        fn(fElapsed);
    }

    m_bUpdating = false;
    Compact();
}
