#pragma once
// Looks at the running scene for the script language: finds nodes by path for `tapnode` and writes the node
// tree into the state dump.

#include "engine/core/Math.h"

#include <rapidjson/document.h>

#include <string>

class Node;

namespace SceneTree
{
// The class name of a node's dynamic type, without namespaces ("GamePlaySingle", "Sprite").
std::string GetClassName(const Node& node);

// PATH is names joined by '/': the first searched depth-first among pRoot's descendants, each later one among
// the previous node's descendants. nullptr with the reason when a name is not found.
Node* FindByPath(Node* pRoot, const std::string& strPath, std::string& strWhy);

// Visible itself and through every ancestor.
bool IsShown(const Node& node);

// The world position of the centre of the node's content rectangle.
Vec2 GetWorldCentre(const Node& node);

// {"name", "kind", "x", "y", "visible", ["tag"], ["picture", "grayscale"], ["children": [...]]}: positions in
// the parent's space, rounded to 1/1000 so that expects need not spell float noise.
void WriteNodeTree(const Node& node, rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc);

// Rounds to 1/1000 (the precision the dump shows for engine positions).
double RoundForDump(float f);
} // namespace SceneTree
