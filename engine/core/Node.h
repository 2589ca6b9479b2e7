#pragma once
// The scene-graph node: a transform, a drawing order and a list of owned children.
//
// Spaces: y up, origin bottom-left. The anchor point (0..1 of the content size) is the point that lies at the
// position in the parent's space, and the point the node turns and scales about. Rotation is in degrees, positive
// clockwise on screen. With "ignore anchor point for position" the position names where the node's origin lies
// instead (layers and scenes work that way), while turning and scaling still happen about the anchor.
//
// Ownership: a parent owns its children. Removing a node takes it out of the tree at once (it is no longer drawn,
// touched, updated or animated) but frees it only at the end of the current frame, so that a callback may remove
// the very node it runs for. Schedules, actions and listeners belong to their node and die with it.

#include "engine/core/Math.h"
#include "engine/core/Redraw.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Action;
class RenderQueue;
class Scene;

constexpr int kNodeTagInvalid = -1;

class Node
{
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> Create();

    // --- Transform -------------------------------------------------------------------------------------------
    // The setters a frame calls most (actions, game loops) are inline.
    void SetPosition(Vec2 v2Position)
    {
        if (v2Position == m_v2Position) return;
        m_v2Position = v2Position;
        MarkTransformDirty();
    }
    void SetPosition(float fX, float fY) { SetPosition(Vec2(fX, fY)); }
    Vec2 GetPosition() const { return m_v2Position; }
    void SetPositionX(float fX) { SetPosition(Vec2(fX, m_v2Position.y)); }
    void SetPositionY(float fY) { SetPosition(Vec2(m_v2Position.x, fY)); }
    float GetPositionX() const { return m_v2Position.x; }
    float GetPositionY() const { return m_v2Position.y; }

    void SetAnchorPoint(Vec2 v2Anchor);
    Vec2 GetAnchorPoint() const { return m_v2Anchor; }
    // The anchor in node units (anchor times content size).
    Vec2 GetAnchorPointInPoints() const
    {
        return Vec2(m_v2Anchor.x * m_szContent.width, m_v2Anchor.y * m_szContent.height);
    }

    virtual void SetContentSize(Size szContent);
    Size GetContentSize() const { return m_szContent; }

    void SetRotation(float fDegrees)
    {
        // The sine and cosine are worked out here, once per change of angle (0 and -0 turn alike), rather than
        // when the transform is rebuilt: a loop turning many nodes then overlaps them, and frames that leave the
        // angle alone pay nothing.
        if (fDegrees != m_fRotation)
        {
            if (fDegrees != 0.0f)
            {
                const float fRad = DegToRad(fDegrees);
                m_fRotationCos = std::cos(fRad);
                m_fRotationSin = std::sin(fRad);
            }
            else
            {
                m_fRotationCos = 1.0f;
                m_fRotationSin = 0.0f;
            }
            MarkTransformDirty();
        }
        m_fRotation = fDegrees;
    }
    float GetRotation() const { return m_fRotation; }

    void SetScale(float fScale) { SetScale(fScale, fScale); }
    void SetScale(float fScaleX, float fScaleY)
    {
        if (fScaleX == m_fScaleX && fScaleY == m_fScaleY) return;
        m_fScaleX = fScaleX;
        m_fScaleY = fScaleY;
        MarkTransformDirty();
    }
    void SetScaleX(float fScaleX) { SetScale(fScaleX, m_fScaleY); }
    void SetScaleY(float fScaleY) { SetScale(m_fScaleX, fScaleY); }
    float GetScale() const { return m_fScaleX; }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }

    void SetIgnoreAnchorPointForPosition(bool bIgnore);
    bool IsIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorForPosition; }

    // Node space -> parent space.
    AffineTransform GetNodeToParentTransform() const;
    // Node space -> world space (through every ancestor).
    AffineTransform GetNodeToWorldTransform() const;
    AffineTransform GetWorldToNodeTransform() const { return GetNodeToWorldTransform().Inverse(); }
    Vec2 ConvertToWorldSpace(Vec2 v2Node) const;
    Vec2 ConvertToNodeSpace(Vec2 v2World) const;
    // The content rectangle (0, 0, w, h) transformed into the parent's space, as an axis-aligned box.
    Rect GetBoundingBox() const;

    // --- Look ------------------------------------------------------------------------------------------------
    void SetVisible(bool bVisible)
    {
        if (bVisible != m_bVisible) MarkRedraw();
        m_bVisible = bVisible;
    }
    bool IsVisible() const { return m_bVisible; }

    virtual void SetOpacity(uint8_t nOpacity)
    {
        if (nOpacity != m_nOpacity) MarkRedraw();
        m_nOpacity = nOpacity;
    }
    uint8_t GetOpacity() const { return m_nOpacity; }
    // This node's opacity multiplied by every ancestor's (each as a fraction of 255).
    uint8_t GetDisplayedOpacity() const;

    virtual void SetColor(Color3B c3Color)
    {
        if (!(c3Color == m_c3Color)) MarkRedraw();
        m_c3Color = c3Color;
    }
    Color3B GetColor() const { return m_c3Color; }
    // This node's colour multiplied channel by channel by every ancestor's.
    Color3B GetDisplayedColor() const;
    // Both of the above in one colour (what a drawable puts on its vertices).
    Color4B GetDisplayedColor4B() const
    {
        // Opaque white ancestors change nothing: the common case is a walk up the tree without arithmetic.
        const Node* pFirst = m_pParent;
        while (pFirst != nullptr && pFirst->m_nOpacity == 255 && pFirst->m_c3Color == Color3B{})
            pFirst = pFirst->m_pParent;
        if (pFirst == nullptr) return Color4B{m_c3Color.r, m_c3Color.g, m_c3Color.b, m_nOpacity};
        const Color3B c3 = GetDisplayedColor();
        return Color4B{c3.r, c3.g, c3.b, GetDisplayedOpacity()};
    }

    // Drawing order among siblings; ties keep the order in which the children arrived. Changing it makes the node
    // the newest among the siblings of its new order.
    void SetLocalZOrder(int nLocalZ);
    int GetLocalZOrder() const { return m_nLocalZ; }
    // Drawing order across the whole frame (see RenderQueue): higher is drawn later, ties keep visit order.
    void SetGlobalZOrder(float fGlobalZ)
    {
        if (fGlobalZ != m_fGlobalZ) MarkRedraw();
        m_fGlobalZ = fGlobalZ;
    }
    float GetGlobalZOrder() const { return m_fGlobalZ; }

    // --- Identity --------------------------------------------------------------------------------------------
    void SetName(std::string strName) { m_strName = std::move(strName); }
    const std::string& GetName() const { return m_strName; }
    void SetTag(int nTag) { m_nTag = nTag; }
    int GetTag() const { return m_nTag; }
    // Free-form value for the game (never touched by the engine).
    void SetUserValue(intptr_t nValue) { m_nUserValue = nValue; }
    intptr_t GetUserValue() const { return m_nUserValue; }

    // --- Tree ------------------------------------------------------------------------------------------------
    // Takes ownership and returns the child (null child: nullptr). The child gets the local order nLocalZ and,
    // unless nTag is kNodeTagInvalid, the tag nTag. A child added to a running node enters at once.
    template <class T> T* AddChild(std::unique_ptr<T> pChild, int nLocalZ = 0, int nTag = kNodeTagInvalid)
    {
        T* pRaw = pChild.get();
        return AttachChild(std::unique_ptr<Node>(std::move(pChild)), nLocalZ, nTag, nullptr) ? pRaw : nullptr;
    }
    template <class T> T* AddChild(std::unique_ptr<T> pChild, int nLocalZ, const std::string& strName)
    {
        T* pRaw = pChild.get();
        return AttachChild(std::unique_ptr<Node>(std::move(pChild)), nLocalZ, kNodeTagInvalid, &strName) ? pRaw
                                                                                                         : nullptr;
    }

    // Leaves the tree at once; freed at the end of the frame. Nothing happens for a node without a parent.
    void RemoveFromParent();
    void RemoveChild(Node* pChild);
    void RemoveChildByName(const std::string& strName);
    void RemoveChildByTag(int nTag);
    void RemoveAllChildren();
    // Takes the node out of the tree alive (to give it another parent). Its schedules, actions and listeners are
    // kept and resume once it is back in the running scene. Null for a node without a parent.
    std::unique_ptr<Node> DetachFromParent();

    Node* GetParent() const { return m_pParent; }
    // In drawing order: local order, ties by arrival.
    const std::vector<Node*>& GetChildren() const;
    std::size_t GetChildrenCount() const { return m_vecOwnedChildren.size(); }
    Node* GetChildByName(const std::string& strName) const;
    Node* GetChildByTag(int nTag) const;
    // Depth-first through this node's descendants in drawing order; the first match.
    Node* FindChildRecursive(const std::string& strName) const;
    // The scene this node belongs to (the root of its tree when that is a Scene), or null.
    Scene* GetScene() const;
    bool IsAncestorOf(const Node* pNode) const;

    // --- Life cycle ------------------------------------------------------------------------------------------
    // Called when the node joins / leaves the running scene (overrides must call the base version).
    virtual void OnEnter();
    virtual void OnExit();
    // Called once a scene transition into this node's scene has finished (after OnEnter).
    virtual void OnEnterTransitionDidFinish();
    // True while the node is part of the running scene.
    bool IsRunning() const { return m_bRunning; }

    // --- Time ------------------------------------------------------------------------------------------------
    // Per-frame call of Update(dt) while running; dt is the frame's time in seconds.
    virtual void Update(float fDelta);
    void ScheduleUpdate();
    void UnscheduleUpdate();
    // fn(elapsed) every fInterval seconds (0: every frame) while the node is running. A key names the schedule;
    // scheduling the same key again replaces it.
    void Schedule(std::function<void(float)> fn, float fInterval, const std::string& strKey);
    // fn(elapsed) once, fDelay seconds from now (counted only while running).
    void ScheduleOnce(std::function<void(float)> fn, float fDelay, const std::string& strKey);
    void Unschedule(const std::string& strKey);
    void UnscheduleAll();
    bool IsScheduled(const std::string& strKey) const;

    // Starts the action on this node. The pointer stays valid while the action runs.
    Action* RunAction(std::unique_ptr<Action> pAction);
    void StopAllActions();
    void StopAction(Action* pAction);
    void StopActionByTag(int nTag);
    Action* GetActionByTag(int nTag) const;
    std::size_t GetNumberOfRunningActions() const;

    // --- Drawing ---------------------------------------------------------------------------------------------
    // Emits this node's own picture (nothing for a plain node). world: node space -> world space.
    virtual void Draw(RenderQueue& queue, const AffineTransform& world);
    // Draws the subtree: children with a negative local order, this node, then the other children.
    virtual void Visit(RenderQueue& queue, const AffineTransform& parentWorld);

    // Bookkeeping for the engine's managers: set once the node has something registered with them, so that
    // destroying a node that never had any costs nothing.
    void MarkHasSchedules() { m_bHasSchedules = true; }
    void MarkHasActions() { m_bHasActions = true; }
    void MarkHasListeners() { m_bHasListeners = true; }
    // Stops every schedule, action and listener of the subtree (done by RemoveChild before the node is freed).
    virtual void Cleanup();

protected:
    // What this node draws changed: the next frame is drawn. Every setter of drawn state goes through here.
    static void MarkRedraw() { Redraw::Mark(); }

    // Visits the children in drawing order around a call of drawSelf (used by Visit and by subclasses that
    // wrap the drawing, such as the clipping node).
    void VisitChildrenAround(RenderQueue& queue, const AffineTransform& world, const std::function<void()>& drawSelf);

private:
    friend class ClippingNode; // owns its stencil outside the child list but as its parent

    bool AttachChild(std::unique_ptr<Node> pChild, int nLocalZ, int nTag, const std::string* pName);
    // Unlinks the child and hands its ownership back (null if it is not a child of this node).
    std::unique_ptr<Node> UnlinkChild(Node* pChild);
    void SortChildren() const;
    // Rebuilds the cached node-to-parent transform.
    const AffineTransform& RebuildTransformToParent() const;
    void MarkTransformDirty()
    {
        m_bTransformDirty = true;
        MarkRedraw();
    }

    // What a frame reads (visit, transform, drawing) comes first, packed into as few cache lines as possible;
    // the rest follows.
    Node* m_pParent = nullptr;
    mutable std::vector<Node*> m_vecChildren; // drawing order

    Vec2 m_v2Position;
    Vec2 m_v2Anchor;
    Size m_szContent;
    // Node to parent, rebuilt on first use after a change of position, anchor, content size, rotation, scale or
    // the anchor rule. Only this node's own values go in, so no change elsewhere in the tree can make it stale;
    // world transforms are never cached.
    mutable AffineTransform m_transformToParent;
    float m_fRotation = 0.0f;
    float m_fRotationSin = 0.0f; // of m_fRotation, kept by SetRotation
    float m_fRotationCos = 1.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fGlobalZ = 0.0f;
    int m_nLocalZ = 0;
    Color3B m_c3Color;
    uint8_t m_nOpacity = 255;
    bool m_bVisible = true;
    mutable bool m_bTransformDirty = true;
    mutable bool m_bChildrenDirty = false;
    bool m_bIgnoreAnchorForPosition = false;

    bool m_bRunning = false;
    bool m_bHasSchedules = false;
    bool m_bHasActions = false;
    bool m_bHasListeners = false;
    int m_nTag = kNodeTagInvalid;
    uint64_t m_nOrderOfArrival = 0;
    intptr_t m_nUserValue = 0;
    std::string m_strName;
    std::vector<std::unique_ptr<Node>> m_vecOwnedChildren;
};
