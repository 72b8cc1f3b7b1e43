#pragma once
// The saw mode's log mover.
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class StumpMove : public Component {
public:
    // Log speed along +z shared by every log; 0.95 whenever a log starts.
    static inline ClassWide<float> stumpSpeed{0.95f};

    Ref<Rigidbody> sutmpRB;

    void Start() override;
    // The log rides at stumpSpeed while the run is in play and stands still otherwise.
    void FixedUpdate() override;
};

}  // namespace bs
