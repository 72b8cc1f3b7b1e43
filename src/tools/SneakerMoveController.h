#pragma once
// The sneaker of the cockroach mode: takes the tap request, flies to the tapped point
// on the belt (its stamp lands on arrival), and flies back to rest.
#include "platform/math.h"
#include "platform/scene.h"

namespace bs {

class SneakerMoveController : public Component {
public:
    Ref<GameObject> kickButton;  // the tap area; hidden while the sneaker is away from rest
    Vector3 targetPosition;      // where the aiming ray met the scene
    Vector3 startPosition;       // the rest position, taken at start
    float moveSpeed = 10;        // units per second
    bool isMoved = false;        // flying to the target
    bool isResetPos = false;     // flying back to rest

    static constexpr float kStampHeight = 1.2f;  // where the flight out ends
    // Flight speeds: to targets near the belt's right (x 0.5 and more, z 1.5 and more)
    // the sneaker flies faster.
    static constexpr float kSpeed = 10.0f;
    static constexpr float kNearRightSpeed = 12.0f;
    static float FlightSpeed(Vector3 target) {
        return target.x >= 0.5f && target.z >= 1.5f ? kNearRightSpeed : kSpeed;
    }

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

    void SetTargetPosition();
    void Move();
    void ResetPos();
    void Delay();
};

}  // namespace bs
