#pragma once
// The floor under the conveyor: splinters that fall on it vanish.
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class GroundController : public Component {
public:
    static constexpr float kSplinterRemoveDelay = 2.0f;
    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace bs
