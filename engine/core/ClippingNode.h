#pragma once
// Draws its children only where its stencil node draws (or, inverted, only where it does not). Stencil pixels
// whose alpha is at or below the alpha threshold do not count (threshold 1: every drawn pixel counts).
// The stencil is owned by the clipping node but is not one of its children: it is drawn in the clipping node's
// space and never receives touches.

#include "engine/core/Node.h"

#include <memory>

class ClippingNode : public Node
{
public:
    ClippingNode();
    ~ClippingNode() override;

    static std::unique_ptr<ClippingNode> Create(std::unique_ptr<Node> pStencil = nullptr);

    void SetStencil(std::unique_ptr<Node> pStencil);
    Node* GetStencil() const { return m_pStencil.get(); }

    void SetInverted(bool bInverted)
    {
        if (bInverted != m_bInverted) MarkRedraw();
        m_bInverted = bInverted;
    }
    bool IsInverted() const { return m_bInverted; }
    void SetAlphaThreshold(float fThreshold)
    {
        if (fThreshold != m_fAlphaThreshold) MarkRedraw();
        m_fAlphaThreshold = fThreshold;
    }
    float GetAlphaThreshold() const { return m_fAlphaThreshold; }

    void OnEnter() override;
    void OnExit() override;
    void OnEnterTransitionDidFinish() override;
    void Cleanup() override;
    void Visit(RenderQueue& queue, const AffineTransform& parentWorld) override;

private:
    std::unique_ptr<Node> m_pStencil;
    bool m_bInverted = false;
    float m_fAlphaThreshold = 1.0f;
};
