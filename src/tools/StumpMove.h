#pragma once
// The saw mode's log mover.
#include "platform/scene.h"

namespace bs {

class StumpMove : public Component {
public:
    // Log speed along +z shared by every log; 0.95 whenever a log starts.
    static inline ClassWide<float> stumpSpeed{0.95f};
};

}  // namespace bs
