#pragma once
// The tool's pusher: a body thrown up and sideways each time its object becomes
// active, back at rest 0.5 s later.
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class ForceController : public Component {
public:
    Ref<Rigidbody> forceRb;
    Vector3 startPos;    // world rest pose
    Quaternion startRot;

    static constexpr float kThrowStrength = 850.0f;
    static constexpr Vector3 kThrowDirection{0.5f, 1.0f, 0.0f};
    static constexpr Vector3 kThrowGravity{0.0f, -21.5f, 0.0f};
    static constexpr float kResetDelay = 0.5f;

    void Awake() override;
    void OnEnable() override;

    void Throw();
    void ResetRb();
};

}  // namespace bs
