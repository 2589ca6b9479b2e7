#pragma once
// The layout-pass rules of one node (see LayoutLoader::ApplyLayout), and the mix-in through which the nodes a
// layout file builds carry them. Margins are design units; percentages are 0..100 of the parent's content size.
//
// Horizontal: a width rule (m_bStretchWidth, or left and right pinned together) sets the width first; then the
// first of left, right, centre and percent that is set places the node. Vertical likewise (bottom before top).
// Boxes are the content size times the absolute scale around the anchor; rotation is not taken into account.

struct LayoutRules
{
    bool m_bPinLeft = false;
    float m_fMarginLeft = 0.0f;
    bool m_bPinRight = false;
    float m_fMarginRight = 0.0f;
    bool m_bPinTop = false;
    float m_fMarginTop = 0.0f;
    bool m_bPinBottom = false;
    float m_fMarginBottom = 0.0f;
    bool m_bCenterHorizontal = false;
    bool m_bCenterVertical = false;
    bool m_bPercentX = false;
    float m_fPercentX = 0.0f;
    bool m_bPercentY = false;
    float m_fPercentY = 0.0f;
    bool m_bStretchWidth = false;
    float m_fWidthPercent = 100.0f;
    bool m_bStretchHeight = false;
    float m_fHeightPercent = 100.0f;

    bool HasHorizontalRule() const
    {
        return m_bPinLeft || m_bPinRight || m_bCenterHorizontal || m_bPercentX || m_bStretchWidth;
    }
    bool HasVerticalRule() const
    {
        return m_bPinTop || m_bPinBottom || m_bCenterVertical || m_bPercentY || m_bStretchHeight;
    }
    bool IsEmpty() const { return !HasHorizontalRule() && !HasVerticalRule(); }
    bool operator==(const LayoutRules&) const = default;
};

// Secondary base of every node class a layout file builds (the widgets, ImageView). Nodes without it, and nodes
// with empty rules, keep their position in the layout pass.
class LayoutElement
{
public:
    virtual ~LayoutElement() = default;

    void SetLayoutRules(const LayoutRules& rules) { m_layoutRules = rules; }
    const LayoutRules& GetLayoutRules() const { return m_layoutRules; }

private:
    LayoutRules m_layoutRules;
};
