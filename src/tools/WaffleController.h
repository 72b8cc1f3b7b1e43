#pragma once
// A waffle comes loose from whatever carries it once its trigger meets the surface on
// layer 16, and settles there: 2 s later its parts stop moving where they lie.
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "tools/Layers.h"

namespace bs {

class WaffleController : public Component {
public:
    static constexpr int kSettleLayer = layers::kWaffleGround;

    std::vector<Ref<Rigidbody>> waffleRB;  // the waffle's parts

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace bs
