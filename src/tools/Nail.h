#pragma once
// The hammer mode's nail: loose (solid, falling, "Nail") until struck, then driven
// (trigger, kinematic, at the driven height, "Player") for good.
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class Nail : public Component {
public:
    Ref<Collider> nailColl;
    Ref<Rigidbody> nailRB;

    static constexpr float kDrivenHeight = 1.05f;

    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    void NailIsDown();
};

}  // namespace bs
