/*
 * Collects the forces a game asks for and answers where colliders are in world space. Forces and
 * torques only add up in a body's pending sums until the physics world takes them at its next
 * step. Each bounds() asks that world first and works from the transform and the shape's own
 * fields only when the world has no box, so the two paths stand in for each other. Enabling a body
 * or a collider announces it to the world. A world without simulation closes the file, and with it
 * the shape path is the one used.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>

namespace bs {

// Adds to the sum for its mode and changes no velocity here. TakePending hands the sums over and
// clears them, so two Force calls of (1, 0, 0) before a step arrive as one (2, 0, 0).
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    switch (mode) {
        case ForceMode::Force: pending_.force += force; break;
        case ForceMode::Impulse: pending_.impulse += force; break;
        case ForceMode::VelocityChange: pending_.velocityChange += force; break;
        case ForceMode::Acceleration: pending_.acceleration += force; break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    // The world takes a torque over the step and an angular impulse at once; the modes
    // that would skip the inertia are taken as their inertia-scaled kin.
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: pending_.torque += torque; break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: pending_.angularImpulse += torque; break;
    }
}

void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("useGravity", useGravity);
    v.Field("isKinematic", isKinematic);
    v.Field("freezeRotation", freezeRotation);
}

void Rigidbody::OnEnable() { runtime().physics().RigidbodyEnabled(*this); }

Rigidbody* Collider::attachedRigidbody() const {
    const uint64_t version = GameObject::StructureVersion();
    // A null result is cached too, which is why bodyKnown_ exists beside the pointer: without it a
    // static collider would walk its parents on every call.
    if (!bodyKnown_ || bodyVersion_ != version) {
        body_ = gameObject().GetComponentInParent<Rigidbody>();
        bodyVersion_ = version;
        bodyKnown_ = true;
    }
    return body_;
}

void Collider::OnEnable() { runtime().physics().ColliderEnabled(*this); }

namespace {

struct Box {
    // The corners start inside out, so the first point added replaces both; empty tells Get that
    // this has not happened yet.
    Vector3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
               std::numeric_limits<float>::max()};
    Vector3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
               std::numeric_limits<float>::lowest()};
    bool empty = true;
    void Add(Vector3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        empty = false;
    }
    Bounds Get(Vector3 fallback) const { return empty ? Bounds{fallback, {}} : Bounds::FromMinMax(lo, hi); }
};

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float Axis(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

Vector3 UnitAxis(int i) { return i == 0 ? Vector3::Right() : (i == 1 ? Vector3::Up() : Vector3::Forward()); }

// When this returns false the caller ignores out and computes the box itself.
bool FromWorld(const Collider& c, Bounds& out) { return c.runtime().physics().ColliderBounds(c, out); }

// Radius scale of a round shape: the larger of the two scales across its axis.
float RadiusScale(Vector3 scale, int axis) {
    Vector3 a = Abs(scale);
    // The modulo picks the other two axes: for axis 1 these are 2 and 0, so scale (2, 5, 3) gives
    // 3.
    float s0 = Axis(a, (axis + 1) % 3), s1 = Axis(a, (axis + 2) % 3);
    return std::max(s0, s1);
}

// Values outside 0 to 2 become y, the default direction; Axis and UnitAxis alone would treat them
// as z.
int ClampAxis(int direction) { return direction < 0 || direction > 2 ? 1 : direction; }

}  // namespace

Bounds Collider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    return {transform().position(), {}};
}

Bounds BoxCollider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    const Transform& t = transform();
    Vector3 h = Abs(size) * 0.5f;
    Box box;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs, so 0 to 7 visits each corner once. All eight
        // are needed because a turned box can have its extremes at any of them.
        Vector3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
        box.Add(t.TransformPoint(center + corner));
    }
    return box.Get(t.position());
}

Bounds SphereCollider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    const Transform& t = transform();
    Vector3 s = Abs(t.lossyScale());
    // A sphere stays a sphere under uneven scale, so the largest of the three scales sets its
    // radius.
    float r = std::fabs(radius) * std::max({s.x, s.y, s.z});
    return {t.TransformPoint(center), {r, r, r}};
}

Bounds CapsuleCollider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    const Transform& t = transform();
    int axis = ClampAxis(direction);
    Vector3 scale = t.lossyScale();
    float r = std::fabs(radius) * RadiusScale(scale, axis);
    // Half the straight part, without the round ends: height 2 and radius 0.5 at scale 1 give 1 -
    // 0.5 = 0.5. A capsule shorter than its two ends clamps to 0 and measures as a sphere.
    float half = std::max(0.0f, std::fabs(height) * 0.5f * std::fabs(Axis(scale, axis)) - r);
    Vector3 c = t.TransformPoint(center);
    Vector3 a = Abs(t.rotation() * UnitAxis(axis)) * half;
    return {c, a + Vector3{r, r, r}};
}

Bounds CylinderCollider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    const Transform& t = transform();
    int axis = ClampAxis(direction);
    Vector3 scale = t.lossyScale();
    float r = std::fabs(radius) * RadiusScale(scale, axis);
    float half = std::fabs(height) * 0.5f * std::fabs(Axis(scale, axis));
    Vector3 n = t.rotation() * UnitAxis(axis);
    // A disc of radius r across n reaches r·sqrt(1 - n_i²) along each world axis.
    auto disc = [r](float ni) { return r * std::sqrt(std::max(0.0f, 1.0f - ni * ni)); };
    // The axis and the disc each add their reach. Upright with radius 0.5 and height 2, n is (0,
    // 1, 0) and the half-extents are (0.5, 1, 0.5).
    Vector3 e = Abs(n) * half + Vector3{disc(n.x), disc(n.y), disc(n.z)};
    return {t.TransformPoint(center), e};
}

Bounds MeshCollider::bounds() const {
    Bounds b;
    if (FromWorld(*this, b)) return b;
    const Transform& t = transform();
    MeshPtr mesh = sharedMesh;
    if (!mesh)
        if (auto* f = gameObject().GetComponent<MeshFilter>()) mesh = f->mesh;
    // Without a mesh, or with one that has no vertices, the box stays empty and Get returns a
    // zero-size box at the object's position.
    Box box;
    if (mesh)
        for (const Vector3& v : mesh->vertices) box.Add(t.TransformPoint(v));
    return box.Get(t.position());
}

namespace {

class EmptyPhysicsWorld : public PhysicsWorld {
public:
    Vector3 gravity() const override { return gravity_; }
    void SetGravity(Vector3 g) override { gravity_ = g; }
    // A miss leaves the caller's RaycastHit untouched.
    bool Raycast(Vector3, Vector3, RaycastHit&, float, int) override { return false; }
    std::vector<RaycastHit> RaycastAll(Vector3, Vector3, float, int) override { return {}; }
    bool ColliderBounds(const Collider&, Bounds&) const override { return false; }

private:
    Vector3 gravity_{0, -9.81f, 0};
};

}  // namespace

std::unique_ptr<PhysicsWorld> MakeEmptyPhysicsWorld() { return std::make_unique<EmptyPhysicsWorld>(); }

}  // namespace bs
