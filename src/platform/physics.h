#pragma once
// Rigid-body physics. Components are plain data: the physics world (a backend) reads
// them before every step and writes the simulated poses and velocities back.
//
// Rules the game relies on:
// - contact-begin, trigger-enter and trigger-exit notices go to the components of the
//   collider's object and of its body's object, on both sides of the pair; a trigger pair
//   needs a rigid body on one side (a kinematic one counts), a contact a moving one;
// - removing or disabling a collider, or deactivating its object, sends no exit notice;
// - ray casts meet triggers as well as solid colliders, and never meet layer 2.
#include <limits>
#include <utility>
#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/scene.h"

namespace bs {

class Rigidbody;
class Collider;

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kAllLayers = ~0;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the collider's object
    Rigidbody* rigidbody = nullptr;    // null for a static collider
    GameObject* bodyObject = nullptr;  // the body's object, or the collider's own without one
    Vector3 point;
    Vector3 normal;
    float distance = 0;
};

// What a contact-begin notice carries: the other side of the pair.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* bodyObject = nullptr;
    Vector3 point;
    Vector3 relativeVelocity;
};

class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;

    Vector3 velocity() const { return velocity_; }
    void SetVelocity(Vector3 v) {
        velocity_ = v;
        velocityDirty_ = true;
    }
    Vector3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vector3 v) {
        angularVelocity_ = v;
        angularDirty_ = true;
    }
    // Force and Acceleration act over the next physics step; Impulse and
    // VelocityChange change the velocity at once at that step.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void Fields(FieldVisitor& v) override;
    // Tells the world about the body, so one without colliders still moves.
    void OnEnable() override;

    // Backend side: what the game asked for since the last step.
    struct Pending {
        Vector3 force, impulse, velocityChange, acceleration;
        Vector3 torque, angularImpulse;
    };
    Pending TakePending() { return std::exchange(pending_, {}); }
    bool TakeVelocityDirty() { return std::exchange(velocityDirty_, false); }
    bool TakeAngularDirty() { return std::exchange(angularDirty_, false); }
    void WriteBackVelocity(Vector3 v, Vector3 w) {
        velocity_ = v;
        angularVelocity_ = w;
    }

private:
    Vector3 velocity_, angularVelocity_;
    bool velocityDirty_ = false, angularDirty_ = false;
    Pending pending_;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    // The body this collider moves with: the nearest Rigidbody on its object or a parent.
    Rigidbody* attachedRigidbody() const;
    // World-space box (from the backend after the last step, else from the shape).
    virtual Bounds bounds() const;
    // Tells the world that this collider may take part from now on.
    void OnEnable() override;

private:
    // The walk up the parents for the body, kept until the scene's structure moves on.
    mutable Rigidbody* body_ = nullptr;
    mutable uint64_t bodyVersion_ = 0;
    mutable bool bodyKnown_ = false;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size = Vector3::One();
    Bounds bounds() const override;
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    Bounds bounds() const override;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
    Bounds bounds() const override;
};

class CylinderCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    float height = 2;
    int direction = 1;  // 0 x, 1 y, 2 z
    Bounds bounds() const override;
};

// Convex hull of a mesh (the object's own MeshFilter mesh when sharedMesh is empty at
// the first step).
class MeshCollider : public Collider {
public:
    MeshPtr sharedMesh;
    bool convex = true;
    Bounds bounds() const override;
};

// The simulated world of one runtime: a frame system stepped in phase 2.
class PhysicsWorld : public FrameSystem {
public:
    virtual Vector3 gravity() const = 0;
    virtual void SetGravity(Vector3 g) = 0;
    // Nearest hit along the ray within maxDistance on the layers of layerMask (layer 2
    // never). Sees the scene as it is now, moved transforms included.
    virtual bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                         float maxDistance = std::numeric_limits<float>::infinity(),
                         int layerMask = kAllLayers) = 0;
    // Every hit, nearest first.
    virtual std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                               float maxDistance = std::numeric_limits<float>::infinity(),
                                               int layerMask = kAllLayers) = 0;
    // World box of a collider from the simulation, when it has one.
    virtual bool ColliderBounds(const Collider& c, Bounds& out) const = 0;
    // A collider or a body became enabled on an active object; the world finds them so.
    virtual void ColliderEnabled(Collider&) {}
    virtual void RigidbodyEnabled(Rigidbody&) {}
};

// A world with no simulation: nothing moves by itself, every ray misses.
std::unique_ptr<PhysicsWorld> MakeEmptyPhysicsWorld();

}  // namespace bs
