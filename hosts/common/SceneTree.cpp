/*
 * Finds nodes in a scene and describes them as JSON. The path search goes down one name at a time
 * from a given root, and the tree writer calls itself for the children, using the class name and
 * rounding helpers for its fields. Nodes are read and not changed.
 */
#include "hosts/common/SceneTree.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace SceneTree
{
// typeid on a reference to a polymorphic object gives its real class, so a Sprite passed as a Node
// is reported as "Sprite".
std::string GetClassName(const Node& node)
{
    const char* szMangled = typeid(node).name();
    int nStatus = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If demangling
    // fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> pDemangled(abi::__cxa_demangle(szMangled, nullptr, nullptr, &nStatus),
                                                      std::free);
    std::string strName = (nStatus == 0 && pDemangled) ? pDemangled.get() : szMangled;
    // Template arguments are not expected here; cut any namespace or enclosing class.
    const size_t nColon = strName.rfind("::");
    // Skips both colons: "a::b::Sprite" becomes "Sprite".
    if (nColon != std::string::npos) strName = strName.substr(nColon + 2);
    return strName;
}

// Narrows the search name by name without going back: if the first match for "a" has no "b" below
// it, "a/b" fails even when another "a" has one. strWhy is written only on failure.
Node* FindByPath(Node* pRoot, const std::string& strPath, std::string& strWhy)
{
    if (!pRoot)
    {
        strWhy = "no scene is running";
        return nullptr;
    }
    Node* pNode = pRoot;
    size_t nStart = 0;
    // The test is <= so that a trailing slash yields one last empty name, which is refused. For
    // "a/" the second round starts at 2, equal to the length; an empty path fails the same way in
    // the first round.
    while (nStart <= strPath.size())
    {
        size_t nEnd = strPath.find('/', nStart);
        if (nEnd == std::string::npos) nEnd = strPath.size();
        const std::string strName = strPath.substr(nStart, nEnd - nStart);
        Node* pNext = strName.empty() ? nullptr : pNode->FindChildRecursive(strName);
        if (!pNext)
        {
            strWhy = "no node '" + strName + "'" +
                     (pNode == pRoot ? " in the running scene" : " below '" + strPath.substr(0, nStart - 1) + "'");
            return nullptr;
        }
        pNode = pNext;
        nStart = nEnd + 1;
    }
    return pNode;
}

bool IsShown(const Node& node)
{
    for (const Node* p = &node; p; p = p->GetParent())
        if (!p->IsVisible()) return false;
    return true;
}

// Half the content size is a point in the node's own space, which is then converted to world
// space.
Vec2 GetWorldCentre(const Node& node)
{
    const Size sz = node.GetContentSize();
    return node.ConvertToWorldSpace(Vec2(sz.width * 0.5f, sz.height * 0.5f));
}

double RoundForDump(float f)
{
    // Widening to double first keeps the float's limited precision out of the result: 1.23456
    // becomes 1.235.
    const double d = std::round(static_cast<double>(f) * 1000.0) / 1000.0;
    return d == 0.0 ? 0.0 : d; // no "-0.0"
}

// Optional keys are left out instead of being written as null: "tag" when it is unset, the picture
// fields for nodes that are not sprites, "children" when there are none.
void WriteNodeTree(const Node& node, rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc)
{
    out.SetObject();
    out.AddMember("name", rapidjson::Value(node.GetName().c_str(), alloc), alloc);
    out.AddMember("kind", rapidjson::Value(GetClassName(node).c_str(), alloc), alloc);
    out.AddMember("x", RoundForDump(node.GetPositionX()), alloc);
    out.AddMember("y", RoundForDump(node.GetPositionY()), alloc);
    out.AddMember("visible", node.IsVisible(), alloc);
    if (node.GetTag() != kNodeTagInvalid) out.AddMember("tag", node.GetTag(), alloc);
    if (const auto* pSprite = dynamic_cast<const Sprite*>(&node))
    {
        out.AddMember("picture", rapidjson::Value(pSprite->GetPicturePath().c_str(), alloc), alloc);
        out.AddMember("grayscale", pSprite->IsGrayscale(), alloc);
    }
    const auto& vecChildren = node.GetChildren();
    if (vecChildren.empty()) return;
    rapidjson::Value arrChildren(rapidjson::kArrayType);
    arrChildren.Reserve(static_cast<rapidjson::SizeType>(vecChildren.size()), alloc);
    for (const Node* pChild : vecChildren)
    {
        rapidjson::Value child;
        WriteNodeTree(*pChild, child, alloc);
        // PushBack moves the finished subtree into the array, so it is not copied at each level.
        arrChildren.PushBack(child, alloc);
    }
    out.AddMember("children", arrChildren, alloc);
}
} // namespace SceneTree
