#pragma once
// Finding the named nodes of a built layout. A name is looked for among the parent's children first, then
// anywhere below it (a few named nodes sit inside containers). A missing node gives one log line naming the
// layout and the node, and null; a null parent gives null without a line (its own absence was logged already),
// so lookups can be chained and the scene carries on without the part that is missing.

#include <initializer_list>
#include <string>

class Node;

Node* FindLayoutNode(Node* pParent, const std::string& strName, const std::string& strLayout);
// Along a path of names, each looked for below the previous node.
Node* FindLayoutPath(Node* pRoot, std::initializer_list<const char*> lstNames, const std::string& strLayout);
