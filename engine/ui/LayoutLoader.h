#pragma once
// Layout files (.csb, compiled by flatc from JSON against engine/ui/layout.fbs) into node trees, and the layout
// pass that fits a loaded tree to the screen.
//
// What each kind becomes: Node -> Panel (plain), Sprite -> ImageView, Button -> Button, Label -> BitmapLabel,
// ProgressBar -> ProgressBar, ScrollView -> ScrollView (children go into its inner container), PageView ->
// PageView (each child is a page), Panel -> Panel, LayerColor -> Panel filled with the node's colour and opacity.
// Every built node carries its layout rules (LayoutElement); names, tags, positions and the rest are set as
// written. A picture or font that is missing is logged (one line naming it) and the node is kept without it, so
// the tree always has every node the file names.

#include "engine/core/Math.h"
#include "engine/ui/LayoutData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Node;

class LayoutLoader
{
public:
    // The root of the file's tree, or nullptr with one log line naming the file when it is missing, fails
    // verification or holds unusable values. The file is found through FileUtils.
    static std::unique_ptr<Node> Load(const std::string& strPath);
    // The same from bytes; strName names them in log lines.
    static std::unique_ptr<Node> LoadFromBuffer(const uint8_t* pData, std::size_t nSize, const std::string& strName);

    // The file as data, without building nodes (tools). False with one log line as for Load.
    static bool ReadFile(const std::string& strPath, LayoutFileData& out);
    static std::unique_ptr<Node> Build(const LayoutNodeData& data);

    // The layout pass: gives the root szRoot as its content size, then applies every node's rules against its
    // parent's content size, parents before children. Nodes without rules keep their positions; running it again
    // gives the same result. Page-view pages are fitted against the view, not its inner container.
    static void ApplyLayout(Node* pRoot, Size szRoot);
    // One node's rules against a parent content size (see LayoutRules).
    static void ApplyRules(Node* pNode, const LayoutRules& rules, Size szParent);

private:
    static void ApplyToChildren(Node* pNode);
};
