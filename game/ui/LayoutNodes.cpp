/*
 * Looks up layout nodes by name, singly or along a path where each result becomes the parent of
 * the next search.
 */
#include "game/ui/LayoutNodes.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace
{
constexpr const char* kTag = "layout";
} // namespace

Node* FindLayoutNode(Node* pParent, const std::string& strName, const std::string& strLayout)
{
    if (pParent == nullptr) return nullptr;
    Node* pNode = pParent->GetChildByName(strName);
    if (pNode == nullptr) pNode = pParent->FindChildRecursive(strName);
    if (pNode == nullptr) LOG_WARN(kTag, "%s: no node '%s'", strLayout.c_str(), strName.c_str());
    return pNode;
}

Node* FindLayoutPath(Node* pRoot, std::initializer_list<const char*> lstNames, const std::string& strLayout)
{
    Node* pNode = pRoot;
    // After a missing step pNode stays null and the remaining names fall through quietly, so a
    // broken path logs once. An empty path returns pRoot.
    for (const char* szName : lstNames)
        pNode = FindLayoutNode(pNode, szName, strLayout);
    return pNode;
}
