#pragma once
// The sneaker of the cockroach mode: takes the tap request, flies to the tapped point
// on the belt while its stamp plays, and flies back to rest.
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
