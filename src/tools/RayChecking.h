#pragma once
// Removes its object when, shortly after creation, anything lies ahead of it.
#include "platform/scene.h"

namespace bs {

class RayChecking : public Component {
public:
    static constexpr float kLookDelay = 0.1f;
    void Awake() override;

private:
    void Look();
};

}  // namespace bs
