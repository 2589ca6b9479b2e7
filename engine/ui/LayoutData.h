/*
 * Holds one layout file as a tree of value structs, each node owning its children through a
 * vector. The reader fills it and the loader walks it, so neither pointers into the file nor live
 * nodes appear here. A node has room for the properties of several kinds at once, and m_eKind
 * tells which block counts.
 */
#pragma once
// A layout file as plain data: what LayoutReader takes out of a verified .csb and LayoutLoader builds nodes from.
// Field meanings and defaults are those of engine/ui/layout.fbs; the properties of a kind are read only for
// nodes of that kind.

#include "engine/core/Math.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/LayoutRules.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <cstdint>
#include <string>
#include <vector>

// LayoutReader casts the file's kind byte straight to this enum after a range check, so the
// numbers have to match those of the schema.
enum eLayoutKind : uint8_t
{
    eLayoutKindNode = 0,
    eLayoutKindSprite = 1,
    eLayoutKindButton = 2,
    eLayoutKindLabel = 3,
    eLayoutKindProgressBar = 4,
    eLayoutKindScrollView = 5,
    eLayoutKindPageView = 6,
    eLayoutKindPanel = 7,
    eLayoutKindLayerColor = 8,
};

// The kind's name as written in layout sources ("Node", "Button", ...).
const char* LayoutKindName(eLayoutKind eKind);

struct LayoutSpriteData
{
    std::string m_strPicture;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
};

struct LayoutButtonData
{
    std::string m_strNormal;
    std::string m_strPressed;
    std::string m_strDisabled;
    std::string m_strTitle;
    std::string m_strTitleFont;
    Color3B m_c3TitleColor;
    bool m_bEnabled = true;
    bool m_bTouchEnabled = true;
    bool m_bSwallow = true;
    bool m_bZoomOnPress = true;
};

struct LayoutLabelData
{
    std::string m_strFont;
    std::string m_strText;
    eTextAlign m_eAlign = eTextAlignLeft;
};

struct LayoutProgressBarData
{
    std::string m_strPicture;
    eBarDirection m_eDirection = eBarDirectionLeftToRight;
    float m_fPercent = 100.0f;
};

struct LayoutScrollViewData
{
    eScrollDirection m_eDirection = eScrollDirectionVertical;
    bool m_bHasInnerSize = false;
    Size m_szInner;
    bool m_bBounce = true;
    bool m_bScrollBar = true;
    bool m_bTouchEnabled = true;
    bool m_bSwallow = true;
    bool m_bClipping = true;
};

struct LayoutPageViewData
{
    bool m_bTouchEnabled = true;
    bool m_bSwallow = true;
    bool m_bBounce = true;
    bool m_bClipping = true;
    int m_nCurrentPage = 0;
};

struct LayoutPanelData
{
    // Records that a colour was written, so a fully transparent colour differs from none.
    bool m_bHasBackgroundColor = false;
    Color4B m_c4BackgroundColor;
    std::string m_strBackgroundPicture;
    bool m_bClipping = false;
};

struct LayoutNodeData
{
    eLayoutKind m_eKind = eLayoutKindNode;
    std::string m_strName;
    int m_nTag = -1;
    Vec2 m_v2Position;
    // When false, LayoutLoader picks the anchor by kind: the centre for sprites, buttons, labels
    // and progress bars, the lower left corner for the others.
    bool m_bHasAnchor = false;
    Vec2 m_v2Anchor;
    // When false, Build leaves the size alone, so a button keeps the size of its picture.
    bool m_bHasSize = false;
    Size m_szContent;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fRotation = 0.0f;
    bool m_bVisible = true;
    uint8_t m_nOpacity = 255;
    Color3B m_c3Color;
    // Passed to AddChild by the parent; a page view adds its pages without it.
    int m_nLocalZ = 0;
    LayoutRules m_rules;

    LayoutSpriteData m_sprite;
    LayoutButtonData m_button;
    LayoutLabelData m_label;
    LayoutProgressBarData m_progressBar;
    LayoutScrollViewData m_scrollView;
    LayoutPageViewData m_pageView;
    LayoutPanelData m_panel;

    // Children are held by value, so copying a node copies its whole subtree.
    std::vector<LayoutNodeData> m_vecChildren;
};

struct LayoutFileData
{
    bool m_bHasDesignSize = false;
    Size m_szDesign;
    LayoutNodeData m_root;
};
