/*
 * Keeps a stencil node in step with its owner by passing on enter, exit, transition and cleanup
 * calls, since the child list does not hold it. Drawing goes to the render queue in a fixed order:
 * open the clip, visit the stencil, begin the content, visit the children, close the clip.
 */
#include "engine/core/ClippingNode.h"

#include "engine/render/RenderQueue.h"

ClippingNode::ClippingNode() = default;

ClippingNode::~ClippingNode()
{
    // The stencil goes before the clipping node's own teardown, like a child.
    if (m_pStencil && m_pStencil->IsRunning()) m_pStencil->OnExit();
    m_pStencil.reset();
}

std::unique_ptr<ClippingNode> ClippingNode::Create(std::unique_ptr<Node> pStencil)
{
    auto pNode = std::make_unique<ClippingNode>();
    pNode->SetStencil(std::move(pStencil));
    return pNode;
}

void ClippingNode::SetStencil(std::unique_ptr<Node> pStencil)
{
    MarkRedraw();
    if (m_pStencil)
    {
        if (m_pStencil->IsRunning()) m_pStencil->OnExit();
        // Cleared before the reset, so the old stencil's destructor sees no parent.
        m_pStencil->m_pParent = nullptr;
        m_pStencil.reset();
    }
    m_pStencil = std::move(pStencil);
    if (m_pStencil)
    {
        // The stencil lives in this node's space, so conversions through it work like a child's.
        m_pStencil->m_pParent = this;
        // On a running node the new stencil has missed OnEnter, so it catches up here; otherwise
        // the overrides below pass the calls on later.
        if (IsRunning())
        {
            m_pStencil->OnEnter();
            m_pStencil->OnEnterTransitionDidFinish();
        }
    }
}

void ClippingNode::OnEnter()
{
    Node::OnEnter();
    // The check prevents a second OnEnter if SetStencil has already entered this stencil.
    if (m_pStencil && !m_pStencil->IsRunning()) m_pStencil->OnEnter();
}

void ClippingNode::OnExit()
{
    if (m_pStencil && m_pStencil->IsRunning()) m_pStencil->OnExit();
    Node::OnExit();
}

void ClippingNode::OnEnterTransitionDidFinish()
{
    Node::OnEnterTransitionDidFinish();
    if (m_pStencil) m_pStencil->OnEnterTransitionDidFinish();
}

void ClippingNode::Cleanup()
{
    Node::Cleanup();
    if (m_pStencil) m_pStencil->Cleanup();
}

void ClippingNode::Visit(RenderQueue& queue, const AffineTransform& parentWorld)
{
    // Returning before BeginClip keeps every BeginClip paired with an EndClip.
    if (!IsVisible()) return;
    const AffineTransform world = parentWorld.Concat(GetNodeToParentTransform());
    queue.BeginClip(m_bInverted, m_fAlphaThreshold, GetGlobalZOrder());
    if (m_pStencil) m_pStencil->Visit(queue, world);
    queue.BeginClipContent();
    VisitChildrenAround(queue, world, [&] { Draw(queue, world); });
    queue.EndClip();
}
