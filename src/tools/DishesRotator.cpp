/*
 * Sets a random angle once at start: rotateDirection {90, 0, 1} gives Euler(90, 0, r).
 */
#include "tools/DishesRotator.h"

#include "platform/runtime.h"

namespace bs {

void DishesRotator::Start() {
    const Vector3 d = rotateDirection;
    const float r = runtime().random().Range(0.0f, 360.0f);
    // With y and z both zero or both positive, the rotation stays as placed.
    if (d.y == 0 && d.z > 0)
        transform().SetRotation(Quaternion::Euler(d.x, 0, r));
    else if (d.y > 0 && d.z == 0)
        transform().SetRotation(Quaternion::Euler(d.x, r, 0));
}

}  // namespace bs
