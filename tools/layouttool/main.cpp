// pentavo-layout: looks inside compiled layout files.
//
//   pentavo-layout dump FILE.csb
//       The node tree as written in the file, as JSON: kind, name, tag, position, anchor, size (null when the
//       file leaves it to the picture or text), visibility, drawing order, layout rules and the kind's pictures
//       and texts.
//   pentavo-layout dump --assets DIR [--screen WxH] FILE.csb
//       The tree as the engine builds it with the pictures and fonts under DIR (sizes then come from them), after
//       the layout pass for a WxH screen when --screen is given.
//
// Exit status: 0 done, 1 bad command line, 2 the file is missing or refused (the reason is on stderr).

#include "engine/core/Node.h"
#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void Usage()
{
    std::fputs("usage: pentavo-layout dump [--assets DIR [--screen WxH]] FILE.csb\n", stderr);
}

// Key, String, Number and Pair each write into the object that is open at that moment; a bare Key
// must be followed by exactly one value, array or object before the next key.
void Key(Writer& w, const char* szKey)
{
    w.Key(szKey);
}
// The length is passed along with the pointer, so the writer takes the whole string instead of
// stopping at a zero byte inside it.
void String(Writer& w, const char* szKey, const std::string& str)
{
    w.Key(szKey);
    w.String(str.c_str(), static_cast<rapidjson::SizeType>(str.size()));
}
// Floats are widened to double before printing, so a stored 0.1f comes out as 0.10000000149011612;
// compare dumped values with a tolerance.
void Number(Writer& w, const char* szKey, double d)
{
    w.Key(szKey);
    w.Double(d);
}
void Pair(Writer& w, const char* szKey, const char* szA, float a, const char* szB, float b)
{
    w.Key(szKey);
    w.StartObject();
    Number(w, szA, a);
    Number(w, szB, b);
    w.EndObject();
}

// Writes the "layout" object with just the rules that are switched on. A key that is absent means
// the rule is off, while "left": 0.0 means the node is pinned to the left with a zero margin.
void WriteRules(Writer& w, const LayoutRules& r)
{
    // Returning before the key is written keeps nodes without rules free of an empty "layout"
    // object.
    if (r.IsEmpty()) return;
    Key(w, "layout");
    w.StartObject();
    if (r.m_bPinLeft) Number(w, "left", r.m_fMarginLeft);
    if (r.m_bPinRight) Number(w, "right", r.m_fMarginRight);
    if (r.m_bPinTop) Number(w, "top", r.m_fMarginTop);
    if (r.m_bPinBottom) Number(w, "bottom", r.m_fMarginBottom);
    if (r.m_bCenterHorizontal)
    {
        Key(w, "center_horizontal");
        w.Bool(true);
    }
    if (r.m_bCenterVertical)
    {
        Key(w, "center_vertical");
        w.Bool(true);
    }
    if (r.m_bPercentX) Number(w, "percent_x", r.m_fPercentX);
    if (r.m_bPercentY) Number(w, "percent_y", r.m_fPercentY);
    if (r.m_bStretchWidth) Number(w, "width_percent", r.m_fWidthPercent);
    if (r.m_bStretchHeight) Number(w, "height_percent", r.m_fHeightPercent);
    w.EndObject();
}

// Writes one node of the parsed file and then calls itself for its children, so the JSON nests
// exactly like the file's tree and keeps its child order. It works on plain data and builds no
// engine nodes, which is why it needs no pictures or fonts.
void WriteData(Writer& w, const LayoutNodeData& d)
{
    w.StartObject();
    String(w, "kind", LayoutKindName(d.m_eKind));
    String(w, "name", d.m_strName);
    Key(w, "tag");
    w.Int(d.m_nTag);
    Pair(w, "position", "x", d.m_v2Position.x, "y", d.m_v2Position.y);
    // An anchor the file doesn't give is left out altogether, unlike a missing size, which is
    // written as null.
    if (d.m_bHasAnchor) Pair(w, "anchor", "x", d.m_v2Anchor.x, "y", d.m_v2Anchor.y);
    if (d.m_bHasSize)
        Pair(w, "size", "width", d.m_szContent.width, "height", d.m_szContent.height);
    else
    {
        Key(w, "size");
        w.Null();
    }
    Key(w, "visible");
    w.Bool(d.m_bVisible);
    Key(w, "z");
    w.Int(d.m_nLocalZ);
    WriteRules(w, d.m_rules);
    // Adds the fields that belong to one kind. The kind decides which of the data members is read;
    // kinds without a case get just the common fields above.
    switch (d.m_eKind)
    {
    case eLayoutKindSprite:
        String(w, "picture", d.m_sprite.m_strPicture);
        break;
    case eLayoutKindButton:
        String(w, "normal", d.m_button.m_strNormal);
        // The pressed and disabled pictures are optional and skipped when empty, whereas the
        // normal picture is written even as an empty string.
        if (!d.m_button.m_strPressed.empty()) String(w, "pressed", d.m_button.m_strPressed);
        if (!d.m_button.m_strDisabled.empty()) String(w, "disabled", d.m_button.m_strDisabled);
        Key(w, "enabled");
        w.Bool(d.m_button.m_bEnabled);
        break;
    case eLayoutKindLabel:
        String(w, "font", d.m_label.m_strFont);
        String(w, "text", d.m_label.m_strText);
        break;
    case eLayoutKindProgressBar:
        String(w, "picture", d.m_progressBar.m_strPicture);
        Number(w, "percent", d.m_progressBar.m_fPercent);
        break;
    case eLayoutKindScrollView:
        if (d.m_scrollView.m_bHasInnerSize)
            Pair(w, "inner_size", "width", d.m_scrollView.m_szInner.width, "height", d.m_scrollView.m_szInner.height);
        break;
    case eLayoutKindPanel:
        if (!d.m_panel.m_strBackgroundPicture.empty())
            String(w, "background_picture", d.m_panel.m_strBackgroundPicture);
        break;
    default:
        break;
    }
    // Written for leaves too, as an empty array, so a reader of the JSON can walk "children"
    // without testing for the key.
    Key(w, "children");
    w.StartArray();
    for (const LayoutNodeData& child : d.m_vecChildren)
        WriteData(w, child);
    w.EndArray();
    w.EndObject();
}

// Names the kind of a built node by trying casts in turn. The first match wins, so a class derived
// from another one in this list has to be tested before its base. An ImageView is reported as
// "Sprite", and whatever matches nothing as "Node".
const char* BuiltKind(const Node* p)
{
    if (dynamic_cast<const Button*>(p)) return "Button";
    if (dynamic_cast<const BitmapLabel*>(p)) return "Label";
    if (dynamic_cast<const ProgressBar*>(p)) return "ProgressBar";
    if (dynamic_cast<const ScrollView*>(p)) return "ScrollView";
    if (dynamic_cast<const PageView*>(p)) return "PageView";
    if (dynamic_cast<const Panel*>(p)) return "Panel";
    if (dynamic_cast<const ImageView*>(p)) return "Sprite";
    return "Node";
}

// The counterpart of WriteData for live nodes: it recurses the same way but asks each node for its
// current values, so size and anchor are always numbers here. Layout rules and picture names are
// not part of this form.
void WriteBuilt(Writer& w, const Node* p)
{
    w.StartObject();
    String(w, "kind", BuiltKind(p));
    String(w, "name", p->GetName());
    Key(w, "tag");
    w.Int(p->GetTag());
    Pair(w, "position", "x", p->GetPositionX(), "y", p->GetPositionY());
    Pair(w, "anchor", "x", p->GetAnchorPoint().x, "y", p->GetAnchorPoint().y);
    Pair(w, "size", "width", p->GetContentSize().width, "height", p->GetContentSize().height);
    // Takes the middle of the node's own box and converts it to world space: a 100x40 node passes
    // the local point (50, 20). Unlike "position", the result can be compared between nodes with
    // different parents.
    const Vec2 world =
        p->ConvertToWorldSpace(Vec2(p->GetContentSize().width * 0.5f, p->GetContentSize().height * 0.5f));
    Pair(w, "world_center", "x", world.x, "y", world.y);
    Key(w, "visible");
    w.Bool(p->IsVisible());
    Key(w, "z");
    w.Int(p->GetLocalZOrder());
    if (const auto* pLabel = dynamic_cast<const BitmapLabel*>(p)) String(w, "text", pLabel->GetString());
    Key(w, "children");
    w.StartArray();
    for (const Node* pChild : p->GetChildren())
        WriteBuilt(w, pChild);
    w.EndArray();
    w.EndObject();
}
} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc < 2 || std::string(argv[1]) != "dump")
    {
        Usage();
        return 1;
    }
    std::string strFile, strAssets;
    Size szScreen;
    bool bScreen = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        // Options consume the next argument as their value. When it is missing the test fails, and
        // the name falls through to the last branch, which prints the usage; a second file name
        // ends there too.
        if (strArg == "--assets" && i + 1 < argc)
            strAssets = argv[++i];
        else if (strArg == "--screen" && i + 1 < argc)
        {
            int nW = 0, nH = 0;
            // Both numbers must be read: "720x1280" gives 2 conversions, while "720" gives 1 and
            // is refused, as is a zero or negative side.
            if (std::sscanf(argv[++i], "%dx%d", &nW, &nH) != 2 || nW <= 0 || nH <= 0)
            {
                Usage();
                return 1;
            }
            szScreen = Size(static_cast<float>(nW), static_cast<float>(nH));
            bScreen = true;
        }
        else if (!strArg.empty() && strArg[0] != '-' && strFile.empty())
            strFile = strArg;
        else
        {
            Usage();
            return 1;
        }
    }
    // The layout pass works on built nodes, and those are made only when --assets is given, so
    // --screen alone is refused.
    if (strFile.empty() || (bScreen && strAssets.empty()))
    {
        Usage();
        return 1;
    }

    // The JSON is collected in memory and printed at the very end, so a file that is refused
    // leaves nothing on stdout.
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 2);
    // Without --assets the file is dumped as parsed; with it, as built.
    if (strAssets.empty())
    {
        LayoutFileData data;
        if (!LayoutLoader::ReadFile(strFile, data)) return 2;
        writer.StartObject();
        String(writer, "file", strFile);
        if (data.m_bHasDesignSize)
            Pair(writer, "design_size", "width", data.m_szDesign.width, "height", data.m_szDesign.height);
        Key(writer, "root");
        WriteData(writer, data.m_root);
        writer.EndObject();
    }
    else
    {
        // The root and the search path must be set before Load, because building the nodes looks
        // up their pictures and fonts.
        FileUtils::GetInstance().SetDefaultRoot(strAssets);
        FileUtils::GetInstance().AddSearchPath("res"); // as the game does
        std::unique_ptr<Node> pRoot = LayoutLoader::Load(strFile);
        if (!pRoot) return 2;
        // Has to run before the tree is written, or the dump would show the positions and sizes as
        // loaded, not those for the screen.
        if (bScreen) LayoutLoader::ApplyLayout(pRoot.get(), szScreen);
        writer.StartObject();
        String(writer, "file", strFile);
        Key(writer, "root");
        WriteBuilt(writer, pRoot.get());
        writer.EndObject();
    }
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
