#pragma once
// A dish template turns itself at random when it starts, so no two look alike.
#include "platform/math.h"
#include "platform/scene.h"

namespace bs {

class DishesRotator : public Component {
public:
    // x is the fixed pitch; y or z (the other 0) picks the axis of the random angle.
    Vector3 rotateDirection;

    void Start() override;
};

}  // namespace bs
