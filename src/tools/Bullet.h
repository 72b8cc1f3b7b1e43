#pragma once
// One pooled bullet of the gun: launches itself each time it becomes active and
// switches itself off after half a second of flight (a held simulation holds the flight).
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class Bullet : public Component {
public:
    Ref<GameObject> stratTransform;  // launch point
    Ref<Rigidbody> bulletRB;
    Vector3 bulletForceDirection;   // used when isNotStandardDirection is set
    bool isNotStandardDirection = false;

    static constexpr float kForce = 10000.0f;  // an ordinary force over one physics step
    static constexpr float kLifeTime = 0.5f;   // seconds of flight

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void Fields(FieldVisitor& v) override;

    void DisableBullet();

private:
    void EndFlightAfter(float delay);

    float flown = 0;  // physics time since the launch
};

}  // namespace bs
