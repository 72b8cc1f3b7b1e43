/*
 * Drives the physics world through small scenes and checks poses, velocities, contact and trigger
 * notices, ray hits, collider bounds and logged warnings. Test bodies build objects with the
 * fixture's helpers, advance them with Steps, then compare what the world reports with numbers
 * worked out by hand. Listener and Remover components write the notices they receive into the
 * fixture's shared log, so one vector holds both what was sent and in which order. Tests that run
 * a table of cases against fresh scenes call Boot per case, and those that read the log clear it
 * there too, because it belongs to the fixture and outlives the scene.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/physics.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

constexpr float kStep = 0.02f;

// Writes every notice it gets into a shared log as "Self<kind:Other".
class Listener : public Component {
public:
    // Not owned, and may stay null: notices are then still counted and stored, but not written
    // down.
    std::vector<std::string>* log = nullptr;
    // Copies taken at the moment of the notice, so a test can look at the impact long after the
    // bodies have come to rest.
    std::vector<Collision> collisions;
    int enters = 0, exits = 0;
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        // Names the object that carries the touching collider, not the one that carries the body;
        // for a crate on two legs the ground therefore notes LegL and LegR, not Crate.
        Note("hit", c.gameObject->name);
    }
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        Note("enter", other.gameObject().name);
    }
    void OnTriggerExit(Collider& other) override {
        ++exits;
        Note("exit", other.gameObject().name);
    }

private:
    void Note(const char* kind, const std::string& other) {
        // The receiver comes first: "Ground<hit:Box" means that Ground was told about Box.
        if (log) log->push_back(gameObject().name + "<" + kind + ":" + other);
    }
};

// Removes whatever body touches it, inside the notice.
class Remover : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnCollisionEnter(const Collision& c) override {
        // The name has to be read before the next statement, which destroys the object it belongs
        // to.
        if (log) log->push_back(gameObject().name + "<hit:" + c.bodyObject->name);
        runtime().DestroyImmediate(c.bodyObject);
    }
    void OnTriggerEnter(Collider& other) override {
        if (log) log->push_back(gameObject().name + "<enter:" + other.gameObject().name);
        // Deactivates rather than destroys, so a test may still use its pointer to the object
        // afterwards.
        other.gameObject().SetActive(false);
    }
};

// Slides its object along z every physics step, as a belt segment does.
class SlidingBody : public Component {
public:
    float speed = 2;
    // Moves the transform directly, without a body or a velocity: at speed 2 and a step of 0.02 s
    // that is 0.04 m per step.
    void FixedUpdate() override { transform().Translate({0, 0, speed * runtime().time.fixedDeltaTime}, true); }
};

// The tolerance holds for each axis by itself, not for the distance between the points. A
// tolerance of 0 asks for equal values.
void ExpectWithin(Vector3 actual, Vector3 expected, float tol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

class Physics : public RuntimeFixture {
protected:
    // Set in the constructor because googletest runs that before SetUp.
    Physics() { withContent = false; }

    PhysicsWorld& world() { return rt().physics(); }

    GameObject* Make(const std::string& name, Vector3 pos, GameObject* parent = nullptr) {
        GameObject* o = rt().CreateObject(name, parent);
        // With a parent the position is local to it, without one it is a world position. A leg
        // made at {-0.4, -0.25, 0} under a crate at {0, 3, 0} starts at {-0.4, 2.75, 0}.
        if (parent) o->transform().localPosition = pos;
        else o->transform().SetPosition(pos);
        return o;
    }
    BoxCollider* Box(GameObject* o, Vector3 size, bool trigger = false) {
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
    Rigidbody* Body(GameObject* o, bool kinematic = false, float mass = 1) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->mass = mass;
        return rb;
    }
    Listener* Listen(GameObject* o) {
        auto* l = o->AddComponent<Listener>();
        // Hands out the address of the fixture's own vector, so clearing the log between cases
        // leaves existing listeners pointing at the right place.
        l->log = &log;
        return l;
    }
    GameObject* Ground() {
        // Half a metre down with a box one metre high puts the top face at y = 0, so a resting
        // body's height equals the distance from its centre to its underside.
        GameObject* g = Make("Ground", {0, -0.5f, 0});
        Box(g, {10, 1, 10});
        return g;
    }
    // One frame of exactly one physics step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt().Frame(kStep);
    }
    // Matches whole entries only, so "Box<hit:Ground" does not count "Box1<hit:Ground".
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    std::vector<std::string> log;
};

// ---- the body a collider moves with ------------------------------------------------

TEST_F(Physics, ColliderFollowsItsNearestBodyThroughEveryChangeOfParentsAndComponents) {
    GameObject* top = Make("Top", {});
    GameObject* mid = Make("Mid", {}, top);
    GameObject* other = Make("Other", {});
    GameObject* leaf = Make("Leaf", {}, mid);
    BoxCollider* box = Box(leaf, {1, 1, 1});
    Rigidbody* topBody = nullptr;
    Rigidbody* midBody = nullptr;
    Rigidbody* leafBody = nullptr;
    struct Change {
        const char* what;
        std::function<void()> make;
        // A function rather than a pointer, because the bodies do not exist yet when the table is
        // built; it is asked only after the change has run.
        std::function<Rigidbody*()> expected;
    };
    // Order matters: each change starts from the hierarchy the one before it left behind. The two
    // entries that destroy a body also run a step, so the removal is checked after a frame has
    // passed.
    const std::vector<Change> changes = {
        {"no body anywhere", [] {}, [] { return nullptr; }},
        {"a body on the top", [&] { topBody = Body(top); }, [&] { return topBody; }},
        {"a nearer body in between", [&] { midBody = Body(mid); }, [&] { return midBody; }},
        {"moved under a bodiless root", [&] { leaf->transform().SetParent(&other->transform()); }, [] { return nullptr; }},
        {"moved back", [&] { leaf->transform().SetParent(&mid->transform()); }, [&] { return midBody; }},
        {"the middle moved off the top", [&] { mid->transform().SetParent(nullptr); }, [&] { return midBody; }},
        {"the middle's body removed", [&] { rt().Destroy(midBody); Steps(1); }, [] { return nullptr; }},
        {"the middle back under the top", [&] { mid->transform().SetParent(&top->transform()); }, [&] { return topBody; }},
        {"a body of its own", [&] { leafBody = Body(leaf); }, [&] { return leafBody; }},
        {"its own body removed", [&] { rt().Destroy(leafBody); Steps(1); }, [&] { return topBody; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        // Asked before any further step, so the answer must already be right straight after the
        // change and may not wait for the world to catch up.
        EXPECT_EQ(box->attachedRigidbody(), c.expected());
        // The general component search serves as a second opinion, independent of the expectations
        // written in the table.
        EXPECT_EQ(box->attachedRigidbody(), leaf->GetComponentInParent<Rigidbody>());
        Steps(1);  // the world has seen it, and asked again
        EXPECT_EQ(box->attachedRigidbody(), c.expected());
    }
}

// ---- holding the steps ------------------------------------------------------------

class StepCounter : public Component {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

TEST_F(Physics, HeldStepsLeaveEveryBodyAsItWasAndTheReleaseGoesOnFromThere) {
    Listen(Ground());
    GameObject* box = Make("Box", {0, 3, 0});
    Rigidbody* rb = Body(box);
    Box(box, {1, 1, 1});
    Listen(box);
    auto* counter = box->AddComponent<StepCounter>();
    // Ten steps of free fall give about 10 * 0.02 * 9.81 = 1.96 m/s downwards. The box is then
    // still well above the ground, so the hold catches it in mid-air.
    Steps(10);
    const Vector3 at = box->transform().position();
    const Vector3 v = rb->velocity();
    // If the box were not falling here, finding it unmoved after the hold would prove nothing, so
    // the test stops.
    ASSERT_LT(v.y, -1.0f);
    const int stepped = counter->steps;

    rt().HoldPhysics(true);
    Steps(60);  // long enough to have landed
    EXPECT_EQ(counter->steps, stepped) << "no FixedUpdate while held";
    // Zero tolerance: a held body may not drift at all, not even by rounding.
    ExpectWithin(box->transform().position(), at, 0);
    ExpectWithin(rb->velocity(), v, 0);
    EXPECT_TRUE(log.empty()) << "no contact either";
    // Ten frames before the hold and sixty during it make 70 * 0.02 = 1.4 s.
    EXPECT_GT(rt().gameTime(), 1.3) << "game time went on";

    rt().HoldPhysics(false);
    Steps(1);
    // One step for one frame: the sixty frames spent on hold are not made up for after the
    // release.
    EXPECT_EQ(counter->steps, stepped + 1);
    EXPECT_NEAR(rb->velocity().y, v.y + world().gravity().y * kStep, 0.05f) << "it falls on at the speed it had";
    EXPECT_LT(box->transform().position().y, at.y);
    Steps(60);
    // Landing once after the release shows that the contact was put off by the hold, neither lost
    // nor sent twice.
    EXPECT_EQ(Count("Box<hit:Ground"), 1);
}

// ---- contacts ---------------------------------------------------------------------

TEST_F(Physics, FallingBodyLandsOnGroundAndStopsWithOneContactNoticePerColliderPair) {
    struct Case {
        const char* what;
        bool legs;  // the body's colliders sit on two child objects
        std::vector<std::string> expected;
    };
    // With two legs there are two collider pairs. For each pair the ground, the leg and the crate
    // that owns the body are told, which makes six notices. When the collider sits on the body's
    // own object those two receivers are one, and it hears of the pair only once.
    const std::vector<Case> cases = {
        {"one box on the body's own object", false, {"Box<hit:Ground", "Ground<hit:Box"}},
        {"two legs under the body", true,
         {"Crate<hit:Ground", "Crate<hit:Ground", "Ground<hit:LegL", "Ground<hit:LegR", "LegL<hit:Ground",
          "LegR<hit:Ground"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        log.clear();
        Listener* ground = Listen(Ground());
        GameObject* body = Make(c.legs ? "Crate" : "Box", {0, 3, 0});
        Rigidbody* rb = Body(body);
        Listen(body);
        if (c.legs) {
            for (auto [name, x] : {std::pair{"LegL", -0.4f}, std::pair{"LegR", 0.4f}}) {
                // The leg's centre is 0.25 below the crate and its half height is 0.25, so its
                // underside lies 0.5 below the crate's centre, the same as for the unit box. That
                // is why both cases share one resting height.
                GameObject* leg = Make(name, {x, -0.25f, 0}, body);
                Box(leg, {0.2f, 0.5f, 1});
                Listen(leg);
            }
        } else {
            Box(body, Vector3::One());
        }
        // Three seconds: the fall of 2.5 m takes about 0.7 s and the rest is for settling. A body
        // that bounced or jittered would send further notices and break the exact list below.
        Steps(150);

        // Both shapes rest with their bottom on the ground's top at y = 0.
        ExpectWithin(body->transform().position(), {0, 0.5f, 0}, 0.03f);
        EXPECT_LT(rb->velocity().Length(), 0.05f);
        std::vector<std::string> got = log;
        // Sorted because this test is about which notices arrive and how many, not about their
        // order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);

        ASSERT_FALSE(ground->collisions.empty());
        const Collision& seen = ground->collisions.front();
        EXPECT_EQ(seen.rigidbody, rb);
        EXPECT_EQ(seen.bodyObject, body);
        EXPECT_EQ(seen.collider->attachedRigidbody(), rb);
        // Free fall over 2.5 m ends at about sqrt(2 * 9.81 * 2.5) = 7 m/s, so this must be the
        // speed at the impact and not the one left after it.
        EXPECT_GT(seen.relativeVelocity.Length(), 5.0f);  // it fell about 2.5 m
        auto* bodyListener = body->GetComponent<Listener>();
        ASSERT_FALSE(bodyListener->collisions.empty());
        // The ground has no body, so the pointer is null and the body object falls back to the
        // object of the collider itself. Receivers can thus use the body object without asking
        // first whether there is a body.
        EXPECT_EQ(bodyListener->collisions.front().rigidbody, nullptr);
        EXPECT_EQ(bodyListener->collisions.front().bodyObject->name, "Ground");
    }
}

// The belt only moves its transform and has no surface speed, so friction cannot account for the
// ride: the item is carried because it is the belt's child while the simulation still owns its
// fall and rest.
TEST_F(Physics, DynamicItemRidesSlidingBeltAsItsChildAndMayBeMovedByTheGame) {
    GameObject* belt = Make("Belt", {0, -0.5f, 0});
    Box(belt, {4, 1, 40});
    belt->AddComponent<SlidingBody>()->speed = 2;
    GameObject* item = Make("Item", {0, 0.5f, 0});
    Box(item, Vector3::One());
    Rigidbody* rb = Body(item);
    item->transform().SetParent(&belt->transform(), true);
    Steps(50);

    // One second at 2 m/s: the item is carried, still resting on the belt.
    EXPECT_NEAR(belt->transform().position().z, 2.0f, 1e-3f);
    ExpectWithin(item->transform().position(), {0, 0.5f, 2}, 0.03f);
    // The item has travelled two metres, yet its own velocity stays near zero, since being carried
    // by the parent does not count as motion of the body.
    EXPECT_LT(std::fabs(rb->velocity().z), 0.1f);

    // The game puts a dynamic body somewhere else: the simulation takes it from there.
    item->transform().SetPosition({1, 0.5f, 2.04f});
    Steps(1);
    EXPECT_NEAR(item->transform().position().x, 1.0f, 0.01f);
    // The belt runs on during that step, so the new z of 2.04 gains another 2 * 0.02 = 0.04.
    EXPECT_NEAR(item->transform().position().z, 2.08f, 0.01f);
}

TEST_F(Physics, ColliderUnderAMovedBeltIsMetByRaysAtItsNewPlace) {
    for (bool kinematicBelt : {true, false}) {
        SCOPED_TRACE(kinematicBelt ? "belt with a kinematic body" : "belt without a body");
        Boot();
        GameObject* belt = Make("Belt", {0, 0, 0});
        Box(belt, {2, 0.2f, 2});
        Rigidbody* beltBody = kinematicBelt ? Body(belt, true) : nullptr;
        GameObject* cargo = Make("Cargo", {0, 1, 0}, belt);
        Box(cargo, Vector3::One());
        // Lets the world take in the colliders at the old place first; otherwise the ray below
        // would not show that a later move is picked up.
        Steps(1);

        // Only the parent moves, and no step runs before the ray, so the world has to take over
        // the changed transform of the child as part of the query.
        belt->transform().SetPosition({0, 0, 5});
        RaycastHit hit;
        ASSERT_TRUE(world().Raycast({0, 10, 5}, Vector3::Down(), hit));
        EXPECT_EQ(hit.gameObject, cargo);
        EXPECT_EQ(hit.rigidbody, beltBody);
        // The cargo has no body of its own. It belongs to the belt when the belt has one, and
        // otherwise stands for itself.
        EXPECT_EQ(hit.bodyObject, kinematicBelt ? belt : cargo);
        // The cargo's centre is at y = 1 and its half height is 0.5, so its top is at 1.5, which
        // is 8.5 below the ray's start at 10.
        EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
        ExpectWithin(hit.point, {0, 1.5f, 5}, 1e-3f);
        ExpectWithin(hit.normal, Vector3::Up(), 1e-3f);
        // Everything now lies between z = 4 and z = 6, so a ray at z = 0 can only hit something
        // left behind.
        EXPECT_FALSE(world().Raycast({0, 10, 0}, Vector3::Down(), hit)) << "met at the old place";

        // Steps keep it where the transform says; a kinematic body does not fall.
        Steps(10);
        ASSERT_TRUE(world().Raycast({0, 10, 5}, Vector3::Down(), hit));
        EXPECT_EQ(hit.gameObject, cargo);
        EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    }
}

// ---- triggers -----------------------------------------------------------------------

TEST_F(Physics, TriggerPairsNeedABodyOnOneSideAndSendEnterAndExitToBoth) {
    struct Case {
        const char* what;
        bool moverBody, moverTrigger, zoneBody;
        int notices;  // enters and exits each side gets
    };
    const std::vector<Case> cases = {
        {"kinematic box through a static zone", true, false, false, 1},
        {"kinematic trigger (a driven nail) through a static zone", true, true, false, 1},
        {"kinematic box through a kinematic zone", true, false, true, 1},
        {"static box through a static zone", false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        log.clear();
        GameObject* zone = Make("Zone", {0, 0, 0});
        Box(zone, {2, 2, 2}, true);
        if (c.zoneBody) Body(zone, true);
        Listener* zl = Listen(zone);
        GameObject* mover = Make("Mover", {-3, 0, 0});
        Box(mover, {0.5f, 0.5f, 0.5f}, c.moverTrigger);
        if (c.moverBody) Body(mover, true);
        Listener* ml = Listen(mover);
        // Goes from x = -3 to x = 3 in strides of 0.25. The boxes overlap while x is within 1 +
        // 0.25 = 1.25 of the centre, so both ends of the path are outside, and step 12 stands at x
        // = 0.
        for (int i = 0; i <= 24; ++i) {
            mover->transform().SetPosition({-3 + 0.25f * static_cast<float>(i), 0, 0});
            Steps(1);
            if (i == 12) {
                // In the middle of the zone.
                EXPECT_EQ(zl->enters, c.notices);
                EXPECT_EQ(zl->exits, 0);
            }
        }
        EXPECT_EQ(zl->enters, c.notices);
        EXPECT_EQ(zl->exits, c.notices);
        EXPECT_EQ(ml->enters, c.notices);
        EXPECT_EQ(ml->exits, c.notices);
        if (c.notices) {
            // Compared unsorted: the zone must hear before the mover, both on entering and on
            // leaving, whichever side has the body.
            EXPECT_EQ(log, (std::vector<std::string>{"Zone<enter:Mover", "Mover<enter:Zone", "Zone<exit:Mover",
                                                     "Mover<exit:Zone"}));
        }
    }
}

TEST_F(Physics, ColliderThatLeavesTheWorldInsideATriggerSendsNoExit) {
    enum class Leave { DisableMover, DeactivateMover, DestroyMover, DisableZone };
    struct Case {
        const char* what;
        Leave how;
        bool comesBack;  // undone afterwards: a fresh enter follows
    };
    const std::vector<Case> cases = {
        {"mover collider switched off", Leave::DisableMover, true},
        {"mover object deactivated", Leave::DeactivateMover, true},
        {"mover object removed", Leave::DestroyMover, false},
        {"zone collider switched off", Leave::DisableZone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        log.clear();
        GameObject* zone = Make("Zone", {0, 0, 0});
        BoxCollider* zoneBox = Box(zone, {2, 2, 2}, true);
        Listener* zl = Listen(zone);
        GameObject* mover = Make("Mover", {0, 0, 0});
        BoxCollider* moverBox = Box(mover, {0.5f, 0.5f, 0.5f});
        Body(mover, true);
        Steps(3);
        // Without this first enter, a missing exit further down would mean nothing.
        ASSERT_EQ(zl->enters, 1);

        switch (c.how) {
            case Leave::DisableMover: moverBox->SetEnabled(false); break;
            case Leave::DeactivateMover: mover->SetActive(false); break;
            case Leave::DestroyMover: rt().Destroy(mover); break;
            case Leave::DisableZone: zoneBox->SetEnabled(false); break;
        }
        Steps(3);
        EXPECT_EQ(zl->exits, 0);
        // After a removal nothing is left to bring back, and the mover's pointers must not be used
        // again.
        if (!c.comesBack) continue;
        switch (c.how) {
            case Leave::DisableMover: moverBox->SetEnabled(true); break;
            case Leave::DeactivateMover: mover->SetActive(true); break;
            case Leave::DisableZone: zoneBox->SetEnabled(true); break;
            case Leave::DestroyMover: break;
        }
        Steps(2);
        // Nothing has moved, yet the pair counts as new: leaving the world forgot the overlap
        // without a notice, so coming back sends a second enter.
        EXPECT_EQ(zl->enters, 2);
        EXPECT_EQ(zl->exits, 0);
    }
}

TEST_F(Physics, TriggerNeverPushesAFallingBody) {
    Listener* zl = Listen(Make("Zone", {0, 0, 0}));
    Box(&zl->gameObject(), {4, 0.5f, 4}, true);
    GameObject* box = Make("Box", {0, 2, 0});
    Box(box, {0.5f, 0.5f, 0.5f});
    Body(box);
    // In 1.2 s the box falls about 7 m, far below the zone. It crosses the one metre of overlap at
    // 5 to 7 m/s, or 0.11 to 0.14 m per step, so several steps see it inside.
    Steps(60);
    EXPECT_LT(box->transform().position().y, -2.0f);
    EXPECT_EQ(zl->enters, 1);
    EXPECT_EQ(zl->exits, 1);
}

// ---- rays -------------------------------------------------------------------------

TEST_F(Physics, RaysMeetTriggersAndSolidsNearestFirstHonourTheMaskAndNeverLayerTwo) {
    // Along +z from the origin: a layer-2 box, a trigger, a held crate of two colliders
    // on layer 9, a wall.
    GameObject* hidden = Make("Hidden", {0, 0, 1});
    // Its front face is at 0.75, nearer than anything else, so a ray that wrongly met this layer
    // would report it first.
    hidden->layer = kIgnoreRaycastLayer;
    Box(hidden, {0.5f, 0.5f, 0.5f});
    Box(Make("Gate", {0, 0, 2}), {0.5f, 0.5f, 0.5f}, true);
    GameObject* crate = Make("Crate", {0, 0, 4});
    Rigidbody* crateBody = Body(crate, true);
    for (auto [name, z] : {std::pair{"CrateFront", -0.5f}, std::pair{"CrateBack", 0.5f}}) {
        GameObject* part = Make(name, {0, 0, z}, crate);
        part->layer = 9;
        Box(part, {0.5f, 0.5f, 0.5f});
    }
    Box(Make("Wall", {0, 0, 8}), Vector3::One());

    constexpr float kEndless = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int mask;
        float maxDistance;
        std::vector<std::string> hits;
        std::vector<float> distances;
    };
    // Distances are to the front faces: gate 2 - 0.25 = 1.75, crate parts 4 - 0.5 - 0.25 = 3.25
    // and 4 + 0.5 - 0.25 = 4.25, wall 8 - 0.5 = 7.5. The mask ~1 drops layer 0 and with it the
    // gate and the wall, and still does not bring in the hidden box on layer 2.
    const std::vector<Case> cases = {
        {"every layer", kAllLayers, kEndless, {"Gate", "CrateFront", "CrateBack", "Wall"}, {1.75f, 3.25f, 4.25f, 7.5f}},
        {"cut short", kAllLayers, 4, {"Gate", "CrateFront"}, {1.75f, 3.25f}},
        {"short of the trigger: layer 2 is not met", kAllLayers, 1.5f, {}, {}},
        {"layer 9 only", 1 << 9, kEndless, {"CrateFront", "CrateBack"}, {3.25f, 4.25f}},
        {"all but layer 0", ~1, kEndless, {"CrateFront", "CrateBack"}, {3.25f, 4.25f}},
        {"layer 2 asked for", 1 << kIgnoreRaycastLayer, kEndless, {}, {}},
    };
    // The first pass asks before the world has stepped once, so freshly made colliders must be
    // found by the query itself. The second expects the same answers after stepping; the crate is
    // kinematic so that it does not fall away in between.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before any step" : "after steps");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<RaycastHit> all = world().RaycastAll({0, 0, 0}, Vector3::Forward(), c.maxDistance, c.mask);
            std::vector<std::string> names;
            for (auto& h : all) names.push_back(h.gameObject->name);
            EXPECT_EQ(names, c.hits);
            // The name check above does not stop the test, so the shorter of the two lengths keeps
            // a wrong number of hits from reading past the end.
            for (size_t i = 0; i < std::min(all.size(), c.distances.size()); ++i) {
                EXPECT_NEAR(all[i].distance, c.distances[i], 1e-3f);
                ExpectWithin(all[i].normal, Vector3::Back(), 1e-3f);
                // The ray starts at the origin and runs along +z, so a hit's z equals its
                // distance.
                EXPECT_NEAR(all[i].point.z, c.distances[i], 1e-3f);
            }
            RaycastHit nearest;
            bool met = world().Raycast({0, 0, 0}, Vector3::Forward(), nearest, c.maxDistance, c.mask);
            // Stops here on a mismatch, since the checks below read the first expected entry,
            // which an empty list does not have.
            ASSERT_EQ(met, !c.hits.empty());
            if (met) {
                EXPECT_EQ(nearest.gameObject->name, c.hits.front());
                EXPECT_NEAR(nearest.distance, c.distances.front(), 1e-3f);
            }
        }
        Steps(5);
    }

    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 0}, Vector3::Forward(), hit, kEndless, 1 << 9));
    EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, crateBody);
    EXPECT_EQ(hit.bodyObject, crate);
    ASSERT_TRUE(world().Raycast({0, 0, 0}, Vector3::Forward(), hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The gate is nearest and has no body, so it stands as its own body object.
    EXPECT_EQ(hit.bodyObject, hit.gameObject);
}

// ---- forces, modes and gravity ------------------------------------------------------

TEST_F(Physics, ForcesActOverOneStepAndTheOtherModesAtOnce) {
    const float g = 9.81f * kStep;
    struct Case {
        const char* what;
        ForceMode mode;
        float mass;
        Vector3 push;
        Vector3 velocity;  // after one step
    };
    // Worked for a step of 0.02 s: a force of 425 on mass 1 gives 425 * 0.02 = 8.5 and on mass 2
    // half of that. An impulse of 1 on mass 2 gives 0.5, a velocity change ignores the mass, and
    // an acceleration of 10 gives 10 * 0.02 = 0.2. One step of gravity comes off y each time.
    const std::vector<Case> cases = {
        {"the pusher's throw", ForceMode::Force, 1, {425, 850, 0}, {8.5f, 17 - g, 0}},
        {"the same force on twice the mass", ForceMode::Force, 2, {425, 850, 0}, {4.25f, 8.5f - g, 0}},
        {"impulse", ForceMode::Impulse, 2, {1, 0, 0}, {0.5f, -g, 0}},
        {"velocity change", ForceMode::VelocityChange, 2, {1, 0, 0}, {1, -g, 0}},
        {"acceleration", ForceMode::Acceleration, 2, {10, 0, 0}, {0.2f, -g, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        GameObject* o = Make("Pushed", {0, 10, 0});
        Box(o, {0.5f, 0.5f, 0.5f});
        Rigidbody* rb = Body(o, false, c.mass);
        Steps(1);
        // The step before brought the body into the world but also gave it a step of gravity;
        // clearing that makes the expected values start from zero.
        rb->SetVelocity({});
        rb->AddForce(c.push, c.mode);
        Steps(1);
        ExpectWithin(rb->velocity(), c.velocity, 1e-4f);
        // Spent in that step: the next one adds gravity only.
        Steps(1);
        ExpectWithin(rb->velocity(), c.velocity - Vector3{0, g, 0}, 1e-4f);
    }
}

TEST_F(Physics, KinematicBodyHoldsStillUntilLetGoAndHoldsAgainWhereItIsPut) {
    GameObject* pusher = Make("Pusher", {0, 5, 0});
    Box(pusher, {0.5f, 0.5f, 0.5f});
    Rigidbody* rb = Body(pusher, true);
    Steps(25);
    ExpectWithin(pusher->transform().position(), {0, 5, 0}, 1e-6f);

    // The throw: still, let go, pushed over one step, heavier gravity from now on.
    rb->SetVelocity({});
    rb->isKinematic = false;
    // No mode given means a force spread over the step: the result below is again 425 * 0.02 = 8.5
    // along x.
    rb->AddForce({425, 850, 0});
    world().SetGravity({0, -21.5f, 0});
    Steps(1);
    // Gravity is changed after the force was added but before the step, and the step must already
    // use it: 17 - 21.5 * 0.02 = 16.57.
    ExpectWithin(rb->velocity(), {8.5f, 17 - 21.5f * kStep, 0}, 1e-4f);
    Steps(24);
    // 25 steps at 8.5 m/s cover about 4.25 m along x, so the limit of 3 leaves some room.
    EXPECT_GT(pusher->transform().position().x, 3.0f);

    // The reset: still, held, back at rest.
    rb->SetVelocity({});
    rb->isKinematic = true;
    pusher->transform().SetPosition({0, 5, 0});
    Steps(25);
    // Half a second later it has not moved, so neither the old velocity nor the new gravity acts
    // on a held body.
    ExpectWithin(pusher->transform().position(), {0, 5, 0}, 1e-6f);
}

TEST_F(Physics, SetGravityReachesEveryBodyOldAndNew) {
    auto make = [&](const char* name, float x) {
        GameObject* o = Make(name, {x, 10, 0});
        Box(o, {0.5f, 0.5f, 0.5f});
        return Body(o);
    };
    Rigidbody* before = make("Before", 0);
    Rigidbody* weightless = make("Weightless", 2);
    weightless->useGravity = false;
    Steps(1);
    // The first step ran under the default gravity; without this reset the older body would carry
    // about 0.196 m/s more than the one made later.
    for (Rigidbody* rb : {before, weightless}) rb->SetVelocity({});
    world().SetGravity({0, -21.5f, 0});
    // Made after the change and never stepped under the old gravity, so it shows that the new
    // value is also given to bodies that join later.
    Rigidbody* after = make("After", 4);
    Steps(1);
    EXPECT_EQ(world().gravity(), (Vector3{0, -21.5f, 0}));
    EXPECT_NEAR(before->velocity().y, -21.5f * kStep, 1e-4f);
    EXPECT_NEAR(after->velocity().y, -21.5f * kStep, 1e-4f);
    EXPECT_NEAR(weightless->velocity().y, 0.0f, 1e-6f);
}

// ---- removal, determinism, bounds, bad input ----------------------------------------

TEST_F(Physics, ObjectsRemovedOrDeactivatedInsideNoticesAreSkippedSafely) {
    GameObject* ground = Ground();
    ground->AddComponent<Remover>()->log = &log;
    for (int i = 0; i < 3; ++i) {
        float f = static_cast<float>(i);
        GameObject* box = Make("Box" + std::to_string(i), {f * 2 - 2, 1 + f, 0});
        Box(box, {0.5f, 0.5f, 0.5f});
        Body(box);
        Listen(box);
    }
    // A trigger that deactivates what enters it, before the mover hears of it.
    GameObject* zone = Make("Zone", {0, 0, 4});
    Box(zone, {1, 1, 1}, true);
    zone->AddComponent<Remover>()->log = &log;
    // Starts inside the zone, and its box also reaches 0.25 below the ground's top. A kinematic
    // body against a static collider sends no contact, or the ground's remover would add an entry
    // and destroy it.
    GameObject* mover = Make("Mover", {0, 0, 4});
    Box(mover, {0.5f, 0.5f, 0.5f});
    Body(mover, true);
    Listen(mover);

    Steps(100);
    std::vector<std::string> got = log;
    std::sort(got.begin(), got.end());
    // The boxes and the mover listen too, yet none of their entries may appear: an object removed
    // or deactivated by the first receiver no longer gets its own half of the notice.
    EXPECT_EQ(got,
              (std::vector<std::string>{"Ground<hit:Box0", "Ground<hit:Box1", "Ground<hit:Box2", "Zone<enter:Mover"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rt().Find("Box" + std::to_string(i)), nullptr);
    EXPECT_FALSE(mover->activeSelf());
    RaycastHit hit;
    // The ray ends at y = 5 - 4.8 = 0.2, just above the ground's top, so only a leftover box,
    // whose top would be at 0.5, could be hit.
    EXPECT_FALSE(world().Raycast({-2, 5, 0}, Vector3::Down(), hit, 4.8f)) << "a removed box is still met";
}

TEST_F(Physics, SameSceneGivesTheSamePosesAndNoticeOrder) {
    auto run = [&] {
        Boot();
        log.clear();
        Listen(Ground());
        for (int i = 0; i < 12; ++i) {
            float f = static_cast<float>(i);
            // Places the boxes on a circle of radius 0.3, each 0.8 higher than the last, so they
            // fall onto one another and produce many contacts whose order could differ.
            GameObject* o = Make("Box" + std::to_string(i), {0.3f * std::sin(f), 1 + 0.8f * f, 0.3f * std::cos(f)});
            o->transform().SetRotation(Quaternion::Euler(10 * f, 25 * f, 5 * f));
            Box(o, {0.6f, 0.4f, 0.5f});
            Body(o);
            Listen(o);
        }
        Steps(120);
        std::vector<std::string> out = log;
        for (GameObject* o : rt().AllObjects()) {
            Vector3 p = o->transform().position();
            // Positions are compared as text with six decimals, the precision of std::to_string.
            out.push_back(o->name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        }
        return out;
    };
    std::vector<std::string> first = run();
    std::vector<std::string> second = run();
    // The ground and twelve boxes give 13 pose lines, so a longer list proves that notices were
    // recorded and compared as well.
    EXPECT_GT(first.size(), 13u);
    EXPECT_EQ(first, second);
}

TEST_F(Physics, ColliderBoundsFollowShapeScaleAndTurnWithOrWithoutTheWorld) {
    auto mesh = std::make_shared<Mesh>();
    // The three low bits of i choose the signs, which gives the eight corners of a box with half
    // sizes 1, 0.5 and 0.25; i = 5 gives {1, -0.5, 0.25}.
    for (int i = 0; i < 8; ++i)
        mesh->vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.25f : -0.25f});
    struct Case {
        const char* what;
        Vector3 pos;
        Quaternion rot;
        Vector3 scale;
        std::function<Collider*(GameObject*)> add;
        Bounds expected;
        float worldSlack;  // hull margins lie outside the hull
    };
    const std::vector<Case> cases = {
        {"box turned a quarter about y and stretched along its x", {1, 2, 3}, Quaternion::AngleAxis(90, Vector3::Up()),
         {2, 1, 1},
         [](GameObject* o) {
             auto* b = o->AddComponent<BoxCollider>();
             b->size = {1, 2, 3};
             // The x scale of 2 turns this offset into 1 and the half sizes into {1, 1, 1.5}. The
             // quarter turn points local x along -z, so the centre moves from z = 3 to z = 2 and
             // the x and z half sizes change places.
             b->center = {0.5f, 0, 0};
             return b;
         },
         {{1, 2, 2}, {1.5f, 1, 1}}, 1e-4f},
        {"sphere takes the largest scale", {0, 0, 0}, {}, {1, 3, 1},
         [](GameObject* o) { return o->AddComponent<SphereCollider>(); }, {{0, 0, 0}, {1.5f, 1.5f, 1.5f}}, 1e-4f},
        {"capsule along z", {0, 1, 0}, {}, {1, 1, 1},
         [](GameObject* o) {
             auto* c = o->AddComponent<CapsuleCollider>();
             c->height = 3;
             c->direction = 2;
             return c;
         },
         {{0, 1, 0}, {0.5f, 0.5f, 1.5f}}, 1e-4f},
        {"cylinder along y", {0, 0, -2}, {}, {1, 1, 1},
         [](GameObject* o) { return o->AddComponent<CylinderCollider>(); }, {{0, 0, -2}, {0.5f, 1, 0.5f}}, 1e-4f},
        {"convex mesh from the object's own mesh", {0, 0, 0}, {}, {2, 2, 2},
         [&mesh](GameObject* o) {
             // The collider gets no mesh of its own and has to take the one from the filter on the
             // same object.
             o->AddComponent<MeshFilter>()->mesh = mesh;
             return o->AddComponent<MeshCollider>();
         },
         {{0, 0, 0}, {2, 1, 0.5f}}, 0.011f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        GameObject* o = Make("Shape", c.pos);
        o->transform().localRotation = c.rot;
        o->transform().localScale = c.scale;
        Collider* col = c.add(o);
        Bounds fromWorld;
        // Before the first step the world does not know the collider, so the bounds read next must
        // come from the shape and the transform alone.
        EXPECT_FALSE(world().ColliderBounds(*col, fromWorld));
        Bounds b = col->bounds();
        ExpectWithin(b.center, c.expected.center, 1e-4f);
        ExpectWithin(b.extents, c.expected.extents, 1e-4f);
        Steps(1);
        ASSERT_TRUE(world().ColliderBounds(*col, fromWorld));
        b = col->bounds();
        ExpectWithin(b.center, c.expected.center, c.worldSlack);
        ExpectWithin(b.extents, c.expected.extents, c.worldSlack);
    }
}

TEST_F(Physics, BadShapesAndMassesAreLoggedAndKeptHarmless) {
    // Set up before any object exists, so that warnings raised while the shapes are made or first
    // stepped are caught.
    LogCapture capture(dataDir + "/physics.log");
    // A mesh collider with no mesh anywhere, on a body: the body still falls.
    GameObject* hollow = Make("Hollow", {0, 5, 0});
    hollow->AddComponent<MeshCollider>();
    Rigidbody* hollowBody = Body(hollow);
    // A massless body falls as one of the default mass.
    GameObject* light = Make("Light", {3, 5, 0});
    Box(light, {0.5f, 0.5f, 0.5f});
    Body(light, false, 0);
    // A flattened box stays a thin slab that rays still meet.
    GameObject* flat = Make("Flat", {-3, 0, 0});
    // Zero height would leave no volume to hit, yet the ray further down still has to meet this
    // box.
    flat->transform().localScale = {1, 0, 1};
    Box(flat, Vector3::One());
    Steps(10);

    // Ten steps of free fall cover about 0.2 m and reach about 1.96 m/s, which clears both limits.
    EXPECT_LT(hollow->transform().position().y, 4.9f);
    EXPECT_LT(hollowBody->velocity().y, -1.0f);
    EXPECT_NEAR(light->transform().position().y, hollow->transform().position().y, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({-3, 5, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.gameObject, flat);
    // A zero direction cannot be normalised; the query answers with no hit and one warning.
    EXPECT_FALSE(world().Raycast({0, 10, 0}, {0, 0, 0}, hit));
    // Exactly one after ten steps: a bad shape or mass is reported once, not again with every
    // step.
    EXPECT_EQ(capture.RecentCount("'Hollow' has no mesh"), 1);
    EXPECT_EQ(capture.RecentCount("'Light' has mass 0"), 1);
    EXPECT_EQ(capture.RecentCount("ray cast with an origin or direction"), 1);
}

}  // namespace
}  // namespace bs::test
