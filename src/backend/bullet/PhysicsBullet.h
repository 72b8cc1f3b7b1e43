#pragma once
// The physics world over Bullet (float build). The scene stays the source of truth:
// each step reads the colliders and bodies from it, steps Bullet once by the step
// length, writes the moving bodies back and then sends the contact and trigger notices.
#include <memory>
#include <vector>

#include "platform/physics.h"

class btDiscreteDynamicsWorld;

namespace bs {

// The points a mesh collider's hull is made of, for these vertices at this scale: the
// corners of the hull Bullet's hull computer finds for them, to the bit, and nothing else.
std::vector<Vector3> HullPointsOf(const std::vector<Vector3>& vertices, Vector3 scale);

class PhysicsBullet : public PhysicsWorld {
public:
    PhysicsBullet();
    ~PhysicsBullet() override;
    PhysicsBullet(const PhysicsBullet&) = delete;
    PhysicsBullet& operator=(const PhysicsBullet&) = delete;

    void PhysicsStep(float dt) override;
    void ObjectRemoved(GameObject& object) override;

    Vector3 gravity() const override;
    void SetGravity(Vector3 g) override;
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                 int layerMask) override;
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                       int layerMask) override;
    bool ColliderBounds(const Collider& c, Bounds& out) const override;
    void ColliderEnabled(Collider& c) override;
    void RigidbodyEnabled(Rigidbody& rb) override;

    // The Bullet world itself, read by the benchmarks to step the same bodies bare.
    btDiscreteDynamicsWorld& bulletWorld();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bs
