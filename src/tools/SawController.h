#pragma once
// The saw mode's strike: held while the strike button is down.
#include "platform/scene.h"

namespace bs {

class SawController : public Component {
public:
    // True while the strike button is held.
    static inline ClassWide<bool> isPressed{false};
};

}  // namespace bs
