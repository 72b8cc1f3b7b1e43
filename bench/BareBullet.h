#pragma once
// Bare Bullet stepping exactly the game's bodies: a second Bullet world that holds a copy
// of every object of the game's world (the game's own shapes, poses, velocities, masses,
// flags and pair rules), brought up to the game's state between frames and stepped as
// often as the game stepped. What the game's frame costs above it is the game's own work.
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace bs::bench {

class BareBullet {
public:
    explicit BareBullet(btDiscreteDynamicsWorld& game)
        : game_(game),
          dispatch_(&config_, game.getDispatcher()),
          world_(&dispatch_, &broadphase_, &solver_, &config_) {
        filter_.game = game.getBroadphase()->getOverlappingPairCache()->getOverlapFilterCallback();
        broadphase_.getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
        world_.setForceUpdateAllAabbs(game.getForceUpdateAllAabbs());
        world_.getSolverInfo() = game.getSolverInfo();
    }
    ~BareBullet() {
        for (auto& [id, m] : mirrors_) Remove(m);
    }
    BareBullet(const BareBullet&) = delete;
    BareBullet& operator=(const BareBullet&) = delete;

    // Between frames (untimed): the same objects as the game's world, in its state now.
    void Sync() {
        world_.setGravity(game_.getGravity());
        world_.getSolverInfo() = game_.getSolverInfo();
        ++generation_;
        const btCollisionObjectArray& objects = game_.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* g = objects[i];
            const btBroadphaseProxy* proxy = g->getBroadphaseHandle();
            if (!proxy) continue;
            // A proxy's id is never reused: a new id is a new (or re-added) object.
            Mirror& m = mirrors_[proxy->m_uniqueId];
            const btRigidBody* gb = btRigidBody::upcast(g);
            if (m.object && (m.shape != g->getCollisionShape() || m.shapeType != g->getCollisionShape()->getShapeType() ||
                             (m.body != nullptr) != (gb != nullptr) ||
                             m.group != proxy->m_collisionFilterGroup || m.mask != proxy->m_collisionFilterMask))
                Remove(m);
            if (!m.object) Add(m, *g);
            m.seen = generation_;
            Copy(*g, *m.object);
        }
        for (auto it = mirrors_.begin(); it != mirrors_.end();) {
            if (it->second.seen != generation_) {
                Remove(it->second);
                it = mirrors_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Step(float dt, int steps) {
        for (int s = 0; s < steps; ++s) world_.stepSimulation(dt, 0);
    }

    // How many fixed steps the game took in a frame: its fixed clock before and after.
    static int StepsTaken(float fixedBefore, float fixedAfter, float dt) {
        return dt > 0 ? static_cast<int>(std::lround((fixedAfter - fixedBefore) / dt)) : 0;
    }

    int objects() const { return world_.getNumCollisionObjects(); }

    // The copy of one of the game's objects, as of the last Sync; null if it has none.
    const btCollisionObject* MirrorOf(const btCollisionObject& game) const {
        const btBroadphaseProxy* proxy = game.getBroadphaseHandle();
        auto it = proxy ? mirrors_.find(proxy->m_uniqueId) : mirrors_.end();
        return it == mirrors_.end() ? nullptr : it->second.object.get();
    }

private:
    struct Mirror {
        std::unique_ptr<btCollisionObject> object;
        btRigidBody* body = nullptr;
        const btCollisionShape* shape = nullptr;
        int shapeType = 0;
        int group = 0, mask = 0;
        unsigned seen = 0;
    };
    // The game's rules for which pairs meet: they read the objects' user pointers, which
    // the copies share with the originals.
    struct Dispatch : btCollisionDispatcher {
        Dispatch(btCollisionConfiguration* c, btDispatcher* game) : btCollisionDispatcher(c), game(game) {}
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            return game->needsCollision(a, b);
        }
        btDispatcher* game;
    };
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (game) return game->needBroadphaseCollision(p0, p1);
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        }
        btOverlapFilterCallback* game = nullptr;
    };

    void Add(Mirror& m, const btCollisionObject& g) {
        const btBroadphaseProxy* proxy = g.getBroadphaseHandle();
        btCollisionShape* shape = const_cast<btCollisionShape*>(g.getCollisionShape());
        m.shape = shape;
        m.shapeType = shape->getShapeType();
        m.group = proxy->m_collisionFilterGroup;
        m.mask = proxy->m_collisionFilterMask;
        if (const btRigidBody* gb = btRigidBody::upcast(&g)) {
            const float mass = gb->getInvMass() > 0 ? 1.0f / gb->getInvMass() : 0.0f;
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, gb->getLocalInertia());
            auto body = std::make_unique<btRigidBody>(info);
            m.body = body.get();
            m.body->setFlags(gb->getFlags());
            Copy(g, *m.body);
            world_.addRigidBody(m.body, m.group, m.mask);
            m.object = std::move(body);
        } else {
            m.object = std::make_unique<btCollisionObject>();
            m.object->setCollisionShape(shape);
            Copy(g, *m.object);
            world_.addCollisionObject(m.object.get(), m.group, m.mask);
        }
    }

    void Remove(Mirror& m) {
        if (!m.object) return;
        if (m.body)
            world_.removeRigidBody(m.body);
        else
            world_.removeCollisionObject(m.object.get());
        m.object.reset();
        m.body = nullptr;
    }

    static void Copy(const btCollisionObject& g, btCollisionObject& o) {
        o.setWorldTransform(g.getWorldTransform());
        o.setInterpolationWorldTransform(g.getInterpolationWorldTransform());
        o.setInterpolationLinearVelocity(g.getInterpolationLinearVelocity());
        o.setInterpolationAngularVelocity(g.getInterpolationAngularVelocity());
        o.setCollisionFlags(g.getCollisionFlags());
        o.setUserPointer(g.getUserPointer());
        o.setUserIndex(g.getUserIndex());
        o.setFriction(g.getFriction());
        o.setRestitution(g.getRestitution());
        o.setRollingFriction(g.getRollingFriction());
        o.setSpinningFriction(g.getSpinningFriction());
        o.setContactProcessingThreshold(g.getContactProcessingThreshold());
        o.setCcdMotionThreshold(g.getCcdMotionThreshold());
        o.setCcdSweptSphereRadius(g.getCcdSweptSphereRadius());
        o.forceActivationState(g.getActivationState());
        o.setDeactivationTime(g.getDeactivationTime());
        const btRigidBody* gb = btRigidBody::upcast(&g);
        btRigidBody* b = btRigidBody::upcast(&o);
        if (!gb || !b) return;
        const float mass = gb->getInvMass() > 0 ? 1.0f / gb->getInvMass() : 0.0f;
        b->setMassProps(mass, gb->getLocalInertia());
        b->setLinearFactor(gb->getLinearFactor());
        b->setAngularFactor(gb->getAngularFactor());
        b->setDamping(gb->getLinearDamping(), gb->getAngularDamping());
        b->setSleepingThresholds(gb->getLinearSleepingThreshold(), gb->getAngularSleepingThreshold());
        b->setGravity(gb->getGravity());
        b->setLinearVelocity(gb->getLinearVelocity());
        b->setAngularVelocity(gb->getAngularVelocity());
        b->updateInertiaTensor();
    }

    btDiscreteDynamicsWorld& game_;
    btDefaultCollisionConfiguration config_;
    Dispatch dispatch_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    Filter filter_;
    std::unordered_map<int, Mirror> mirrors_;
    unsigned generation_ = 0;
};

}  // namespace bs::bench
