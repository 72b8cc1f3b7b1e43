#pragma once
// A part of a saw-mode ring, varied when it starts: a random width, or a random place
// in front of the saw.
#include "platform/scene.h"

namespace bs {

class StartRing : public Component {
public:
    bool isScale = false;  // width (local y scale 60 to 150) instead of place (world z -2.3 to -1.9)

    void Start() override;
};

}  // namespace bs
