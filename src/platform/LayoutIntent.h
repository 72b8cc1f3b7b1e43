#pragma once
// A mark the scenes put on interface objects that are drawn as they are on purpose, so
// the layout check does not report them: a badge placed over a title, a star flying
// over the counters, a backdrop that bleeds past the screen's edges.
#include "platform/scene.h"

namespace bs {

class LayoutIntent : public Component {
public:
    // This object's subtree may overlap `over`'s subtree, or anything when `over` is empty.
    bool overlaps = false;
    Ref<GameObject> over;
    // This object's subtree may reach past the screen's edges.
    bool bleeds = false;
};

}  // namespace bs
