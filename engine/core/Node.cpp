/*
 * Keeps the scene tree: local transforms, inherited look, drawing order and the passing of child
 * ownership in and out. Transform setters and reordering only set dirty flags; the matrix or the
 * sorted list is brought up to date on first use, by Visit or by a query. Children are held twice,
 * in an owning list and in a sorted raw list, and the two have to change together. Removal runs
 * OnExit, unlinks the child, cleans up its subtree and then hands it to the director.
 */
#include "engine/core/Node.h"

#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace
{
// Children arriving later sort after earlier ones with the same local order.
uint64_t g_nNextOrderOfArrival = 1;

// All four corners are needed, since a turn can bring any of them to an edge; min and max keep the
// size non-negative under a mirroring scale. Example: (0, 0, 100, 50) turned 90 degrees clockwise
// about the origin has corners (0, 0), (0, -100), (50, 0) and (50, -100), giving the box (0, -100,
// 50, 100).
Rect BoundsOfTransformedRect(const AffineTransform& t, const Rect& rect)
{
    const Vec2 p0 = t.Apply(Vec2(rect.GetMinX(), rect.GetMinY()));
    const Vec2 p1 = t.Apply(Vec2(rect.GetMaxX(), rect.GetMinY()));
    const Vec2 p2 = t.Apply(Vec2(rect.GetMinX(), rect.GetMaxY()));
    const Vec2 p3 = t.Apply(Vec2(rect.GetMaxX(), rect.GetMaxY()));
    const float fMinX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float fMaxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float fMinY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float fMaxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(fMinX, fMinY, fMaxX - fMinX, fMaxY - fMinY);
}
} // namespace

Node::Node() : m_nOrderOfArrival(g_nNextOrderOfArrival++) {}

Node::~Node()
{
    // Children first, while this node is still whole.
    m_vecChildren.clear();
    m_vecOwnedChildren.clear();
    if (!Director::IsAlive()) return;
    Director& director = Director::GetInstance();
    // The scheduler holds raw node pointers and calls through them, so entries left behind would
    // dangle. After Cleanup the flags are clear and these calls are skipped, unless something was
    // registered since.
    if (m_bHasSchedules) director.GetScheduler().UnscheduleAllFor(this);
    if (m_bHasActions) director.GetActionManager().RemoveAllActionsFromTarget(this);
    if (m_bHasListeners) director.GetEventDispatcher().RemoveListenersForNode(this);
}

std::unique_ptr<Node> Node::Create()
{
    return std::make_unique<Node>();
}

// --- Transform ---------------------------------------------------------------------------------------------------

void Node::SetAnchorPoint(Vec2 v2Anchor)
{
    if (v2Anchor == m_v2Anchor) return;
    m_v2Anchor = v2Anchor;
    MarkTransformDirty();
}

// The cached translation contains the anchor in node units, so a new size alone makes it stale:
// with an anchor of 0.5, going from width 100 to 200 moves the anchor from 50 to 100.
void Node::SetContentSize(Size szContent)
{
    if (szContent == m_szContent) return;
    m_szContent = szContent;
    MarkTransformDirty();
}

void Node::SetIgnoreAnchorPointForPosition(bool bIgnore)
{
    if (bIgnore == m_bIgnoreAnchorForPosition) return;
    m_bIgnoreAnchorForPosition = bIgnore;
    MarkTransformDirty();
}

// Inline: the per-frame visit calls it for every node that moved.
inline const AffineTransform& Node::RebuildTransformToParent() const
{
    // p' = T(position) * R(clockwise) * S * T(-anchor) * p; with the anchor ignored for position the translation
    // also gains the anchor, so the position names where the node's origin lies.
    const Vec2 v2Anchor = GetAnchorPointInPoints();
    Vec2 v2Translate = m_v2Position;
    if (m_bIgnoreAnchorForPosition) v2Translate += v2Anchor;

    AffineTransform t;
    t.a = m_fRotationCos * m_fScaleX;
    // With y up, minus sine here and plus sine in c make positive angles clockwise: at 90 degrees
    // the direction (1, 0) becomes (0, -1).
    t.b = -m_fRotationSin * m_fScaleX;
    t.c = m_fRotationSin * m_fScaleY;
    t.d = m_fRotationCos * m_fScaleY;
    // Solved so that the anchor lands on v2Translate. Example: position (200, 100), size 100 x 50,
    // anchor (0.5, 0.5), scale 2, no rotation: the anchor is (50, 25), so tx = 200 - 2 * 50 = 100
    // and ty = 100 - 2 * 25 = 50.
    t.tx = v2Translate.x - (t.a * v2Anchor.x + t.c * v2Anchor.y);
    t.ty = v2Translate.y - (t.b * v2Anchor.x + t.d * v2Anchor.y);
    m_transformToParent = t;
    m_bTransformDirty = false;
    return m_transformToParent;
}

AffineTransform Node::GetNodeToParentTransform() const
{
    if (m_bTransformDirty) RebuildTransformToParent();
    return m_transformToParent;
}

// Puts each ancestor's transform in front of the product, so a point passes through the nearest
// parent first and the root last. The walk is repeated on each call; Visit avoids it by handing
// the parent's world transform down.
AffineTransform Node::GetNodeToWorldTransform() const
{
    AffineTransform t = GetNodeToParentTransform();
    for (const Node* p = m_pParent; p != nullptr; p = p->m_pParent)
        t = p->GetNodeToParentTransform().Concat(t);
    return t;
}

Vec2 Node::ConvertToWorldSpace(Vec2 v2Node) const
{
    return GetNodeToWorldTransform().Apply(v2Node);
}

Vec2 Node::ConvertToNodeSpace(Vec2 v2World) const
{
    return GetWorldToNodeTransform().Apply(v2World);
}

Rect Node::GetBoundingBox() const
{
    return BoundsOfTransformedRect(GetNodeToParentTransform(), Rect(0.0f, 0.0f, m_szContent.width, m_szContent.height));
}

// --- Look --------------------------------------------------------------------------------------------------------

uint8_t Node::GetDisplayedOpacity() const
{
    // Opaque ancestors multiply by exactly 1, so the common case needs no arithmetic (and rounds to the same).
    const Node* pFirst = m_pParent;
    while (pFirst != nullptr && pFirst->m_nOpacity == 255)
        pFirst = pFirst->m_pParent;
    if (pFirst == nullptr) return m_nOpacity;
    // Stays in floats and rounds once at the end, so rounding errors do not build up level by
    // level. Example: 200 under a parent of 128 gives 200 * 128 / 255 = 100.4, so 100.
    float f = m_nOpacity / 255.0f;
    for (const Node* p = m_pParent; p != nullptr; p = p->m_pParent)
        f *= p->m_nOpacity / 255.0f;
    return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

Color3B Node::GetDisplayedColor() const
{
    // White ancestors multiply by exactly 1: nothing to compute.
    const Node* pFirst = m_pParent;
    while (pFirst != nullptr && pFirst->m_c3Color == Color3B{})
        pFirst = pFirst->m_pParent;
    if (pFirst == nullptr) return m_c3Color;
    float r = m_c3Color.r / 255.0f, g = m_c3Color.g / 255.0f, b = m_c3Color.b / 255.0f;
    for (const Node* p = m_pParent; p != nullptr; p = p->m_pParent)
    {
        r *= p->m_c3Color.r / 255.0f;
        g *= p->m_c3Color.g / 255.0f;
        b *= p->m_c3Color.b / 255.0f;
    }
    auto ToByte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return Color3B{ToByte(r), ToByte(g), ToByte(b)};
}

// Setting the current order again returns early and keeps the node's place among its equals. A
// real change only flags the parent's list, so several changes before its next use cost one sort.
void Node::SetLocalZOrder(int nLocalZ)
{
    if (nLocalZ == m_nLocalZ) return;
    m_nLocalZ = nLocalZ;
    m_nOrderOfArrival = g_nNextOrderOfArrival++;
    if (m_pParent != nullptr) m_pParent->m_bChildrenDirty = true;
    MarkRedraw();
}

// --- Tree --------------------------------------------------------------------------------------------------------

bool Node::AttachChild(std::unique_ptr<Node> pChild, int nLocalZ, int nTag, const std::string* pName)
{
    if (!pChild) return false;
    Node* pRaw = pChild.get();
    if (pRaw == this || pRaw->IsAncestorOf(this))
    {
        // Only possible with a detached ancestor; keeping it would make a cycle. It goes away with the frame.
        LOG_ERROR("Node", "AddChild: '%s' cannot become a child of its own descendant '%s'", pRaw->m_strName.c_str(),
                  m_strName.c_str());
        // pRaw is this node or owns it further up, so letting pChild go out of scope here would
        // destroy the object whose method is running. The director takes it over instead; without
        // one, release() gives up ownership without destroying anything.
        if (Director::IsAlive())
            Director::GetInstance().BuryNode(std::move(pChild));
        else
            (void)pChild.release();
        return false;
    }
    pRaw->m_nLocalZ = nLocalZ;
    pRaw->m_nOrderOfArrival = g_nNextOrderOfArrival++;
    if (nTag != kNodeTagInvalid) pRaw->m_nTag = nTag;
    if (pName != nullptr) pRaw->m_strName = *pName;
    // The parent pointer and both lists are complete before OnEnter runs below, so an override can
    // already reach its parent, siblings and scene.
    pRaw->m_pParent = this;
    m_vecOwnedChildren.push_back(std::move(pChild));
    m_vecChildren.push_back(pRaw);
    m_bChildrenDirty = true;
    MarkRedraw();
    if (m_bRunning)
    {
        pRaw->OnEnter();
        // During a fade the scene's own call reaches it when the fade ends.
        if (!Director::GetInstance().IsInTransition()) pRaw->OnEnterTransitionDidFinish();
    }
    return true;
}

// OnExit runs while the child is still linked, so an override can still reach its parent and
// scene; only then does the child leave both lists. Nothing is cleaned up here, which lets
// RemoveChild and DetachFromParent share this step.
std::unique_ptr<Node> Node::UnlinkChild(Node* pChild)
{
    if (pChild == nullptr || pChild->m_pParent != this) return nullptr;
    auto it = std::find_if(m_vecOwnedChildren.begin(), m_vecOwnedChildren.end(),
                           [pChild](const std::unique_ptr<Node>& p) { return p.get() == pChild; });
    if (it == m_vecOwnedChildren.end()) return nullptr; // the stencil of a clipping node: owned elsewhere
    if (pChild->m_bRunning) pChild->OnExit();
    // OnExit overrides may have changed the child list; look the child up again.
    it = std::find_if(m_vecOwnedChildren.begin(), m_vecOwnedChildren.end(),
                      [pChild](const std::unique_ptr<Node>& p) { return p.get() == pChild; });
    if (it == m_vecOwnedChildren.end()) return nullptr;
    std::unique_ptr<Node> pOwned = std::move(*it);
    m_vecOwnedChildren.erase(it);
    auto itRaw = std::find(m_vecChildren.begin(), m_vecChildren.end(), pChild);
    if (itRaw != m_vecChildren.end()) m_vecChildren.erase(itRaw);
    pOwned->m_pParent = nullptr;
    MarkRedraw();
    return pOwned;
}

void Node::RemoveFromParent()
{
    if (m_pParent != nullptr) m_pParent->RemoveChild(this);
}

// A null pointer, a node that is not a child here and a child already taken out by an OnExit
// override all come back from UnlinkChild as null, so the lookups by name and tag can pass a
// failed search straight in.
void Node::RemoveChild(Node* pChild)
{
    std::unique_ptr<Node> pOwned = UnlinkChild(pChild);
    if (!pOwned) return;
    // Gone for good: nothing of the subtree may run again, even before it is freed.
    pOwned->Cleanup();
    if (Director::IsAlive()) Director::GetInstance().BuryNode(std::move(pOwned));
}

void Node::Cleanup()
{
    if (Director::IsAlive())
    {
        Director& director = Director::GetInstance();
        if (m_bHasSchedules) director.GetScheduler().UnscheduleAllFor(this);
        if (m_bHasActions) director.GetActionManager().RemoveAllActionsFromTarget(this);
        if (m_bHasListeners) director.GetEventDispatcher().RemoveListenersForNode(this);
    }
    // With the flags clear, the destructor skips the managers, and later Unschedule and Stop calls
    // do nothing until something is registered again.
    m_bHasSchedules = m_bHasActions = m_bHasListeners = false;
    for (Node* pChild : GetChildren())
        pChild->Cleanup();
}

void Node::RemoveChildByName(const std::string& strName)
{
    RemoveChild(GetChildByName(strName));
}

void Node::RemoveChildByTag(int nTag)
{
    RemoveChild(GetChildByTag(nTag));
}

void Node::RemoveAllChildren()
{
    // Copy: OnExit overrides may touch the list.
    const std::vector<Node*> vecChildren = GetChildren();
    for (Node* pChild : vecChildren)
        RemoveChild(pChild);
}

// Cleanup is left out here, so timers stay registered and the scheduler passes over them while the
// node is not running. The caller has to keep the returned pointer, since dropping it destroys the
// node.
std::unique_ptr<Node> Node::DetachFromParent()
{
    if (m_pParent == nullptr) return nullptr;
    return m_pParent->UnlinkChild(this);
}

void Node::SortChildren() const
{
    if (!m_bChildrenDirty) return;
    // std::sort is not stable, but arrival numbers are unique, so the result is fully determined.
    // Example: order 0 with arrival 5, order -1 with arrival 9 and order 0 with arrival 7 sort to
    // arrivals 9, 5, 7.
    std::sort(m_vecChildren.begin(), m_vecChildren.end(),
              [](const Node* a, const Node* b)
              {
                  if (a->m_nLocalZ != b->m_nLocalZ) return a->m_nLocalZ < b->m_nLocalZ;
                  return a->m_nOrderOfArrival < b->m_nOrderOfArrival;
              });
    m_bChildrenDirty = false;
}

// Hands out the live list. A loop whose body may add, remove or reorder children has to work on a
// copy, as OnEnter and OnExit do, or its iterators may become invalid.
const std::vector<Node*>& Node::GetChildren() const
{
    SortChildren();
    return m_vecChildren;
}

Node* Node::GetChildByName(const std::string& strName) const
{
    for (Node* pChild : GetChildren())
        if (pChild->m_strName == strName) return pChild;
    return nullptr;
}

Node* Node::GetChildByTag(int nTag) const
{
    for (Node* pChild : GetChildren())
        if (pChild->m_nTag == nTag) return pChild;
    return nullptr;
}

// A whole branch is searched before the next sibling, so a deep match in an earlier branch wins
// over a direct child that comes later. The node itself is not tested.
Node* Node::FindChildRecursive(const std::string& strName) const
{
    for (Node* pChild : GetChildren())
    {
        if (pChild->m_strName == strName) return pChild;
        if (Node* pFound = pChild->FindChildRecursive(strName)) return pFound;
    }
    return nullptr;
}

Scene* Node::GetScene() const
{
    const Node* pRoot = this;
    while (pRoot->m_pParent != nullptr)
        pRoot = pRoot->m_pParent;
    return dynamic_cast<Scene*>(const_cast<Node*>(pRoot));
}

bool Node::IsAncestorOf(const Node* pNode) const
{
    for (const Node* p = pNode != nullptr ? pNode->m_pParent : nullptr; p != nullptr; p = p->m_pParent)
        if (p == this) return true;
    return false;
}

// --- Life cycle --------------------------------------------------------------------------------------------------

void Node::OnEnter()
{
    // Set before the children enter, so that a child added by an override during the loop is
    // entered by AttachChild at once; the m_bRunning test below then keeps it from entering twice.
    m_bRunning = true;
    // Copy: an OnEnter override may add or remove children.
    const std::vector<Node*> vecChildren = GetChildren();
    for (Node* pChild : vecChildren)
        if (pChild->m_pParent == this && !pChild->m_bRunning) pChild->OnEnter();
}

// Children leave first, and this node counts as running until they are done. The parent test skips
// children that an override has taken out since the copy was made.
void Node::OnExit()
{
    const std::vector<Node*> vecChildren = GetChildren();
    for (Node* pChild : vecChildren)
        if (pChild->m_pParent == this && pChild->m_bRunning) pChild->OnExit();
    m_bRunning = false;
}

void Node::OnEnterTransitionDidFinish()
{
    const std::vector<Node*> vecChildren = GetChildren();
    for (Node* pChild : vecChildren)
        if (pChild->m_pParent == this) pChild->OnEnterTransitionDidFinish();
}

// --- Time --------------------------------------------------------------------------------------------------------

void Node::Update(float /*fDelta*/) {}

void Node::ScheduleUpdate()
{
    // Has to be set with each registration, because the destructor and Cleanup rely on it to drop
    // entries that point here. Unscheduling does not clear it, so true only means there may be
    // entries.
    m_bHasSchedules = true;
    Director::GetInstance().GetScheduler().ScheduleUpdate(this);
}

void Node::UnscheduleUpdate()
{
    if (m_bHasSchedules) Director::GetInstance().GetScheduler().UnscheduleUpdate(this);
}

void Node::Schedule(std::function<void(float)> fn, float fInterval, const std::string& strKey)
{
    m_bHasSchedules = true;
    // A repeat count of -1 sets no end, and the negative delay makes the first call wait one
    // interval.
    Director::GetInstance().GetScheduler().Schedule(std::move(fn), this, this, fInterval, -1, -1.0f, strKey);
}

void Node::ScheduleOnce(std::function<void(float)> fn, float fDelay, const std::string& strKey)
{
    m_bHasSchedules = true;
    // A repeat count of 0 means a single call. A negative fDelay falls back to the interval of 0,
    // so the call is due at the scheduler's next step while the node runs.
    Director::GetInstance().GetScheduler().Schedule(std::move(fn), this, this, 0.0f, 0, fDelay, strKey);
}

void Node::Unschedule(const std::string& strKey)
{
    if (m_bHasSchedules) Director::GetInstance().GetScheduler().Unschedule(this, strKey);
}

void Node::UnscheduleAll()
{
    if (m_bHasSchedules) Director::GetInstance().GetScheduler().UnscheduleAllFor(this);
}

bool Node::IsScheduled(const std::string& strKey) const
{
    return m_bHasSchedules && Director::GetInstance().GetScheduler().IsScheduled(this, strKey);
}

Action* Node::RunAction(std::unique_ptr<Action> pAction)
{
    if (!pAction) return nullptr;
    m_bHasActions = true;
    return Director::GetInstance().GetActionManager().AddAction(std::move(pAction), this);
}

void Node::StopAllActions()
{
    if (m_bHasActions) Director::GetInstance().GetActionManager().RemoveAllActionsFromTarget(this);
}

void Node::StopAction(Action* pAction)
{
    if (m_bHasActions && pAction != nullptr) Director::GetInstance().GetActionManager().RemoveAction(pAction);
}

void Node::StopActionByTag(int nTag)
{
    if (m_bHasActions) Director::GetInstance().GetActionManager().RemoveActionByTag(nTag, this);
}

Action* Node::GetActionByTag(int nTag) const
{
    return m_bHasActions ? Director::GetInstance().GetActionManager().GetActionByTag(nTag, this) : nullptr;
}

std::size_t Node::GetNumberOfRunningActions() const
{
    return m_bHasActions ? Director::GetInstance().GetActionManager().GetNumberOfRunningActionsInTarget(this) : 0;
}

// --- Drawing -----------------------------------------------------------------------------------------------------

void Node::Draw(RenderQueue& /*queue*/, const AffineTransform& /*world*/) {}

void Node::VisitChildrenAround(RenderQueue& queue, const AffineTransform& world, const std::function<void()>& drawSelf)
{
    // Sorting puts the negative orders first, so one index serves both loops: orders -2, -1, 0, 3
    // give two children before drawSelf and two after. Visit makes the same split around a direct
    // call of Draw.
    const std::vector<Node*>& vecChildren = GetChildren();
    std::size_t i = 0;
    for (; i < vecChildren.size() && vecChildren[i]->m_nLocalZ < 0; ++i)
        vecChildren[i]->Visit(queue, world);
    drawSelf();
    for (; i < vecChildren.size(); ++i)
        vecChildren[i]->Visit(queue, world);
}

void Node::Visit(RenderQueue& queue, const AffineTransform& parentWorld)
{
    // Skips the whole subtree too, whatever the children's own flags say; a dirty transform stays
    // dirty until it is next needed.
    if (!m_bVisible) return;
    const AffineTransform world =
        parentWorld.Concat(m_bTransformDirty ? RebuildTransformToParent() : m_transformToParent);
    // Leaves (most nodes) skip the child bookkeeping.
    std::size_t i = 0;
    if (!m_vecChildren.empty())
    {
        SortChildren();
        for (; i < m_vecChildren.size() && m_vecChildren[i]->m_nLocalZ < 0; ++i)
            m_vecChildren[i]->Visit(queue, world);
    }
    Draw(queue, world);
    for (; i < m_vecChildren.size(); ++i)
        m_vecChildren[i]->Visit(queue, world);
}
