#pragma once
// A plain belt item: rides the conveyor segment it lands on and clears itself on layer 12.
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class ItemController : public Component {
public:
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace bs
