/*
 * Gives the scene its physics by mirroring its colliders and rigidbodies into a Bullet world. Each
 * step and each usable ray first runs Sync, which compares every entry with its component and
 * passes on what changed. A step then simulates, writes poses and velocities back, gathers the
 * touching pairs, compares them with those of the step before and delivers the notices last, since
 * they run game code that may change the scene. Bullet holds raw pointers to the entries, so an
 * entry first leaves the world and is marked gone, and is freed later by Compact.
 */
#include "backend/bullet/PhysicsBullet.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/log.h"

namespace bs {

namespace {

// User index of a Bullet object: a body (compound of its solid colliders) or one collider.
constexpr int kBodyTag = 1;
// Bullet's user pointer is untyped, so the tag has to be read before it is cast: kBodyTag means a
// BodyEntry, and otherwise it is taken for a ColliderEntry.
constexpr int kColliderTag = 2;
// A pair starts touching when the surfaces meet, and lets go only once they part by
// more than the keep distance, so resting contacts do not flicker in and out.
constexpr float kTouchEnter = 1e-3f;
constexpr float kTouchKeep = 1e-2f;
// The least half extent or radius given to a primitive shape, so that a size or scale of zero
// still makes a shape with some volume.
constexpr float kMinExtent = 1e-4f;
// An upper limit: boxes and cylinders take less when they are thin, see Build.
constexpr float kBoxMargin = 0.04f;
// Hull margins lie outside the hull; kept small so cut pieces rest close to their mesh.
constexpr float kHullMargin = 0.01f;
// The step length assumed by a ray cast before the first step, when Sync needs one to work out
// damping.
constexpr float kDefaultStep = 0.02f;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 Bs(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion Bs(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Exact comparison, used to detect change. A quaternion and its negative count as different
// although they turn alike, which costs one needless update. A NaN is unequal to itself, so a
// broken rotation does not pass as unchanged and reaches the Finite test.
bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Axis(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Found once by dynamic_cast when the collider registers; from then on the component is reached by
// static_cast according to this value.
enum class Kind { Box, Sphere, Capsule, Cylinder, Mesh, Unknown };

// The settings a shape is built from. RefreshShape compares them with the last ones and rebuilds
// on a difference, so any new setting that Build reads has to be added here. The mesh counts by
// address: another mesh rebuilds the hull, vertices edited in place do not.
struct ShapeParams {
    Vector3 size;
    float radius = 0, height = 0;
    int direction = 1;
    const Mesh* mesh = nullptr;
    Vector3 scale;
    bool operator==(const ShapeParams&) const = default;
};

struct BodyEntry;

// The mirror of one collider component. Test ref before using the raw pointers beside it, since
// the component may have died since the last sync. seq grows with each registration and gives
// pairs and equal ray hits an order that does not depend on addresses.
struct ColliderEntry {
    Ref<Collider> ref;
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    uint64_t seq = 0;
    Kind kind = Kind::Unknown;
    std::unique_ptr<btCollisionShape> shape;  // null while the collider has no usable shape
    ShapeParams params;
    bool hasParams = false;
    bool warned = false;
    bool gone = false;
    // Placement while in the world: solids of a body sit in its compound, everything
    // else (static colliders, triggers) is a Bullet object of its own.
    BodyEntry* body = nullptr;
    // The value as last synced, which may lag behind the component's isTrigger. Leave has to see
    // the old value, because it decides whether the collider sits in a compound or stands alone.
    bool trigger = false;
    bool inWorld = false;
    std::unique_ptr<btCollisionObject> object3d;
    // World pose of an own object, or the offset inside the body for a solid.
    Vector3 pos;
    Quaternion rot;
    bool posed = false;
    // True for static colliders and for triggers, even a trigger that belongs to a body. Changing
    // body or trigger while inWorld is set would make Leave undo the wrong kind of placement.
    bool standalone() const { return !body || trigger; }
};

// The mirror of one rigidbody. Most fields remember what Bullet was last told, so that a sync with
// nothing changed makes hardly any calls; the flags say which parts have to be told again.
struct BodyEntry {
    Ref<Rigidbody> ref;
    Rigidbody* rb = nullptr;
    GameObject* object = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    // The position in this list is also the child index in the compound, which is how ColliderAt
    // turns an index reported by Bullet back into a collider.
    std::vector<ColliderEntry*> solids;  // in compound order
    bool gone = false;
    bool inWorld = false;
    bool dirty = true;         // the set or the shapes of the solids changed
    bool direct = false;       // one solid used as the body's shape, no compound
    bool offsetsMoved = false;
    bool propsSet = false;
    bool kinematic = false;
    bool freeze = false;
    bool gravitySet = false;
    bool warnedMass = false;
    bool warnedPose = false;
    float mass = 1;
    Vector3 appliedGravity;
    // Negative starting values match no real step length, so the first ApplyProps is sure to set
    // the damping.
    float drag = -1, angularDrag = -1, dampingDt = -1;
    // Transform pose as last read from or written to the scene: anything else means
    // the game moved the object.
    Vector3 pos;
    Quaternion rot;
    bool posed = false;
    // Taken at the end of the sync before a step. After the step the solver has already changed
    // the velocities, so the speed at which two bodies met would be lost.
    Vector3 velocityBeforeStep;
};

struct Side {
    BodyEntry* body;
    bool trigger;
    bool empty;
};

// A static collider gives a null body. A trigger on a body gives that body, which is how the pair
// tests recognise a trigger and the solids of its own body as one side.
Side SideOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyTag) {
        auto* b = static_cast<BodyEntry*>(o->getUserPointer());
        return {b, false, b->solids.empty()};
    }
    auto* c = static_cast<ColliderEntry*>(o->getUserPointer());
    return {c->body, c->trigger, false};
}

// Pairs that can never matter: two static colliders, or parts of one body.
bool PairPossible(const btCollisionObject* a, const btCollisionObject* b) {
    Side sa = SideOf(a), sb = SideOf(b);
    if (sa.body && sa.body == sb.body) return false;
    return sa.body || sb.body;
}

// A trigger pair needs a body on one side (kinematic counts); a contact a moving one.
bool PairWanted(const btCollisionObject* a, const btCollisionObject* b) {
    Side sa = SideOf(a), sb = SideOf(b);
    if (sa.body && sa.body == sb.body) return false;
    if (!sa.body && !sb.body) return false;
    // A body without solids still has a Bullet object with an empty shape, and that must not touch
    // anything.
    if (sa.empty || sb.empty) return false;
    if (sa.trigger || sb.trigger) return true;
    // A kinematic body against a static wall is no contact, since neither can be pushed; with a
    // trigger on either side the line above has already accepted the pair.
    return (sa.body && !sa.body->kinematic) || (sb.body && !sb.body->kinematic);
}

// Uses the game's own rule for which overlapping pairs get contact points. GatherTouches and
// CarryTouching ask the same function, so the three agree on what counts as a pair.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Bullet's own test skips static-kinematic pairs, which triggers need.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override { return PairWanted(a, b); }
};

// Bullet asks this callback instead of comparing groups and masks, so the filter values passed
// when objects are added do not decide anything.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return PairPossible(static_cast<const btCollisionObject*>(p0->m_clientObject),
                            static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
};

// Maps a Bullet object and child index to a collider. With a single solid the index is ignored,
// because a shape used directly has no children to number. An index outside the list gives null,
// and callers must skip it.
ColliderEntry* ColliderAt(const btCollisionObject* o, int index) {
    if (o->getUserIndex() != kBodyTag) return static_cast<ColliderEntry*>(o->getUserPointer());
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (b->solids.size() == 1) return b->solids[0];
    if (index < 0 || index >= static_cast<int>(b->solids.size())) return nullptr;
    return b->solids[static_cast<size_t>(index)];
}

// The ignored layer is not met even when its bit is in the mask. The range test keeps the shift
// within 32 bits. Mask 9 has bits 0 and 3 set, so layers 0 and 3 pass unless one is the ignored
// layer.
bool LayerMet(int layer, int mask) {
    if (layer == kIgnoreRaycastLayer || layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(mask) >> layer) & 1u;
}

// Bullet damps by (1 - d)^dt; a drag c takes max(0, 1 - c·dt) off each step.
float DampingFor(float drag, float dt) {
    // With drag 2 and a step of 0.02, f is 0.96 and the result is 1 - 0.96^50, about 0.87; Bullet
    // then takes 0.13^0.02, which is 0.96 again. With drag 60, f falls below zero and the body
    // stops in one step.
    float f = 1.0f - std::max(0.0f, drag) * dt;
    if (f <= 0) return 1.0f;
    return 1.0f - std::pow(f, 1.0f / dt);
}

// Two colliders that touch. lo and hi are the seq values of a and b, with a the smaller, so a pair
// has one spelling and lists can be sorted by it. The entry pointers stay valid because Leave
// removes a collider's touches from previous.
struct Touch {
    uint64_t lo, hi;
    ColliderEntry* a;
    ColliderEntry* b;
    float distance;
    Vector3 point;
};

enum class NoticeKind { TriggerEnter, TriggerExit, Collision };

// A message waiting for delivery. It holds references to components and copies of the velocities,
// not entries, because an earlier receiver may destroy a collider and have its entry freed.
struct Notice {
    NoticeKind kind;
    Ref<Collider> a, b;
    Ref<Rigidbody> bodyA, bodyB;
    Vector3 point;
    Vector3 velocityA, velocityB;
};

// A ray hit before it is turned into the game's form; fraction runs from 0 at the start of the ray
// to 1 at its end.
struct RayHitRaw {
    ColliderEntry* entry;
    float fraction;
    btVector3 normal;
};

// Resolves a ray result to the collider met and filters it by layer.
struct RayFilter : btCollisionWorld::RayResultCallback {
    explicit RayFilter(int mask) : layerMask(mask) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The solids of one body may lie on different layers, so a body is only tested for having
        // any; Resolve checks the layer of the one that was hit.
        if (o->getUserIndex() == kBodyTag) return !static_cast<BodyEntry*>(o->getUserPointer())->solids.empty();
        return LayerMet(static_cast<ColliderEntry*>(o->getUserPointer())->object->layer, layerMask);
    }
    ColliderEntry* Resolve(const btCollisionWorld::LocalRayResult& r) const {
        // For a compound Bullet puts the child's index in m_triangleIndex. A plain shape has no
        // such record, and the -1 is ignored by ColliderAt for single solids.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = ColliderAt(r.m_collisionObject, index);
        if (!e || !LayerMet(e->object->layer, layerMask)) return nullptr;
        return e;
    }
    static btVector3 Normal(const btCollisionWorld::LocalRayResult& r, bool inWorld) {
        btVector3 n = r.m_hitNormalLocal;
        if (!inWorld) n = r.m_collisionObject->getWorldTransform().getBasis() * n;
        // A near-zero normal is returned as it is, since normalizing it would divide by almost
        // nothing.
        return n.fuzzyZero() ? n : n.normalized();
    }
    int layerMask;
};

// Keeps the nearest accepted hit. When two are equally far, the collider registered first wins, so
// the answer does not hang on the order in which Bullet visits objects.
struct ClosestRay : RayFilter {
    using RayFilter::RayFilter;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderEntry* e = Resolve(r);
        // Returning the unchanged fraction leaves the ray at its present length, so a collider on
        // a layer outside the mask does not hide what lies behind it.
        if (!e) return m_closestHitFraction;
        if (best.entry && (r.m_hitFraction > best.fraction ||
                           (r.m_hitFraction == best.fraction && e->seq > best.entry->seq)))
            return m_closestHitFraction;
        best = {e, r.m_hitFraction, Normal(r, normalInWorldSpace)};
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
    RayHitRaw best{nullptr, 1, {0, 0, 0}};
};

// Collects every accepted hit. It returns the untouched fraction of 1, so Bullet does not shorten
// the ray and goes on to what is farther away. The vector belongs to the caller and has to outlive
// the cast.
struct AllRay : RayFilter {
    AllRay(int mask, std::vector<RayHitRaw>& out) : RayFilter(mask), hits(out) {}
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (ColliderEntry* e = Resolve(r)) {
            hits.push_back({e, r.m_hitFraction, Normal(r, normalInWorldSpace)});
            m_collisionObject = r.m_collisionObject;
        }
        return m_closestHitFraction;
    }
    std::vector<RayHitRaw>& hits;
};

// Asks Bullet afresh whether two colliders are within the keep distance of each other.
struct TouchProbe : btCollisionWorld::ContactResultCallback {
    TouchProbe(const ColliderEntry* x, const ColliderEntry* y) : a(x), b(y) { m_closestDistanceThreshold = kTouchKeep; }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > kTouchKeep) return 0;
        const ColliderEntry* c0 = ColliderAt(w0->getCollisionObject(), w0->m_index);
        const ColliderEntry* c1 = ColliderAt(w1->getCollisionObject(), w1->m_index);
        // A test between two compounds reports points of all their children, so only points
        // between the two colliders asked about count, and Bullet may name them in either order.
        if ((c0 == a && c1 == b) || (c0 == b && c1 == a)) met = true;
        return 0;
    }
    const ColliderEntry* a;
    const ColliderEntry* b;
    bool met = false;
};

// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms, about
// 4 MB written through at start; a busy belt needs a few hundred. Past the pools Bullet
// takes the heap, so nothing but the memory changes.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1024;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

// Bullet's hull computer snaps the points onto a grid of kHullGrid steps across their box
// and keeps the corners of the hull of the snapped points. Snapping the same way and
// keeping the corners of the distinct snapped points gives that very hull (same corners,
// to the bit) at a fraction of the cost.
constexpr btScalar kHullGrid = 10216;

// A vertex in whole grid steps from the centre of the box, so each coordinate lies within about
// 5108 of zero, half of kHullGrid.
struct GridPoint {
    int32_t x, y, z;
    bool operator==(const GridPoint&) const = default;
};
// Coordinates go through uint32_t so that a negative y does not spread its sign bits over the half
// that holds x. The shifts and multiplication carry differences down to the low bits, which are
// the ones the table's mask uses.
size_t GridHash(const GridPoint& g) {
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(g.x)) << 32) ^ static_cast<uint32_t>(g.y);
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(g.z)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

// Grid points met so far: open addressing, a few hundred entries a hull.
class GridSet {
public:
    // The size is a power of two, so a mask can replace the remainder, and at least twice the
    // expected count, so Insert's endless probing always meets a free slot. For 100 points it
    // grows from 64 to 256. Inserting far more than expected would break this.
    void Reset(size_t expected) {
        size_t cap = 64;
        while (cap < expected * 2) cap <<= 1;
        slots_.assign(cap, Slot{});
    }
    // False when the point was there already.
    bool Insert(const GridPoint& g) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = GridHash(g) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {g, true};
                return true;
            }
            if (s.point == g) return false;
        }
    }

private:
    // The flag is needed because the zero point is a valid grid point and cannot mark an empty
    // slot.
    struct Slot {
        GridPoint point{};
        bool used = false;
    };
    std::vector<Slot> slots_;
};

// The corners of the hull of distinct grid points, found exactly (the grid keeps every
// product well inside 64 bits): quickhull over triangles, then a point is a corner when
// three of the edges meeting there fold (fewer: it sits inside a face or an edge). Flat and thinner sets take their outline in the plane, or a line's two ends.
class GridHull {
public:
    // corner[i] tells whether points[i] is a corner of their hull.
    void Corners(const std::vector<GridPoint>& points, std::vector<uint8_t>& corner) {
        const int n = static_cast<int>(points.size());
        pts_.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) pts_[i] = {points[i].x, points[i].y, points[i].z};
        corner.assign(points.size(), 0);
        faces_.clear();
        // One or two distinct points are all corners, and none leaves the result empty. From here
        // on at least three distinct points exist, so b below is always found.
        if (n <= 2) {
            for (int i = 0; i < n; ++i) corner[i] = 1;
            return;
        }
        // The smallest point by x, then y, then z: surely a corner, and an end if all the points
        // lie on a line.
        int a = 0;
        for (int i = 1; i < n; ++i)
            if (Less(P(i), P(a))) a = i;
        int b = -1;
        int64_t best = 0;
        for (int i = 0; i < n; ++i) {
            int64_t d = Len2(Sub(P(i), P(a)));
            if (d > best) best = d, b = i;
        }
        int c = -1;
        best = 0;
        for (int i = 0; i < n; ++i) {
            // The squared length of this cross product grows with the distance from the line
            // through a and b, so the largest marks the farthest point, and zero for all means
            // that they share a line.
            int64_t d = Len2(Cross(Sub(P(b), P(a)), Sub(P(i), P(a))));
            if (d > best) best = d, c = i;
        }
        if (c < 0) {  // all on one line: its two ends
            corner[a] = corner[b] = 1;
            return;
        }
        const V plane = Cross(Sub(P(b), P(a)), Sub(P(c), P(a)));
        int d = -1;
        best = 0;
        for (int i = 0; i < n; ++i) {
            // Distance from the plane of a, b and c, up to a constant factor and on either side.
            // If it is zero for every point there is no volume to build on, and the outline in the
            // plane is taken instead.
            int64_t o = Dot(plane, Sub(P(i), P(a)));
            if (o < 0) o = -o;
            if (o > best) best = o, d = i;
        }
        if (d < 0) {
            Flat(plane, corner);
            return;
        }
        Build(a, b, c, d);
        // A corner has three edges or more that fold; a point inside a face has none and
        // one inside an edge two.
        folds_.assign(points.size(), 0);
        for (size_t fi = 0; fi < faces_.size(); ++fi) {
            const Face& f = faces_[fi];
            if (!f.alive) continue;
            for (int k = 0; k < 3; ++k) {
                const size_t nb = static_cast<size_t>(f.nb[k]);
                if (nb < fi) continue;  // each edge once
                const Face& g = faces_[nb];
                // Finds the neighbour's vertex that is not on the shared edge. If it lies exactly
                // in this face's plane, the edge is only a seam between triangles. A cube has 12
                // triangles and 18 edges, of which 6 are such seams; the other 12 give each of the
                // 8 corners three folds.
                int apart = 0;
                while (g.v[apart] == f.v[k] || g.v[apart] == f.v[(k + 1) % 3]) ++apart;
                if (Above(f, g.v[apart]) == 0) continue;
                ++folds_[static_cast<size_t>(f.v[k])];
                ++folds_[static_cast<size_t>(f.v[(k + 1) % 3])];
            }
        }
        for (int i = 0; i < n; ++i) corner[i] = folds_[static_cast<size_t>(i)] >= 3;
    }

private:
    struct V {
        int64_t x, y, z;
    };
    // A triangle with its vertices ordered so that n points out of the hull; off completes the
    // plane, and a point p is outside when n·p exceeds off. head starts the list of points waiting
    // above the face, linked through next_, and far is the farthest of them.
    struct Face {
        int v[3];
        int nb[3];  // across the edge v[k] -> v[k+1]
        V n;
        int64_t off;
        int head = -1, far = -1;
        int64_t farDist = 0;
        bool alive = true;
        // Holds the round's stamp when the face is visible from the current apex and the negated
        // stamp when it was tested and is not. Stamps begin at 1, so 0 means untested and nothing
        // has to be reset between rounds.
        int seen = 0;
    };
    static V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    // Differences reach about 10216, so a component here stays under 2·10216², about 2.1e8, and
    // the squared length of the result under about 1.4e17, far below the 9.2e18 that 64 bits hold.
    static V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    static int64_t Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static int64_t Len2(V a) { return Dot(a, a); }
    static bool Less(V a, V b) { return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z; }
    const V& P(int i) const { return pts_[static_cast<size_t>(i)]; }
    // Positive outside the face, zero exactly in its plane, negative inside. The value is the
    // distance times the length of n, so it can rank points over one face but not compare faces.
    int64_t Above(const Face& f, int i) const { return Dot(f.n, P(i)) - f.off; }

    // Appending may move the whole vector, so a Face reference taken before this call must not be
    // used after it. The neighbours start at -1 and have to be filled in by the caller.
    int AddFace(int a, int b, int c) {
        Face f;
        f.v[0] = a, f.v[1] = b, f.v[2] = c;
        f.nb[0] = f.nb[1] = f.nb[2] = -1;
        f.n = Cross(Sub(P(b), P(a)), Sub(P(c), P(a)));
        f.off = Dot(f.n, P(a));
        faces_.push_back(f);
        return static_cast<int>(faces_.size()) - 1;
    }
    // Puts the point at the front of the face's waiting list and keeps track of the farthest,
    // which becomes the apex when the face's turn comes.
    void Give(int face, int point, int64_t dist) {
        Face& f = faces_[static_cast<size_t>(face)];
        next_[static_cast<size_t>(point)] = f.head;
        f.head = point;
        if (dist > f.farDist) f.farDist = dist, f.far = point;
    }
    // The point goes to the first of these faces it lies strictly above; none: it is inside.
    void Place(int point, int firstFace) {
        for (size_t k = static_cast<size_t>(firstFace); k < faces_.size(); ++k) {
            const int64_t h = Above(faces_[k], point);
            if (h > 0) {
                Give(static_cast<int>(k), point, h);
                return;
            }
        }
    }

    // Starts from a tetrahedron and pushes it out to the farthest waiting point of one face after
    // another. New faces go to the end of faces_, so the single loop reaches them too, and it
    // finishes when no live face has a point above it.
    void Build(int a, int b, int c, int d) {
        const int n = static_cast<int>(pts_.size());
        next_.assign(static_cast<size_t>(n), -1);
        // Each row is a face and then the vertex opposite. If that vertex lies above the face, the
        // winding points inwards, and the face is made again with two vertices swapped.
        const int quad[4][4] = {{a, b, c, d}, {a, d, b, c}, {b, d, c, a}, {c, d, a, b}};
        for (const auto& q : quad) {
            int f = AddFace(q[0], q[1], q[2]);
            if (Above(faces_[static_cast<size_t>(f)], q[3]) > 0) {
                faces_.pop_back();
                AddFace(q[0], q[2], q[1]);
            }
        }
        for (size_t i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                // Two faces with outward windings run along a shared edge in opposite directions,
                // so the neighbour across u to w is the face that contains w to u.
                const int u = faces_[i].v[k], w = faces_[i].v[(k + 1) % 3];
                for (size_t j = 0; j < 4; ++j)
                    for (int m = 0; m < 3; ++m)
                        if (faces_[j].v[m] == w && faces_[j].v[(m + 1) % 3] == u) faces_[i].nb[k] = static_cast<int>(j);
            }
        for (int i = 0; i < n; ++i)
            if (i != a && i != b && i != c && i != d) Place(i, 0);
        // For a point on the rim of a hole, these hold the new face whose rim edge starts there
        // and the one whose rim edge ends there.
        startAt_.assign(static_cast<size_t>(n), -1);
        endAt_.assign(static_cast<size_t>(n), -1);
        int stamp = 0;
        for (size_t fi = 0; fi < faces_.size(); ++fi) {
            if (!faces_[fi].alive || faces_[fi].far < 0) continue;
            const int apex = faces_[fi].far;
            ++stamp;
            // The faces the apex sees, from this one outwards.
            visible_.clear();
            visible_.push_back(static_cast<int>(fi));
            faces_[fi].seen = stamp;
            // The list grows while it is walked, spreading from neighbour to neighbour. No face is
            // added to faces_ in this loop, so the references stay good.
            for (size_t k = 0; k < visible_.size(); ++k) {
                const Face& f = faces_[static_cast<size_t>(visible_[k])];
                for (int nb : f.nb) {
                    Face& g = faces_[static_cast<size_t>(nb)];
                    if (g.seen == stamp || g.seen == -stamp) continue;
                    // Strictly above: a face in the same plane as the apex is left standing. One
                    // flat side can therefore consist of several triangles, which is why Corners
                    // counts folds and not mere edges.
                    if (Above(g, apex) > 0) {
                        g.seen = stamp;
                        visible_.push_back(nb);
                    } else {
                        g.seen = -stamp;
                    }
                }
            }
            // A new face on every edge between a seen face and one unseen.
            const int firstNew = static_cast<int>(faces_.size());
            for (int vf : visible_)
                for (int k = 0; k < 3; ++k) {
                    const Face& f = faces_[static_cast<size_t>(vf)];
                    const int nb = f.nb[k];
                    if (faces_[static_cast<size_t>(nb)].seen == stamp) continue;
                    // Copied, along with nb, before AddFace may move the faces and leave f
                    // dangling.
                    const int u = f.v[k], w = f.v[(k + 1) % 3];
                    const int nf = AddFace(u, w, apex);
                    Face& out = faces_[static_cast<size_t>(nb)];
                    // The unseen face still names the face about to die as its neighbour; the
                    // entry for this edge is found by its reversed direction and pointed at the
                    // new face.
                    for (int m = 0; m < 3; ++m)
                        if (out.v[m] == w && out.v[(m + 1) % 3] == u) out.nb[m] = nf;
                    faces_[static_cast<size_t>(nf)].nb[0] = nb;
                    startAt_[static_cast<size_t>(u)] = nf;
                    endAt_[static_cast<size_t>(w)] = nf;
                }
            for (size_t k = static_cast<size_t>(firstNew); k < faces_.size(); ++k) {
                Face& f = faces_[k];
                // New faces form a fan round the apex. With rim edges p to q and q to r, the face
                // on p to q meets the one that starts at q, and that one finds the first through
                // the face that ends at q.
                f.nb[1] = startAt_[static_cast<size_t>(f.v[1])];  // across w -> apex
                f.nb[2] = endAt_[static_cast<size_t>(f.v[0])];    // across apex -> u
            }
            for (int vf : visible_) {
                Face& f = faces_[static_cast<size_t>(vf)];
                f.alive = false;
                for (int p = f.head; p >= 0;) {
                    // Read before Place, which links the point into another face's list and
                    // overwrites its next_ entry.
                    const int nextP = next_[static_cast<size_t>(p)];
                    // Points waiting on a removed face are offered to the new faces only. One that
                    // lies above none of them is now inside the hull and is dropped; the apex has
                    // become a vertex and needs no place.
                    if (p != apex) Place(p, firstNew);
                    p = nextP;
                }
                f.head = f.far = -1;
            }
        }
    }

    // Every point on one plane: the outline, taken on the two axes the plane leans on least.
    void Flat(V plane, std::vector<uint8_t>& corner) {
        const int64_t ax = plane.x < 0 ? -plane.x : plane.x, ay = plane.y < 0 ? -plane.y : plane.y,
                      az = plane.z < 0 ? -plane.z : plane.z;
        // Dropping the axis along which the normal is longest keeps the projection from folding
        // the plane into a line, so distinct points stay distinct.
        const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        const int n = static_cast<int>(pts_.size());
        flat_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            V p = P(i);
            flat_[static_cast<size_t>(i)] = drop == 0 ? Flat2{p.y, p.z, i} : drop == 1 ? Flat2{p.x, p.z, i} : Flat2{p.x, p.y, i};
        }
        std::sort(flat_.begin(), flat_.end(), [](const Flat2& l, const Flat2& r) { return l.u != r.u ? l.u < r.u : l.v < r.v; });
        // Positive when o, p, q turn left, zero when they lie on one line.
        auto turn = [](const Flat2& o, const Flat2& p, const Flat2& q) {
            return (p.u - o.u) * (q.v - o.v) - (p.v - o.v) * (q.u - o.u);
        };
        chain_.clear();
        // The first pass runs left to right for the lower side and the second comes back for the
        // upper. base keeps a pass from removing points of the one before it.
        for (int pass = 0; pass < 2; ++pass) {
            const size_t base = chain_.size();
            for (int k = 0; k < n; ++k) {
                const Flat2& q = flat_[static_cast<size_t>(pass == 0 ? k : n - 1 - k)];
                while (chain_.size() >= base + 2 && turn(chain_[chain_.size() - 2], chain_.back(), q) <= 0) chain_.pop_back();
                chain_.push_back(q);
            }
            // The last point of a pass is the first of the other one, so it is dropped to appear
            // once.
            chain_.pop_back();
        }
        for (const Flat2& q : chain_) corner[static_cast<size_t>(q.i)] = 1;
    }
    // A point on the two axes kept, with its index in the input so that the result can be marked
    // there.
    struct Flat2 {
        int64_t u, v;
        int i;
    };

    std::vector<V> pts_;
    std::vector<Face> faces_;
    std::vector<int> next_, visible_, startAt_, endAt_;
    std::vector<int> folds_;
    std::vector<Flat2> flat_, chain_;
};

// Scratch for building hulls, kept from one to the next.
struct HullScratch {
    GridSet seen;
    GridHull hull;
    std::vector<GridPoint> grid;
    std::vector<uint8_t> corner;
};

// The snapped corners of the hull of the scaled vertices, in the order first met, and the
// box of the vertices as they were.
void SnappedHull(const std::vector<Vector3>& vertices, const btVector3& scale, std::vector<btVector3>& out,
                 btVector3& lo, btVector3& hi, HullScratch& scratch) {
    out.clear();
    lo = btVector3(btScalar(1e30), btScalar(1e30), btScalar(1e30));
    hi = btVector3(btScalar(-1e30), btScalar(-1e30), btScalar(-1e30));
    // With no vertices the box is left inside out, lo above hi, and must not be used.
    if (vertices.empty()) return;
    out.reserve(vertices.size());
    for (const Vector3& v : vertices) {
        // out holds the scaled vertices first and is refilled with the corners at the end.
        btVector3 p = Bt(v) * scale;
        out.push_back(p);
        lo.setMin(p);
        hi.setMax(p);
    }
    btVector3 s = hi - lo;
    int maxAxis = s.maxAxis(), minAxis = s.minAxis();
    // The three axes have to differ for medAxis to be what remains of 3. A box of 4 by 1 by 2
    // gives max 0, min 1 and med 2.
    if (minAxis == maxAxis) minAxis = (maxAxis + 1) % 3;
    int medAxis = 3 - maxAxis - minAxis;
    s /= kHullGrid;
    // Taking the axes as med, max, min mirrors space when that order is an odd permutation;
    // negating all three steps turns it back. For max 0 and med 2 the order is even and nothing
    // changes.
    if ((medAxis + 1) % 3 != maxAxis) s *= -1;
    const btVector3 step = s;
    for (int k = 0; k < 3; ++k)
        if (s[k] != 0) s[k] = btScalar(1) / s[k];
    const btVector3 center = (lo + hi) * btScalar(0.5);

    GridSet& seen = scratch.seen;
    std::vector<GridPoint>& grid = scratch.grid;
    seen.Reset(out.size());
    grid.clear();
    for (size_t i = 0; i < out.size(); ++i) {
        btVector3 q = (out[i] - center) * s;
        // The cast cuts towards zero, so 5107.9 becomes 5107 and -5107.9 becomes -5107.
        GridPoint g{static_cast<int32_t>(q[medAxis]), static_cast<int32_t>(q[maxAxis]), static_cast<int32_t>(q[minAxis])};
        // Vertices that fall on the same grid point count once, as the hull code requires distinct
        // points; the first one met sets the order.
        if (seen.Insert(g)) grid.push_back(g);
    }
    scratch.hull.Corners(grid, scratch.corner);
    out.clear();
    for (size_t i = 0; i < grid.size(); ++i) {
        if (!scratch.corner[i]) continue;
        btVector3 c;
        c[medAxis] = btScalar(grid[i].x);
        c[maxAxis] = btScalar(grid[i].y);
        c[minAxis] = btScalar(grid[i].z);
        // The same signed steps and the same axis order as above take the grid values back to
        // scaled space.
        out.push_back(c * step + center);
    }
}

// A hull of snapped points whose box is that of the points before snapping, as Bullet's
// own is: it takes its box from the points given and keeps it when it swaps them for
// its snapped corners (the box decides the inertia and the bounds).
class SnappedHullShape : public btConvexHullShape {
public:
    // Needs at least one point, since it takes the address of the first. The base class makes its
    // own copy, so the caller may reuse the vector.
    explicit SnappedHullShape(const std::vector<btVector3>& points)
        : btConvexHullShape(&points[0].getX(), static_cast<int>(points.size()), static_cast<int>(sizeof(btVector3))) {}
    // Builds the present margin into the box, so the margin has to be set first.
    void SetBox(const btVector3& lo, const btVector3& hi) {
        const btScalar m = getMargin();
        setCachedLocalAabb(lo - btVector3(m, m, m), hi + btVector3(m, m, m));
    }
};

}  // namespace

// The world uses the dispatcher, broadphase, solver and configuration that stand before it, so
// they have to be declared first: members are built in this order and destroyed in reverse.
struct PhysicsBullet::Impl {
    btDefaultCollisionConfiguration config{PoolSizes()};
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    // The shape of a body that has no solids, so that its Bullet object has one at any time. It is
    // shared by all such bodies.
    btCompoundShape emptyShape{false};

    std::vector<std::unique_ptr<btCollisionShape>> retired;  // freed once no body holds them
    // Held by pointer so that an entry keeps its address when the vector grows: Bullet, the
    // indexes, the solids lists and the touches all refer to it.
    std::vector<std::unique_ptr<ColliderEntry>> colliders;   // first-enabled order
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    // Keyed by address, which a new component may get after an old one died; a match therefore
    // counts only when the entry's ref still leads to that component.
    std::unordered_map<const Collider*, ColliderEntry*> colliderIndex;
    std::unordered_map<const Rigidbody*, BodyEntry*> bodyIndex;
    uint64_t nextSeq = 1;
    bool needsCompact = false;
    // Set after a step, because the bodies have moved since Bullet last worked out their boxes,
    // and cleared by the first ray after it.
    bool aabbsStale = false;
    bool warnedRay = false;
    Vector3 gravity{0, -9.81f, 0};
    float lastDt = kDefaultStep;

    // The touches of the last finished step and of the one in progress. previous has to stay
    // sorted by lo and hi for the searches and for the merge.
    std::vector<Touch> previous, current;
    std::vector<Notice> notices;
    std::vector<Ref<Component>> receivers;
    std::vector<RayHitRaw> rayHits;
    std::vector<btVector3> hullPoints;
    HullScratch hullScratch;

    Impl() {
        // Bullet then refreshes the boxes of active objects only, and static ones cost nothing per
        // step. In return PoseStandalone has to update a box itself whenever it moves one.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(Bt(gravity));
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        // The world touches its objects when it goes, so they leave it first.
        for (auto& b : bodies)
            if (b->inWorld) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->inWorld && c->standalone() && c->object3d) world.removeCollisionObject(c->object3d.get());
    }

    // One warning per collider for its whole life, whatever the cause, so a fault that lasts does
    // not fill the log at every sync.
    void Warn(ColliderEntry& e, const std::string& what) {
        if (e.warned) return;
        e.warned = true;
        Log("Physics: collider on '" + e.object->name + "' " + what);
    }

    // ---- registration -----------------------------------------------------------

    void Register(Collider& c) {
        auto it = colliderIndex.find(&c);
        if (it != colliderIndex.end()) {
            // Enabling a known collider again needs nothing here: the next Sync sees that it is
            // active and puts it back. If the address belongs to another component by now, the old
            // entry goes first.
            if (it->second->ref.get() == &c) return;
            DestroyCollider(*it->second);
        }
        auto e = std::make_unique<ColliderEntry>();
        e->ref = Ref<Collider>(&c);
        e->collider = &c;
        e->object = &c.gameObject();
        e->seq = nextSeq++;
        if (dynamic_cast<BoxCollider*>(&c)) e->kind = Kind::Box;
        else if (dynamic_cast<SphereCollider*>(&c)) e->kind = Kind::Sphere;
        else if (dynamic_cast<CapsuleCollider*>(&c)) e->kind = Kind::Capsule;
        else if (dynamic_cast<CylinderCollider*>(&c)) e->kind = Kind::Cylinder;
        else if (dynamic_cast<MeshCollider*>(&c)) e->kind = Kind::Mesh;
        colliderIndex[&c] = e.get();
        colliders.push_back(std::move(e));
        Compact();
    }

    BodyEntry& BodyFor(Rigidbody& rb) {
        auto it = bodyIndex.find(&rb);
        if (it != bodyIndex.end()) {
            if (it->second->ref.get() == &rb) return *it->second;
            // This marks the old entry gone but does not call Compact: Sync gets here while it
            // holds references to entries, and freeing any now would pull them away.
            DestroyBody(*it->second);
        }
        auto b = std::make_unique<BodyEntry>();
        b->ref = Ref<Rigidbody>(&rb);
        b->rb = &rb;
        b->object = &rb.gameObject();
        // Mass 1 and this inertia only serve to create the body; propsSet is still false, so the
        // first ApplyProps replaces them.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0.1f, 0.1f, 0.1f));
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserPointer(b.get());
        b->body->setUserIndex(kBodyTag);
        // Gravity is set per body, so a body without it keeps none when the world's changes.
        b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // No sleeping: moved static colliders and removed supports would not wake a body.
        b->body->forceActivationState(DISABLE_DEACTIVATION);
        BodyEntry& ref = *b;
        bodyIndex[&rb] = b.get();
        bodies.push_back(std::move(b));
        return ref;
    }

    // Forgets the touches of a collider that leaves. It therefore causes no exit notice, and if it
    // comes back while overlapping it is announced as a new touch.
    void PurgeTouches(const ColliderEntry* e) {
        std::erase_if(previous, [e](const Touch& t) { return t.a == e || t.b == e; });
    }

    // Takes a collider out of the world but keeps its entry. A solid cannot be removed by itself:
    // its body is marked dirty and the compound is rebuilt without it in SyncBody.
    void Leave(ColliderEntry& e) {
        if (!e.inWorld) return;
        if (e.standalone()) {
            if (e.object3d) world.removeCollisionObject(e.object3d.get());
        } else if (e.body) {
            e.body->dirty = true;
        }
        e.inWorld = false;
        e.posed = false;
        PurgeTouches(&e);
    }

    // Takes the collider out for good but does not free the entry, so callers may still be walking
    // the list; Compact frees it.
    void DestroyCollider(ColliderEntry& e) {
        if (e.gone) return;
        Leave(e);
        // A body's compound may still point at the shape until its next rebuild.
        if (e.shape) retired.push_back(std::move(e.shape));
        auto it = colliderIndex.find(e.collider);
        if (it != colliderIndex.end() && it->second == &e) colliderIndex.erase(it);
        e.gone = true;
        needsCompact = true;
    }

    // Clearing posed makes the body take the transform's pose afresh when it returns, even if that
    // did not change meanwhile.
    void LeaveBody(BodyEntry& b) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.posed = false;
    }

    void DestroyBody(BodyEntry& b) {
        if (b.gone) return;
        LeaveBody(b);
        for (auto& c : colliders)
            if (c->body == &b) {
                // Leave before clearing the body: without a body the collider would look
                // standalone, and Leave would treat it as a Bullet object of its own. A collider
                // that lives on is placed again by the next Sync.
                Leave(*c);
                c->body = nullptr;
            }
        if (b.compound) retired.push_back(std::move(b.compound));
        auto it = bodyIndex.find(b.rb);
        if (it != bodyIndex.end() && it->second == &b) bodyIndex.erase(it);
        b.gone = true;
        needsCompact = true;
    }

    // The one place that frees entries. Call it only when no loop over the lists is running and no
    // reference to an entry is still needed.
    void Compact() {
        if (!needsCompact) return;
        needsCompact = false;
        std::erase_if(colliders, [](const auto& e) { return e->gone; });
        std::erase_if(bodies, [](const auto& b) { return b->gone; });
    }

    // ---- shapes -----------------------------------------------------------------

    Vector3 CenterOf(const ColliderEntry& e) const {
        switch (e.kind) {
            case Kind::Box: return static_cast<const BoxCollider*>(e.collider)->center;
            case Kind::Sphere: return static_cast<const SphereCollider*>(e.collider)->center;
            case Kind::Capsule: return static_cast<const CapsuleCollider*>(e.collider)->center;
            case Kind::Cylinder: return static_cast<const CylinderCollider*>(e.collider)->center;
            default: return {};
        }
    }

    void ReadParams(ColliderEntry& e, ShapeParams& p) {
        // The whole scale down from the root, so scaling any ancestor also changes the parameters
        // and rebuilds the shape.
        p.scale = e.collider->transform().lossyScale();
        switch (e.kind) {
            case Kind::Box: p.size = static_cast<BoxCollider*>(e.collider)->size; break;
            case Kind::Sphere: p.radius = static_cast<SphereCollider*>(e.collider)->radius; break;
            case Kind::Capsule: {
                auto* c = static_cast<CapsuleCollider*>(e.collider);
                p.radius = c->radius, p.height = c->height, p.direction = c->direction;
                break;
            }
            case Kind::Cylinder: {
                auto* c = static_cast<CylinderCollider*>(e.collider);
                p.radius = c->radius, p.height = c->height, p.direction = c->direction;
                break;
            }
            case Kind::Mesh: {
                auto* m = static_cast<MeshCollider*>(e.collider);
                // The object's own mesh is taken once, when the collider first takes part.
                if (!m->sharedMesh && !e.hasParams)
                    if (auto* f = m->gameObject().GetComponent<MeshFilter>()) m->sharedMesh = f->mesh;
                p.mesh = m->sharedMesh.get();
                break;
            }
            case Kind::Unknown: break;
        }
    }

    // Returns null when no shape can be made, and Sync then keeps the collider out of the world.
    // Sizes are used without their sign, so a mirrored primitive keeps its form.
    std::unique_ptr<btCollisionShape> Build(ColliderEntry& e, const ShapeParams& p) {
        if (!Finite(p.size) || !Finite(p.scale) || !std::isfinite(p.radius) || !std::isfinite(p.height)) {
            Warn(e, "has a size that is not a number; it stays out of the world");
            return nullptr;
        }
        int axis = p.direction;
        if ((e.kind == Kind::Capsule || e.kind == Kind::Cylinder) && (axis < 0 || axis > 2)) {
            Warn(e, "has direction " + std::to_string(axis) + "; using 1 (y)");
            axis = 1;
        }
        Vector3 s = Abs(p.scale);
        // A round shape cannot be scaled unevenly across its axis, so the larger factor counts.
        // With direction 1 and scale (2, 3, 1), across is 2 and along is 3.
        float across = std::max(Axis(s, (axis + 1) % 3), Axis(s, (axis + 2) % 3));
        float along = Axis(s, axis);
        switch (e.kind) {
            case Kind::Box: {
                Vector3 h = Abs(Vector3::Scale(p.size, s)) * 0.5f;
                h = {std::max(h.x, kMinExtent), std::max(h.y, kMinExtent), std::max(h.z, kMinExtent)};
                auto box = std::make_unique<btBoxShape>(Bt(h));
                // Bullet's box margin lies within the box, so it has to stay smaller than the half
                // extents: a half extent of 0.01 gives a margin of 0.005 and not 0.04.
                box->setMargin(std::min(kBoxMargin, 0.5f * std::min({h.x, h.y, h.z})));
                return box;
            }
            case Kind::Sphere:
                return std::make_unique<btSphereShape>(
                    std::max(kMinExtent, std::fabs(p.radius) * std::max({s.x, s.y, s.z})));
            case Kind::Capsule: {
                float r = std::max(kMinExtent, std::fabs(p.radius) * across);
                // Bullet's height is between the two sphere centres.
                float mid = std::max(0.0f, std::fabs(p.height) * along - 2 * r);
                if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, mid);
                if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, mid);
                return std::make_unique<btCapsuleShape>(r, mid);
            }
            case Kind::Cylinder: {
                float r = std::max(kMinExtent, std::fabs(p.radius) * across);
                float half = std::max(kMinExtent, std::fabs(p.height) * along * 0.5f);
                std::unique_ptr<btCylinderShape> cyl;
                if (axis == 0) cyl = std::make_unique<btCylinderShapeX>(btVector3(half, r, r));
                else if (axis == 2) cyl = std::make_unique<btCylinderShapeZ>(btVector3(r, r, half));
                else cyl = std::make_unique<btCylinderShape>(btVector3(r, half, r));
                // Capped like the box's margin, by the smaller of radius and half height.
                cyl->setMargin(std::min(kBoxMargin, 0.5f * std::min(r, half)));
                return cyl;
            }
            case Kind::Mesh: {
                if (!p.mesh || p.mesh->vertices.empty()) {
                    Warn(e, "has no mesh; it stays out of the world until it gets one");
                    return nullptr;
                }
                if (!static_cast<MeshCollider*>(e.collider)->convex) Warn(e, "is not convex; its convex hull is used");
                btVector3 lo, hi;
                // The scale keeps its sign here, unlike for the primitives, so a mirrored object
                // gets a mirrored hull. The vertices were checked above, so at least one corner
                // comes back.
                SnappedHull(p.mesh->vertices, Bt(p.scale), hullPoints, lo, hi, hullScratch);
                auto hull = std::make_unique<SnappedHullShape>(hullPoints);
                // Has to come before SetBox, which adds the margin to the box.
                hull->setMargin(kHullMargin);
                hull->SetBox(lo, hi);
                return hull;
            }
            case Kind::Unknown: break;
        }
        Warn(e, "is of a kind the physics world does not know; it stays out of the world");
        return nullptr;
    }

    // True when the shape was rebuilt (or lost).
    bool RefreshShape(ColliderEntry& e) {
        ShapeParams p;
        ReadParams(e, p);
        // The parameters are stored even if Build fails, so an unusable collider is tried again
        // when one of them changes and not at every sync.
        if (e.hasParams && p == e.params) return false;
        e.params = p;
        e.hasParams = true;
        // Not freed yet: a body or the collider's own object may point at the old shape until it
        // is given the new one later in this sync.
        if (e.shape) retired.push_back(std::move(e.shape));
        e.shape = Build(e, p);
        return true;
    }

    // ---- the scene into Bullet ------------------------------------------------------

    void Enter(ColliderEntry& e) {
        e.inWorld = true;
        e.posed = false;
        // A solid enters through its body, whose shape is rebuilt in the second half of Sync. The
        // rest is for colliders with a Bullet object of their own.
        if (!e.standalone()) {
            e.body->dirty = true;
            return;
        }
        if (!e.object3d) {
            e.object3d = std::make_unique<btCollisionObject>();
            e.object3d->setUserPointer(&e);
            e.object3d->setUserIndex(kColliderTag);
        }
        e.object3d->setCollisionShape(e.shape.get());
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        // Triggers report overlaps and never push.
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        e.object3d->setCollisionFlags(flags);
        // Bullet leaves sleeping objects' boxes alone; they are updated here when moved.
        e.object3d->forceActivationState(ISLAND_SLEEPING);
        // Placed before it is added, so that the broadphase starts with the right box. There is no
        // box to update yet, hence false.
        PoseStandalone(e, false);
        world.addCollisionObject(e.object3d.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }

    // Expects a collider already in the world. Taking the object out and adding it again drops the
    // pairs and contacts Bullet made for the old shape. The touches in previous stay, so a contact
    // that lasts is not announced a second time.
    void Reshape(ColliderEntry& e) {
        if (!e.standalone()) {
            e.body->dirty = true;
            return;
        }
        world.removeCollisionObject(e.object3d.get());
        e.object3d->setCollisionShape(e.shape.get());
        world.addCollisionObject(e.object3d.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }

    void PoseStandalone(ColliderEntry& e, bool inWorld) {
        const Transform& t = e.collider->transform();
        Vector3 c = CenterOf(e);
        Vector3 p = c == Vector3{} ? t.position() : t.TransformPoint(c);
        Quaternion q = t.rotation();
        // Most colliders stand still, and for them the work ends here without a call to Bullet.
        if (e.posed && p == e.pos && Same(q, e.rot)) return;
        if (!Finite(p) || !Finite(q)) {
            Warn(e, "has a pose that is not a number; it keeps its last one");
            return;
        }
        e.pos = p;
        e.rot = q;
        e.posed = true;
        e.object3d->setWorldTransform(btTransform(Bt(q), Bt(p)));
        if (inWorld) world.updateSingleAabb(e.object3d.get());
    }

    // Finds where a solid sits relative to its body, scaled but not moved by the body. If the
    // collider is on the body's own object the loop does not run, and the offset is its centre and
    // no rotation.
    void OffsetInBody(ColliderEntry& e) {
        BodyEntry& b = *e.body;
        // Composed from the local poses below the body, so that the offset stays exactly
        // the same while the body moves (a changed offset rebuilds Bullet's contacts).
        Vector3 op = CenterOf(e);
        Quaternion oq;
        const Transform* bodyTransform = &b.object->transform();
        for (const Transform* t = &e.collider->transform(); t && t != bodyTransform; t = t->parent()) {
            // One level per turn: scaled, turned and moved into the parent's space. A child at (1,
            // 0, 0) under a body scaled by 2 ends at (2, 0, 0), because the body's own scale is
            // applied last; Bullet's body transform carries none.
            op = t->localPosition + t->localRotation * Vector3::Scale(t->localScale, op);
            oq = t->localRotation * oq;
        }
        op = Vector3::Scale(bodyTransform->lossyScale(), op);
        if (e.posed && op == e.pos && Same(oq, e.rot)) return;
        e.pos = op;
        e.rot = oq;
        e.posed = true;
        // A shape used directly has nowhere to hold an offset, so the body has to be rebuilt with
        // a compound. An existing compound only needs its children moved.
        if (b.direct) b.dirty = true;
        else b.offsetsMoved = true;
    }

    void Rebuild(BodyEntry& b) {
        b.solids.clear();
        // Collected in the order of the colliders list, so the child indexes follow from
        // registration and are the same in a repeated run.
        for (auto& c : colliders)
            if (!c->gone && c->body == &b && c->inWorld && !c->trigger && c->shape) b.solids.push_back(c.get());
        if (b.compound) retired.push_back(std::move(b.compound));
        btCollisionShape* shape = &emptyShape;
        b.direct = false;
        // A single solid exactly at the body's origin needs no compound, which spares Bullet a
        // level of shape. ColliderAt allows for this by ignoring the index.
        if (b.solids.size() == 1 && b.solids[0]->pos == Vector3{} && Same(b.solids[0]->rot, Quaternion{})) {
            shape = b.solids[0]->shape.get();
            b.direct = true;
        } else if (!b.solids.empty()) {
            b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
            for (auto* s : b.solids) b.compound->addChildShape(btTransform(Bt(s->rot), Bt(s->pos)), s->shape.get());
            shape = b.compound.get();
        }
        b.body->setCollisionShape(shape);
        b.dirty = false;
        b.offsetsMoved = false;
        b.propsSet = false;  // inertia follows the shape
    }

    void MoveOffsets(BodyEntry& b) {
        b.offsetsMoved = false;
        if (!b.compound) return;
        for (size_t i = 0; i < b.solids.size(); ++i)
            b.compound->updateChildTransform(static_cast<int>(i),
                                             btTransform(Bt(b.solids[i]->rot), Bt(b.solids[i]->pos)), false);
        b.compound->recalculateLocalAabb();
    }

    float ValidMass(BodyEntry& b, float mass) {
        // Written so that NaN fails as well: it is not greater than zero.
        if (mass > 0 && std::isfinite(mass)) return mass;
        if (!b.warnedMass) {
            b.warnedMass = true;
            Log("Physics: body on '" + b.object->name + "' has mass " + std::to_string(mass) + "; using 1");
        }
        return 1;
    }

    // Gravity is set per body, so this has to run again when the world's gravity, useGravity or
    // the kinematic state changes. Kinematic bodies get none.
    void ApplyGravity(BodyEntry& b, const Rigidbody& rb) {
        Vector3 g = rb.useGravity && !b.kinematic ? gravity : Vector3{};
        if (b.gravitySet && g == b.appliedGravity) return;
        b.body->setGravity(Bt(g));
        b.appliedGravity = g;
        b.gravitySet = true;
    }

    void ApplyProps(BodyEntry& b, Rigidbody& rb, float dt) {
        btRigidBody& body = *b.body;
        bool kin = rb.isKinematic;
        float mass = ValidMass(b, rb.mass);
        if (!b.propsSet || kin != b.kinematic || mass != b.mass) {
            bool wasKinematic = b.propsSet && b.kinematic;
            int flags = body.getCollisionFlags() &
                        ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
            if (kin) {
                // A mass of zero means immovable in Bullet, and setting it also changes the static
                // flag. The flags are therefore set afterwards, from the copy taken above.
                body.setMassProps(0, btVector3(0, 0, 0));
                body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            } else {
                // Used when the body has no solids to work an inertia out from; with mass 2 it is
                // 0.2 about each axis.
                btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
                if (!b.solids.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
                body.setMassProps(mass, inertia);
                body.setCollisionFlags(flags);
                // A body let go starts from the velocity the game last saw or set.
                if (wasKinematic) body.setLinearVelocity(Bt(rb.velocity()));
            }
            body.updateInertiaTensor();
            // Switching modes is no motion: a pose set with the switch is a jump.
            b.posed = false;
            b.kinematic = kin;
            b.mass = mass;
            b.propsSet = true;
            // Bullet stores gravity as a force made from the mass at the time, so after a change
            // of mass it has to be set again even if the acceleration is the same.
            b.gravitySet = false;
        }
        ApplyGravity(b, rb);
        // The damping depends on the step length too, see DampingFor, so a changed dt has to set
        // it again.
        if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != b.dampingDt) {
            body.setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
            b.drag = rb.drag;
            b.angularDrag = rb.angularDrag;
            b.dampingDt = dt;
        }
        if (rb.freezeRotation != b.freeze) {
            b.freeze = rb.freezeRotation;
            // A factor of zero stops later torques from turning the body; the spin it already has
            // is taken away separately.
            body.setAngularFactor(b.freeze ? 0.0f : 1.0f);
            if (b.freeze) body.setAngularVelocity(btVector3(0, 0, 0));
        }
    }

    void PoseBody(BodyEntry& b, bool forStep) {
        const Transform& t = b.object->transform();
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        // WriteBack stores the pose it wrote, so a body moved only by the simulation is equal here
        // and keeps its motion; a difference means that the game placed it.
        if (b.posed && p == b.pos && Same(q, b.rot)) return;
        if (!Finite(p) || !Finite(q)) {
            if (!b.warnedPose)
                Log("Physics: body on '" + b.object->name + "' has a pose that is not a number; it keeps its last one");
            b.warnedPose = true;
            return;
        }
        b.pos = p;
        b.rot = q;
        b.posed = true;
        btTransform tr(Bt(q), Bt(p));
        b.body->setWorldTransform(tr);
        // Moving a transform is a jump, kinematic bodies included: a belt segment slid by
        // its transform carries its items as children, and must not also drag them by
        // friction (they would ride at twice the belt's speed).
        b.body->setInterpolationWorldTransform(tr);
        // A step refreshes the boxes of all active bodies itself, and these bodies do not sleep. A
        // ray has no step before it and needs the box now.
        if (b.inWorld && !forStep) world.updateSingleAabb(b.body.get());
    }

    void ApplyPending(BodyEntry& b, Rigidbody& rb) {
        // Taken before the kinematic test, so requests made to a kinematic body are dropped and do
        // not burst out later when it is let go.
        bool setV = rb.TakeVelocityDirty();
        bool setW = rb.TakeAngularDirty();
        Rigidbody::Pending p = rb.TakePending();
        if (b.kinematic) return;
        btRigidBody& body = *b.body;
        // Set velocities go first and changes are added to them: velocity 3 with a change of 2 in
        // the same direction gives 5.
        if (setV) body.setLinearVelocity(Bt(rb.velocity()));
        if (setW && !b.freeze) body.setAngularVelocity(Bt(rb.angularVelocity()));
        // An acceleration is independent of mass, so it is multiplied by it here: 2 on a mass of 3
        // is a force of 6. Bullet adds forces up until the next step uses them, so a ray's sync in
        // between may take them early.
        Vector3 force = p.force + p.acceleration * b.mass;
        if (force != Vector3{}) body.applyCentralForce(Bt(force));
        if (p.impulse != Vector3{}) body.applyCentralImpulse(Bt(p.impulse));
        if (p.velocityChange != Vector3{}) body.setLinearVelocity(body.getLinearVelocity() + Bt(p.velocityChange));
        if (p.torque != Vector3{}) body.applyTorque(Bt(p.torque));
        if (p.angularImpulse != Vector3{}) body.applyTorqueImpulse(Bt(p.angularImpulse));
    }

    void SyncBody(BodyEntry& b, bool forStep, float dt) {
        Rigidbody* rb = b.ref.get();
        if (!rb) {
            DestroyBody(b);
            return;
        }
        // An inactive body leaves the world but keeps its entry, and what was asked of it stays
        // pending until it is active again.
        if (!b.object->activeInHierarchy()) {
            LeaveBody(b);
            return;
        }
        bool modeChange = !b.propsSet || rb->isKinematic != b.kinematic;
        // Shape and kinematic state must not change under Bullet's existing pairs and contacts, so
        // the body is taken out first and added again below.
        if (b.inWorld && (b.dirty || modeChange)) {
            world.removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        if (b.dirty) Rebuild(b);
        else if (b.offsetsMoved) MoveOffsets(b);
        // The order matters: inertia is worked out from the shape set by Rebuild, and both
        // settings and pose have to be in place before the body is added.
        ApplyProps(b, *rb, dt);
        PoseBody(b, forStep);
        if (!b.inWorld) {
            world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            b.inWorld = true;
        }
        ApplyPending(b, *rb);
        b.velocityBeforeStep = Bs(b.body->getLinearVelocity());
    }

    // Brings Bullet to the scene as it is now: membership, shapes, poses, body settings.
    void Sync(bool forStep, float dt) {
        // Colliders go first, because they create body entries and mark bodies dirty, and the
        // second loop acts on that. BodyFor may append to bodies during this loop.
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderEntry& e = *colliders[i];
            if (e.gone) continue;
            Collider* c = e.ref.get();
            if (!c) {
                DestroyCollider(e);
                continue;
            }
            if (!c->isActiveAndEnabled()) {
                Leave(e);
                continue;
            }
            Rigidbody* rb = c->attachedRigidbody();
            BodyEntry* body = nullptr;
            // The body of the last sync is reused while it still belongs to the same rigidbody,
            // which saves a lookup per collider.
            if (rb) body = e.body && e.body->ref.get() == rb ? e.body : &BodyFor(*rb);
            bool trigger = c->isTrigger;
            // Has to happen while the entry still holds the old body and trigger values, since
            // they tell Leave how the collider was placed.
            if (e.inWorld && (body != e.body || trigger != e.trigger)) Leave(e);
            bool reshaped = RefreshShape(e);
            if (!e.shape) {
                Leave(e);
                continue;
            }
            e.body = body;
            e.trigger = trigger;
            if (!e.inWorld) Enter(e);
            else if (reshaped) Reshape(e);
            if (e.standalone()) PoseStandalone(e, true);
            else OffsetInBody(e);
        }
        for (size_t i = 0; i < bodies.size(); ++i)
            if (!bodies[i]->gone) SyncBody(*bodies[i], forStep, dt);
        Compact();
        // Every object in the world has its new shape by now, so nothing that Bullet uses still
        // points at a retired one.
        retired.clear();
    }

    // ---- step, write-back, notices ----------------------------------------------------

    void WriteBack() {
        for (auto& up : bodies) {
            BodyEntry& b = *up;
            // A kinematic body is driven by its transform, so there is nothing to bring back.
            if (b.gone || !b.inWorld || b.kinematic) continue;
            Rigidbody* rb = b.ref.get();
            if (!rb) continue;
            const btTransform& tr = b.body->getWorldTransform();
            Transform& t = b.object->transform();
            t.SetPosition(Bs(tr.getOrigin()));
            t.SetRotation(Bs(tr.getRotation()));
            // What the transform holds now, rounding included, is the pose to compare with.
            b.pos = t.position();
            b.rot = t.rotation();
            rb->WriteBackVelocity(Bs(b.body->getLinearVelocity()), Bs(b.body->getAngularVelocity()));
        }
        // Triggers riding on moving bodies follow them.
        for (auto& up : colliders) {
            ColliderEntry& e = *up;
            if (!e.gone && e.inWorld && e.trigger && e.body && !e.body->kinematic && e.ref) PoseStandalone(e, true);
        }
    }

    // Binary search; relies on previous being sorted by lo and then hi.
    bool WasTouching(uint64_t lo, uint64_t hi) const {
        auto it = std::lower_bound(previous.begin(), previous.end(), std::pair{lo, hi},
                                   [](const Touch& t, const std::pair<uint64_t, uint64_t>& k) {
                                       return t.lo < k.first || (t.lo == k.first && t.hi < k.second);
                                   });
        return it != previous.end() && it->lo == lo && it->hi == hi;
    }

    // Turns Bullet's contact points into one entry per touching pair, the nearest point, sorted
    // for the comparison that follows.
    void GatherTouches() {
        current.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            int points = m->getNumContacts();
            if (points == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!PairWanted(a, b)) continue;  // a pair no longer wanted keeps stale points
            const size_t first = current.size();
            for (int j = 0; j < points; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                float d = pt.getDistance();
                if (d > kTouchKeep) continue;
                ColliderEntry* ca = ColliderAt(a, pt.m_index0);
                ColliderEntry* cb = ColliderAt(b, pt.m_index1);
                if (!ca || !cb || ca == cb) continue;
                if (ca->seq > cb->seq) std::swap(ca, cb);
                // At a distance of 0.005 a pair that touched in the last step goes on touching,
                // while a new one does not start until it is within 0.001.
                if (d > kTouchEnter && !WasTouching(ca->seq, cb->seq)) continue;
                Vector3 point = Bs((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // Only a pair's nearest point survives below, so a manifold's points of one
                // pair (all of them, between two single shapes) are kept as one here: the
                // sort then takes one entry a pair instead of up to four.
                if (current.size() > first && current.back().lo == ca->seq && current.back().hi == cb->seq) {
                    if (d < current.back().distance) current.back() = {ca->seq, cb->seq, ca, cb, d, point};
                    continue;
                }
                current.push_back({ca->seq, cb->seq, ca, cb, d, point});
            }
        }
        std::sort(current.begin(), current.end(), [](const Touch& x, const Touch& y) {
            if (x.lo != y.lo) return x.lo < y.lo;
            if (x.hi != y.hi) return x.hi < y.hi;
            // The nearest point of a pair sorts first, and unique keeps the first of each run.
            return x.distance < y.distance;
        });
        current.erase(std::unique(current.begin(), current.end(),
                                  [](const Touch& x, const Touch& y) { return x.lo == y.lo && x.hi == y.hi; }),
                      current.end());
    }

    // The Bullet object that stands for the collider: its own, or its body's for a solid. Null
    // when that object is not in the world.
    btCollisionObject* ObjectOf(const ColliderEntry& e) const {
        if (e.standalone()) return e.inWorld ? e.object3d.get() : nullptr;
        return e.body && e.body->inWorld ? e.body->body.get() : nullptr;
    }

    // Bullet drops a compound child's contacts as soon as the exact boxes part, even by a
    // hair while resting; a pair that touched and lost its points is asked about directly.
    void CarryTouching() {
        auto before = [](const Touch& x, const Touch& y) { return x.lo < y.lo || (x.lo == y.lo && x.hi < y.hi); };
        // Only the entries found by GatherTouches are sorted; those appended below are not, so the
        // search stops at this count. The end iterator is made anew each turn because push_back
        // may move the vector.
        size_t found = current.size();
        for (const Touch& t : previous) {
            auto end = current.begin() + static_cast<std::ptrdiff_t>(found);
            if (std::binary_search(current.begin(), end, t, before)) continue;
            btCollisionObject* oa = ObjectOf(*t.a);
            btCollisionObject* ob = ObjectOf(*t.b);
            if (!oa || !ob || !PairWanted(oa, ob)) continue;
            TouchProbe probe(t.a, t.b);
            world.contactPairTest(oa, ob, probe);
            // The old touch is kept with its old point and distance; only the fact of touching is
            // needed for the next comparison.
            if (probe.met) current.push_back(t);
        }
        if (current.size() > found) std::sort(current.begin(), current.end(), before);
    }

    static Vector3 VelocityOf(const ColliderEntry& e) { return e.body ? e.body->velocityBeforeStep : Vector3{}; }
    static Ref<Rigidbody> BodyRef(const ColliderEntry& e) { return e.body ? e.body->ref : Ref<Rigidbody>(); }

    void AddNotice(NoticeKind kind, const Touch& t) {
        notices.push_back(
            {kind, t.a->ref, t.b->ref, BodyRef(*t.a), BodyRef(*t.b), t.point, VelocityOf(*t.a), VelocityOf(*t.b)});
    }

    // Walks both sorted lists side by side. With 1-2 and 1-3 before and 1-3 and 2-4 now, 1-2 has
    // ended, 1-3 goes on without a notice and 2-4 is new. An ended pair is reported only if it
    // involves a trigger.
    void CompareTouches() {
        notices.clear();
        auto before = [](const Touch& x, const Touch& y) { return x.lo < y.lo || (x.lo == y.lo && x.hi < y.hi); };
        size_t i = 0, j = 0;
        while (i < previous.size() || j < current.size()) {
            bool takeOld = j == current.size() || (i < previous.size() && before(previous[i], current[j]));
            bool takeNew = i == previous.size() || (j < current.size() && before(current[j], previous[i]));
            if (takeOld) {
                const Touch& t = previous[i++];
                if (t.a->trigger || t.b->trigger) AddNotice(NoticeKind::TriggerExit, t);
            } else if (takeNew) {
                const Touch& t = current[j++];
                bool moving = (t.a->body && !t.a->body->kinematic) || (t.b->body && !t.b->body->kinematic);
                if (t.a->trigger || t.b->trigger) AddNotice(NoticeKind::TriggerEnter, t);
                else if (moving) AddNotice(NoticeKind::Collision, t);
            } else {
                ++i, ++j;
            }
        }
        // This step's touches become the ones the next step compares with; what is left in current
        // is cleared when it is next filled.
        std::swap(previous, current);
    }

    // Works on a copy of the component list held by references, because a call may add, remove or
    // destroy components. A component switched off by an earlier call is passed over. The list is
    // a shared member, so a call must not lead back into this function.
    template <class Call>
    void SendTo(GameObject& object, Call&& call) {
        receivers.clear();
        for (auto& c : object.Components()) receivers.emplace_back(c.get());
        for (auto& r : receivers) {
            Component* c = r.get();
            if (c && c->isActiveAndEnabled()) call(*c);
        }
    }

    // The components of the collider's object and of its body's object, once each.
    template <class Call>
    void SendToSide(const Ref<Collider>& self, const Ref<Rigidbody>& body, Call&& call) {
        if (!self) return;
        // Both objects are looked up before any call, since the first receivers may destroy the
        // collider or the body through which they are found.
        Ref<GameObject> own(&self->gameObject());
        Ref<GameObject> bodyObject = body ? Ref<GameObject>(&body->gameObject()) : Ref<GameObject>();
        SendTo(*own, call);
        if (bodyObject && bodyObject.get() != own.get()) SendTo(*bodyObject, call);
    }

    void Deliver() {
        for (size_t i = 0; i < notices.size(); ++i) {
            const Notice& n = notices[i];
            // An earlier notice in this round may have destroyed a collider. The same is tested
            // again inside each call below, because the receivers of this very notice can do it
            // too.
            if (!n.a || !n.b) continue;
            switch (n.kind) {
                case NoticeKind::TriggerEnter:
                    SendToSide(n.a, n.bodyA, [&](Component& c) { if (n.b) c.OnTriggerEnter(*n.b); });
                    SendToSide(n.b, n.bodyB, [&](Component& c) { if (n.a) c.OnTriggerEnter(*n.a); });
                    break;
                case NoticeKind::TriggerExit:
                    // No exit once either side was removed, switched off or deactivated.
                    if (!n.a->isActiveAndEnabled() || !n.b->isActiveAndEnabled()) break;
                    SendToSide(n.a, n.bodyA, [&](Component& c) { if (n.b) c.OnTriggerExit(*n.b); });
                    SendToSide(n.b, n.bodyB, [&](Component& c) { if (n.a) c.OnTriggerExit(*n.a); });
                    break;
                case NoticeKind::Collision: {
                    // Describes the contact as seen by one side, so collider and body are those of
                    // the other. If a moves at 3 along x and b stands still, a is told -3 and b is
                    // told 3.
                    auto describe = [&](const Ref<Collider>& other, const Ref<Rigidbody>& body, Vector3 relative) {
                        Collision col;
                        col.collider = other.get();
                        col.gameObject = &other->gameObject();
                        col.rigidbody = body.get();
                        col.bodyObject = body ? &body->gameObject() : &other->gameObject();
                        col.point = n.point;
                        col.relativeVelocity = relative;
                        return col;
                    };
                    SendToSide(n.a, n.bodyA, [&](Component& c) {
                        if (n.b) c.OnCollisionEnter(describe(n.b, n.bodyB, n.velocityB - n.velocityA));
                    });
                    SendToSide(n.b, n.bodyB, [&](Component& c) {
                        if (n.a) c.OnCollisionEnter(describe(n.a, n.bodyA, n.velocityA - n.velocityB));
                    });
                    break;
                }
            }
        }
        notices.clear();
    }

    void Step(float dt) {
        // The negated test also turns away NaN. Such a step does nothing at all and delivers no
        // notices.
        if (!(dt > 0) || !std::isfinite(dt)) return;
        lastDt = dt;
        Sync(true, dt);
        // With no substeps allowed Bullet advances by exactly dt in one go instead of dividing it
        // into steps of its own fixed length.
        world.stepSimulation(dt, 0);
        aabbsStale = true;
        // Before the notices, so that the game code they call sees the poses and velocities after
        // the step.
        WriteBack();
        GatherTouches();
        CarryTouching();
        CompareTouches();
        Deliver();
    }

    // ---- rays -------------------------------------------------------------------

    // Sets from/to for a ray; false when it can meet nothing.
    bool PrepareRay(Vector3 origin, Vector3 direction, float maxDistance, btVector3& from, btVector3& to,
                    float& length) {
        if (!Finite(origin) || !Finite(direction) || direction.SqrLength() < 1e-12f || std::isnan(maxDistance)) {
            if (!warnedRay) Log("Physics: ray cast with an origin or direction that cannot be used; it meets nothing");
            warnedRay = true;
            return false;
        }
        if (!(maxDistance > 0)) return false;
        // A ray has to see what the game changed since the last step. The last step length is
        // passed so that the damping stays as it is.
        Sync(false, lastDt);
        if (aabbsStale) {
            world.updateAabbs();
            aabbsStale = false;
        }
        if (colliders.empty()) return false;
        Vector3 dir = direction.Normalized();
        length = maxDistance;
        if (!std::isfinite(length)) {
            // An endless ray ends just past the farthest corner of the world's box.
            btVector3 lo, hi;
            broadphase.getBroadphaseAabb(lo, hi);
            float reach = 0;
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose the low or high side on each axis, which gives all
                // eight corners of the box.
                Vector3 corner{k & 1 ? hi.x() : lo.x(), k & 2 ? hi.y() : lo.y(), k & 4 ? hi.z() : lo.z()};
                reach = std::max(reach, Vector3::Distance(corner, origin));
            }
            length = reach + 1;
        }
        from = Bt(origin);
        // The direction was normalized, so length is in world units and a hit's fraction times
        // length is its distance.
        to = Bt(origin + dir * length);
        return true;
    }

    RaycastHit MakeHit(const RayHitRaw& raw, const btVector3& from, const btVector3& to, float length) const {
        RaycastHit hit;
        ColliderEntry& e = *raw.entry;
        hit.collider = e.collider;
        hit.gameObject = e.object;
        hit.rigidbody = e.body ? e.body->ref.get() : nullptr;
        // Without a body the collider's own object takes its place, so this is filled for static
        // colliders too.
        hit.bodyObject = hit.rigidbody ? e.body->object : e.object;
        hit.point = Bs(from.lerp(to, raw.fraction));
        hit.normal = Bs(raw.normal);
        // A fraction of 0.25 on a ray of length 20 is a distance of 5.
        hit.distance = raw.fraction * length;
        return hit;
    }
};

// Gives the corners of the hull a mesh collider with these vertices and this scale would get,
// without needing a physics world. No vertices give an empty list. It uses scratch of its own, so
// it shares nothing with a running world.
std::vector<Vector3> HullPointsOf(const std::vector<Vector3>& vertices, Vector3 scale) {
    std::vector<btVector3> points;
    btVector3 lo, hi;
    HullScratch scratch;
    SnappedHull(vertices, Bt(scale), points, lo, hi, scratch);
    std::vector<Vector3> out;
    out.reserve(points.size());
    for (const btVector3& p : points) out.push_back(Bs(p));
    return out;
}

PhysicsBullet::PhysicsBullet() : impl_(std::make_unique<Impl>()) {}
PhysicsBullet::~PhysicsBullet() = default;

void PhysicsBullet::PhysicsStep(float dt) { impl_->Step(dt); }

// Drops the entries at once, without waiting for the next Sync to find their components dead.
// Destroying a body walks the whole colliders list, so nothing is freed until both loops are done.
void PhysicsBullet::ObjectRemoved(GameObject& object) {
    Impl& m = *impl_;
    for (auto& c : m.colliders)
        if (!c->gone && c->object == &object) m.DestroyCollider(*c);
    for (auto& b : m.bodies)
        if (!b->gone && b->object == &object) m.DestroyBody(*b);
    m.Compact();
}

btDiscreteDynamicsWorld& PhysicsBullet::bulletWorld() { return impl_->world; }

Vector3 PhysicsBullet::gravity() const { return impl_->gravity; }

// Keeps the old gravity when given one that is not finite. Bodies whose settings were not applied
// yet are left out; ApplyProps gives them the new value when they are first synced.
void PhysicsBullet::SetGravity(Vector3 g) {
    if (!Finite(g)) {
        Log("Physics: gravity that is not a number is ignored");
        return;
    }
    Impl& m = *impl_;
    m.gravity = g;
    m.world.setGravity(Bt(g));
    for (auto& b : m.bodies)
        if (!b->gone && b->propsSet)
            if (Rigidbody* rb = b->ref.get()) m.ApplyGravity(*b, *rb);
}

bool PhysicsBullet::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    // Cleared first, so a caller that ignores a false result does not read the hit of an earlier
    // cast.
    hit = {};
    Impl& m = *impl_;
    btVector3 from, to;
    float length = 0;
    if (!m.PrepareRay(origin, direction, maxDistance, from, to, length)) return false;
    ClosestRay cb(layerMask);
    m.world.rayTest(from, to, cb);
    if (!cb.best.entry) return false;
    hit = m.MakeHit(cb.best, from, to, length);
    return true;
}

std::vector<RaycastHit> PhysicsBullet::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    Impl& m = *impl_;
    std::vector<RaycastHit> out;
    btVector3 from, to;
    float length = 0;
    if (!m.PrepareRay(origin, direction, maxDistance, from, to, length)) return out;
    m.rayHits.clear();
    AllRay cb(layerMask, m.rayHits);
    m.world.rayTest(from, to, cb);
    // Nearest first, and by registration for equal distances, so the order is the same in a
    // repeated run.
    std::sort(m.rayHits.begin(), m.rayHits.end(), [](const RayHitRaw& a, const RayHitRaw& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.entry->seq < b.entry->seq;
    });
    out.reserve(m.rayHits.size());
    for (size_t i = 0; i < m.rayHits.size(); ++i) {
        // One hit per collider, its nearest.
        bool seen = false;
        // The list is sorted, so the first entry of a collider is its nearest and any later one is
        // skipped.
        for (size_t k = 0; k < i && !seen; ++k) seen = m.rayHits[k].entry == m.rayHits[i].entry;
        if (!seen) out.push_back(m.MakeHit(m.rayHits[i], from, to, length));
    }
    return out;
}

// Answers from the state of the last sync and does not run one, so a change made since then does
// not show. False for a collider that is unknown, out of the world or without a shape.
bool PhysicsBullet::ColliderBounds(const Collider& c, Bounds& out) const {
    const Impl& m = *impl_;
    auto it = m.colliderIndex.find(&c);
    if (it == m.colliderIndex.end()) return false;
    const ColliderEntry& e = *it->second;
    if (e.gone || e.ref.get() != &c || !e.inWorld || !e.shape) return false;
    btTransform t;
    if (e.standalone()) {
        t = e.object3d->getWorldTransform();
    } else {
        if (!e.body->inWorld) return false;
        // A solid has no world pose of its own; its offset is applied within the body's pose.
        t = e.body->body->getWorldTransform() * btTransform(Bt(e.rot), Bt(e.pos));
    }
    btVector3 lo, hi;
    e.shape->getAabb(t, lo, hi);
    if (e.kind == Kind::Mesh) {
        // Bullet pads a hull's box by its margin once more than the surface reaches.
        btScalar m = e.shape->getMargin();
        lo += btVector3(m, m, m);
        hi -= btVector3(m, m, m);
    }
    out = Bounds::FromMinMax(Bs(lo), Bs(hi));
    return true;
}

// Only registers the collider; it gets its shape and enters the world at the next Sync, when its
// other settings are read as well.
void PhysicsBullet::ColliderEnabled(Collider& c) { impl_->Register(c); }

void PhysicsBullet::RigidbodyEnabled(Rigidbody& rb) {
    impl_->BodyFor(rb);
    // Done here because BodyFor leaves replaced entries in the list for its other caller's sake.
    impl_->Compact();
}

}  // namespace bs
