#pragma once
// The shape every dialog shares: a full-screen layer whose origin the UI manager moves to the screen centre, a
// layout drawn around that origin, named buttons bound to one handler, and a modal listener that claims the
// first finger (identifier 0 or less) and swallows it, so nothing below a dialog reacts while it is open.

#include "engine/ui/Widget.h"

#include <functional>
#include <string>
#include <vector>

class Layer;
class Node;
class Touch;
class Event;

namespace DialogLayer
{
// Content size = the visible screen (g_szScreen); position = half of it. With bAnchorCentred the layer is placed
// by its centre instead of its origin (the rate dialog, which opens inside another dialog).
void SizeToScreen(Layer& layer, bool bAnchorCentred = false);

// Loads the layout, adds its root to the layer at drawing order 1 and returns it. A layout that cannot be read
// gives an empty root (the loader has logged the file), so the named-node lookups below find nothing and the
// dialog is still a working modal layer.
Node* LoadLayout(Layer& layer, const std::string& strLayout);

// The root's descendant of that name: a direct child first, then depth-first below it. Null (one log line
// naming the node and the layout) when absent.
Node* FindNode(Node* pRoot, const std::string& strName);

// Registers fnHandler as the touch callback of each named widget, in order, and returns the widgets found, in
// the same order (missing ones are logged and left out).
std::vector<Node*> BindButtons(Node* pRoot, const std::vector<std::string>& vecNames,
                               const Widget::TouchEventCallback& fnHandler);

// The modal touch-began test: only the first finger.
bool IsFirstFinger(const Touch* pTouch);

// One-touch listener on the layer at scene-graph priority whose began test is fnBegan (the dialog's own modal
// test, normally IsFirstFinger); it swallows what it claims and does nothing with moves and ends.
void InstallModalListener(Layer& layer, std::function<bool(Touch*, Event*)> fnBegan);

// The name of the widget a callback fired for ("" for null).
std::string NameOf(const Widget* pSender);
} // namespace DialogLayer
