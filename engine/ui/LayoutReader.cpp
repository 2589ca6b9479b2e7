/*
 * Turns the bytes of a compiled layout into plain structs and refuses the file at the first check
 * that fails. Read tests size and identifier, then runs the FlatBuffers verifier, and uses the
 * table accessors only after that. A Converter then walks the node tree recursively, checks
 * numbers and enum values against limits and copies everything out, so the result does not point
 * into the buffer. A failed check stores its message, false travels back up through the callers,
 * and Read logs the one line.
 */
#include "engine/ui/LayoutReader.h"

#include "engine/core/Log.h"
#include "engine/ui/layout_generated.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
constexpr const char* kTag = "layout";
// Larger than any layout we ship by far; the verifier itself cannot take 2 GB or more.
constexpr std::size_t kMaxFileSize = 16u * 1024u * 1024u;
// Positions and sizes beyond this are not a screen layout but garbage that would make the layout pass overflow.
constexpr float kMaxCoordinate = 1.0e6f;
// Bounds anchors as well as scales.
constexpr float kMaxScale = 1.0e3f;
// Even the largest percentage of the largest size, 1.0e6 * 1.0e4 / 100 = 1.0e8, stays far inside
// the range of a float.
constexpr float kMaxPercent = 1.0e4f;
} // namespace

// A value outside the enum, which a cast can produce, matches no case and ends at the "?" below.
const char* LayoutKindName(eLayoutKind eKind)
{
    switch (eKind)
    {
    case eLayoutKindNode:
        return "Node";
    case eLayoutKindSprite:
        return "Sprite";
    case eLayoutKindButton:
        return "Button";
    case eLayoutKindLabel:
        return "Label";
    case eLayoutKindProgressBar:
        return "ProgressBar";
    case eLayoutKindScrollView:
        return "ScrollView";
    case eLayoutKindPageView:
        return "PageView";
    case eLayoutKindPanel:
        return "Panel";
    case eLayoutKindLayerColor:
        return "LayerColor";
    }
    return "?";
}

namespace
{
namespace fb = LayoutSchema;

// One conversion run: the first problem found is kept as the reason the file is refused.
class Converter
{
public:
    Converter() = default;

    // Returns false whatever happens, so callers can write it after a return or behind an ||. In
    // the format attribute the hidden this pointer counts as argument 1, which makes the format
    // string 2 and its first value 3.
    bool Fail(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        if (m_strError.empty())
        {
            // A longer message, for example from a very long node name, is cut to 255 characters
            // plus the terminator.
            char szBuffer[256];
            va_list args;
            va_start(args, szFormat);
            std::vsnprintf(szBuffer, sizeof(szBuffer), szFormat, args);
            va_end(args);
            m_strError = szBuffer;
        }
        return false;
    }
    const std::string& GetError() const { return m_strError; }

    // NaN and infinity fail before the size is compared. The limit is inclusive and covers both
    // signs: with 1000, -1000 passes and 1000.5 does not.
    static bool Finite(float f, float fLimit) { return std::isfinite(f) && std::fabs(f) <= fLimit; }

    // The message is built only if the test fails, and the false from Fail then becomes the
    // result.
    bool Coordinate(float f, const char* szWhat, const std::string& strNode)
    {
        return Finite(f, kMaxCoordinate) || Fail("node \"%s\": %s is not a usable number", strNode.c_str(), szWhat);
    }

    // Also refuses negative values, which a position may have but a size may not; 0 passes.
    bool Extent(float f, const char* szWhat, const std::string& strNode)
    {
        return (Finite(f, kMaxCoordinate) && f >= 0.0f) ||
               Fail("node \"%s\": %s must be a size of 0 or more", strNode.c_str(), szWhat);
    }

    // Splits an optional number into a flag and a value. An absent number is valid and leaves
    // fValue at its default, so a written margin of 0 pins the edge while a missing one does not.
    // The value is stored before it is checked, so after a false result it holds the refused
    // number.
    bool Optional(const flatbuffers::Optional<float>& opt, bool& bSet, float& fValue, float fLimit, const char* szWhat,
                  const std::string& strNode)
    {
        bSet = opt.has_value();
        if (!bSet) return true;
        fValue = *opt;
        return Finite(fValue, fLimit) || Fail("node \"%s\": layout %s is not a usable number", strNode.c_str(), szWhat);
    }

    // FlatBuffers gives null for a string that was left out. It becomes an empty string, so later
    // code cannot tell a missing string from an empty one.
    static std::string Str(const flatbuffers::String* p) { return p != nullptr ? p->str() : std::string(); }

    // A node without a layout table keeps the default rules. The && chain stops at the first bad
    // number, so the rules after it stay unread.
    bool Rules(const fb::LayoutRules* p, LayoutRules& out, const std::string& strNode)
    {
        if (p == nullptr) return true;
        out.m_bCenterHorizontal = p->center_horizontal();
        out.m_bCenterVertical = p->center_vertical();
        return Optional(p->left(), out.m_bPinLeft, out.m_fMarginLeft, kMaxCoordinate, "left", strNode) &&
               Optional(p->right(), out.m_bPinRight, out.m_fMarginRight, kMaxCoordinate, "right", strNode) &&
               Optional(p->top(), out.m_bPinTop, out.m_fMarginTop, kMaxCoordinate, "top", strNode) &&
               Optional(p->bottom(), out.m_bPinBottom, out.m_fMarginBottom, kMaxCoordinate, "bottom", strNode) &&
               Optional(p->percent_x(), out.m_bPercentX, out.m_fPercentX, kMaxPercent, "percent_x", strNode) &&
               Optional(p->percent_y(), out.m_bPercentY, out.m_fPercentY, kMaxPercent, "percent_y", strNode) &&
               Optional(p->width_percent(), out.m_bStretchWidth, out.m_fWidthPercent, kMaxPercent, "width_percent",
                        strNode) &&
               Optional(p->height_percent(), out.m_bStretchHeight, out.m_fHeightPercent, kMaxPercent, "height_percent",
                        strNode);
    }

    // Tests the limits before reading the node, then fills the shared fields, the block of its
    // kind and finally the children. The root has depth 0 and each level adds 1, so a node at
    // depth kMaxDepth still passes and a child of it does not.
    bool ConvertNode(const fb::LayoutNode* p, LayoutNodeData& out, int nDepth)
    {
        if (p == nullptr) return Fail("a node entry is empty");
        if (nDepth > LayoutReader::kMaxDepth)
            return Fail("nodes nested deeper than %d levels", LayoutReader::kMaxDepth);
        // Counts across the whole tree rather than per parent, so a Converter is good for one
        // file.
        if (++m_nNodes > LayoutReader::kMaxNodes) return Fail("more than %d nodes", LayoutReader::kMaxNodes);

        out.m_strName = Str(p->name());
        const std::string& strNode = out.m_strName;
        // The verifier checks structure, not whether an enum value is known, so a byte above MAX
        // has to be refused before the cast.
        const auto nKind = static_cast<uint8_t>(p->kind());
        if (nKind > static_cast<uint8_t>(fb::Kind::MAX))
            return Fail("node \"%s\": unknown kind %u", strNode.c_str(), nKind);
        out.m_eKind = static_cast<eLayoutKind>(nKind);
        out.m_nTag = p->tag();
        // A struct that was left out comes back as null, and the default already in out then
        // stands.
        if (const fb::Vec2f* pPos = p->position())
        {
            if (!Coordinate(pPos->x(), "position.x", strNode) || !Coordinate(pPos->y(), "position.y", strNode))
                return false;
            out.m_v2Position = Vec2(pPos->x(), pPos->y());
        }
        // An anchor is a fraction of the node's size, with 0.5 in the middle. Values outside 0 to
        // 1 are accepted.
        if (const fb::Vec2f* pAnchor = p->anchor())
        {
            if (!Finite(pAnchor->x(), kMaxScale) || !Finite(pAnchor->y(), kMaxScale))
                return Fail("node \"%s\": anchor is not a usable number", strNode.c_str());
            out.m_bHasAnchor = true;
            out.m_v2Anchor = Vec2(pAnchor->x(), pAnchor->y());
        }
        if (const fb::Size2f* pSize = p->size())
        {
            if (!Extent(pSize->width(), "size.width", strNode) || !Extent(pSize->height(), "size.height", strNode))
                return false;
            out.m_bHasSize = true;
            out.m_szContent = Size(pSize->width(), pSize->height());
        }
        // Zero and negative scales pass; the layout pass handles them with its zero test and
        // absolute values.
        if (!Finite(p->scale_x(), kMaxScale) || !Finite(p->scale_y(), kMaxScale))
            return Fail("node \"%s\": scale is not a usable number", strNode.c_str());
        // Rotation shares the coordinate limit, so angles beyond a full turn pass and are stored
        // as written.
        if (!Finite(p->rotation(), kMaxCoordinate))
            return Fail("node \"%s\": rotation is not a usable number", strNode.c_str());
        out.m_fScaleX = p->scale_x();
        out.m_fScaleY = p->scale_y();
        out.m_fRotation = p->rotation();
        out.m_bVisible = p->visible();
        out.m_nOpacity = p->opacity();
        if (const fb::Rgb* pColor = p->color()) out.m_c3Color = Color3B{pColor->r(), pColor->g(), pColor->b()};
        out.m_nLocalZ = p->z();
        if (!Rules(p->layout(), out.m_rules, strNode)) return false;
        // Depends on the kind and name set above: the switch uses the one and the messages quote
        // the other.
        if (!KindProperties(p, out)) return false;

        if (const auto* pChildren = p->children())
        {
            // Makes default nodes that the recursion fills in place, so the order in the file
            // becomes the order of the children.
            out.m_vecChildren.resize(pChildren->size());
            for (flatbuffers::uoffset_t i = 0; i < pChildren->size(); ++i)
                if (!ConvertNode(pChildren->Get(i), out.m_vecChildren[i], nDepth + 1)) return false;
        }
        return true;
    }

    // Reads the one table that belongs to the node's kind and ignores others the file may contain.
    // A missing table is no error: the struct defaults stay, so a button without one is enabled
    // and zooms on press.
    bool KindProperties(const fb::LayoutNode* p, LayoutNodeData& out)
    {
        const std::string& strNode = out.m_strName;
        switch (out.m_eKind)
        {
        case eLayoutKindSprite:
            if (const fb::SpriteProps* s = p->sprite())
            {
                out.m_sprite.m_strPicture = Str(s->picture());
                out.m_sprite.m_bFlipX = s->flip_x();
                out.m_sprite.m_bFlipY = s->flip_y();
            }
            break;
        case eLayoutKindButton:
            if (const fb::ButtonProps* b = p->button())
            {
                LayoutButtonData& d = out.m_button;
                d.m_strNormal = Str(b->normal());
                d.m_strPressed = Str(b->pressed());
                d.m_strDisabled = Str(b->disabled());
                d.m_strTitle = Str(b->title());
                d.m_strTitleFont = Str(b->title_font());
                if (const fb::Rgb* c = b->title_color()) d.m_c3TitleColor = Color3B{c->r(), c->g(), c->b()};
                d.m_bEnabled = b->enabled();
                d.m_bTouchEnabled = b->touch_enabled();
                d.m_bSwallow = b->swallow();
                d.m_bZoomOnPress = b->zoom_on_press();
            }
            break;
        case eLayoutKindLabel:
            if (const fb::LabelProps* l = p->label())
            {
                // Tested as a raw number for the same reason as the kind; the cast below also
                // needs eTextAlign to be numbered like the schema.
                const auto nAlign = static_cast<uint8_t>(l->align());
                if (nAlign > static_cast<uint8_t>(fb::TextAlign::MAX))
                    return Fail("node \"%s\": unknown text alignment %u", strNode.c_str(), nAlign);
                out.m_label.m_strFont = Str(l->font());
                out.m_label.m_strText = Str(l->text());
                out.m_label.m_eAlign = static_cast<eTextAlign>(nAlign);
            }
            break;
        case eLayoutKindProgressBar:
            if (const fb::ProgressBarProps* b = p->progress_bar())
            {
                const auto nDirection = static_cast<uint8_t>(b->direction());
                if (nDirection > static_cast<uint8_t>(fb::BarDirection::MAX))
                    return Fail("node \"%s\": unknown bar direction %u", strNode.c_str(), nDirection);
                // Refuses NaN, infinity and huge values, but not those outside 0 to 100: 150 is
                // stored and handed to the bar as it is.
                if (!Finite(b->percent(), kMaxPercent))
                    return Fail("node \"%s\": percent is not a usable number", strNode.c_str());
                out.m_progressBar.m_strPicture = Str(b->picture());
                out.m_progressBar.m_eDirection = static_cast<eBarDirection>(nDirection);
                out.m_progressBar.m_fPercent = b->percent();
            }
            break;
        case eLayoutKindScrollView:
            if (const fb::ScrollViewProps* s = p->scroll_view())
            {
                LayoutScrollViewData& d = out.m_scrollView;
                const auto nDirection = static_cast<uint8_t>(s->direction());
                if (nDirection > static_cast<uint8_t>(fb::ScrollDirection::MAX))
                    return Fail("node \"%s\": unknown scroll direction %u", strNode.c_str(), nDirection);
                d.m_eDirection = static_cast<eScrollDirection>(nDirection);
                // A written inner size of 0 is kept as given; only a missing one makes
                // LayoutLoader use the view's size.
                if (const fb::Size2f* pInner = s->inner_size())
                {
                    if (!Extent(pInner->width(), "inner_size.width", strNode) ||
                        !Extent(pInner->height(), "inner_size.height", strNode))
                        return false;
                    d.m_bHasInnerSize = true;
                    d.m_szInner = Size(pInner->width(), pInner->height());
                }
                d.m_bBounce = s->bounce();
                d.m_bScrollBar = s->scroll_bar();
                d.m_bTouchEnabled = s->touch_enabled();
                d.m_bSwallow = s->swallow();
                d.m_bClipping = s->clipping();
            }
            break;
        case eLayoutKindPageView:
            if (const fb::PageViewProps* v = p->page_view())
            {
                LayoutPageViewData& d = out.m_pageView;
                d.m_bTouchEnabled = v->touch_enabled();
                d.m_bSwallow = v->swallow();
                d.m_bBounce = v->bounce();
                d.m_bClipping = v->clipping();
                d.m_nCurrentPage = v->current_page();
            }
            break;
        case eLayoutKindPanel:
            if (const fb::PanelProps* v = p->panel())
            {
                LayoutPanelData& d = out.m_panel;
                // The presence of the colour sets the flag, so one with alpha 0 still counts as
                // given.
                if (const fb::Rgba* c = v->background_color())
                {
                    d.m_bHasBackgroundColor = true;
                    d.m_c4BackgroundColor = Color4B{c->r(), c->g(), c->b(), c->a()};
                }
                d.m_strBackgroundPicture = Str(v->background_picture());
                d.m_bClipping = v->clipping();
            }
            break;
        // These kinds have no table of their own; a LayerColor is described by the node's shared
        // colour and opacity.
        case eLayoutKindNode:
        case eLayoutKindLayerColor:
            break;
        }
        return true;
    }

private:
    // Empty as long as nothing has failed, which is how Fail recognises the first problem.
    std::string m_strError;
    int m_nNodes = 0;
};
} // namespace

bool LayoutReader::Read(const uint8_t* pData, std::size_t nSize, const std::string& strName, LayoutFileData& out)
{
    // Clears what a reused out may hold from an earlier file and provides the defaults for fields
    // the file leaves out.
    out = LayoutFileData();
    if (pData == nullptr || nSize == 0)
    {
        LOG_ERROR(kTag, "%s: empty layout file", strName.c_str());
        return false;
    }
    if (nSize > kMaxFileSize)
    {
        LOG_ERROR(kTag, "%s: layout file too large (%zu bytes)", strName.c_str(), nSize);
        return false;
    }
    // The identifier sits in bytes 4 to 7, behind the 4-byte root offset. The length test
    // therefore has to stand first: with 7 bytes, looking for the identifier would read past the
    // end.
    if (nSize < 8 || !fb::LayoutBufferHasIdentifier(pData))
    {
        LOG_ERROR(kTag, "%s: not a layout file (no \"%s\" identifier)", strName.c_str(), fb::LayoutIdentifier());
        return false;
    }
    flatbuffers::Verifier::Options options;
    // Every node level is a table plus its children vector; a little room for the root wrapper.
    options.max_depth = static_cast<flatbuffers::uoffset_t>(2 * kMaxDepth + 8);
    // The tables read for one node come to nine at most: the node itself, its layout rules and
    // seven kinds of properties. Ten per node leaves room for the Layout table above them.
    options.max_tables = static_cast<flatbuffers::uoffset_t>(10 * kMaxNodes);
    flatbuffers::Verifier verifier(pData, nSize, options);
    // The accessors follow offsets stored in the file without checking them, so nothing below may
    // run unless this succeeds.
    if (!fb::VerifyLayoutBuffer(verifier))
    {
        LOG_ERROR(kTag, "%s: layout file is corrupt or truncated (verification failed)", strName.c_str());
        return false;
    }
    const fb::Layout* pLayout = fb::GetLayout(pData);
    // Optional, and carried along for users of the plain data; building nodes takes just the root
    // and does not look at it.
    if (const fb::Size2f* pDesign = pLayout->design_size())
    {
        if (!std::isfinite(pDesign->width()) || !std::isfinite(pDesign->height()))
        {
            LOG_ERROR(kTag, "%s: design size is not a usable number", strName.c_str());
            return false;
        }
        out.m_bHasDesignSize = true;
        out.m_szDesign = Size(pDesign->width(), pDesign->height());
    }
    Converter converter;
    // A missing root is caught by the null test in ConvertNode. After a failure out keeps what was
    // converted up to that point, so callers have to go by the return value.
    if (!converter.ConvertNode(pLayout->root(), out.m_root, 0))
    {
        LOG_ERROR(kTag, "%s: %s", strName.c_str(), converter.GetError().c_str());
        return false;
    }
    return true;
}
