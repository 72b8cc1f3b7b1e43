// The benchmarks' bare reference steps the game's own bodies as the game's world does:
// a figure against it compares like with like only if it does.
#include <gtest/gtest.h>

#include "BareBullet.h"
#include "Fixture.h"
#include "backend/bullet/PhysicsBullet.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/SpawnController.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

class BareBulletTest : public RuntimeFixture {
protected:
    void StartBelt() {
        rt().settings().SetInt(keys::Tutorial("Level_1"), 1);
        LoadScene("Level_1");
        if (GameManager::Instance) GameManager::Instance->currentItemTag = "Nothing";
        for (SpawnController* s : rt().FindObjectsOfType<SpawnController>()) {
            s->StopAllCoroutines();
            s->SetEnabled(false);
        }
        // Stumps dropped side by side onto the belt, one spun, one thrown along it.
        for (int i = 0; i < 4; ++i) {
            GameObject* o = rt().Instantiate("Items/Stump", {i % 2 ? 0.45f : -0.45f, 2.5f, -4.0f + 1.2f * i},
                                             Quaternion::Euler(90, 0, 0));
            ASSERT_NE(o, nullptr);
            auto* rb = o->GetComponent<Rigidbody>();
            ASSERT_NE(rb, nullptr);
            if (i == 1) rb->SetAngularVelocity({0, 3, 0});
            if (i == 2) rb->SetVelocity({0, 0, 1.5f});
        }
    }
    btDiscreteDynamicsWorld& GameWorld() {
        auto* physics = dynamic_cast<PhysicsBullet*>(&rt().physics());
        EXPECT_NE(physics, nullptr);
        return physics->bulletWorld();
    }
};

TEST_F(BareBulletTest, StepsTheGamesBodiesAsTheGameDoes) {
    StartBelt();
    btDiscreteDynamicsWorld& game = GameWorld();
    bench::BareBullet bare(game);
    struct Case {
        const char* name;
        int frames;        // played before the comparison
        float tolerance;   // on positions after one step, in world units
    };
    const Case cases[] = {
        // In the air nothing touches: the step is gravity, damping and the bodies' factors.
        {"falling", 3, 1e-5f},
        // On the belt the pair rules decide what touches; the solver's warm start (each
        // world's own from its last step) leaves a trace.
        {"resting on the belt", 90, 2e-3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepFrames(c.frames);
        bare.Sync();
        ASSERT_EQ(bare.objects(), game.getNumCollisionObjects());
        const float dt = rt().time.fixedDeltaTime;
        rt().physics().PhysicsStep(dt);
        bare.Step(dt, 1);
        int moving = 0;
        const btCollisionObjectArray& objects = game.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btRigidBody* g = btRigidBody::upcast(objects[i]);
            if (!g || g->getInvMass() <= 0) continue;
            const btRigidBody* b = btRigidBody::upcast(bare.MirrorOf(*objects[i]));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getCollisionShape(), g->getCollisionShape()) << "the game's own shape";
            const btVector3 d = b->getWorldTransform().getOrigin() - g->getWorldTransform().getOrigin();
            EXPECT_LE(d.length(), c.tolerance) << "body " << i;
            const btVector3 dv = b->getLinearVelocity() - g->getLinearVelocity();
            EXPECT_LE(dv.length(), c.tolerance / dt) << "body " << i;
            ++moving;
        }
        EXPECT_GE(moving, 4) << "the four stumps are bodies";
    }
}

}  // namespace
}  // namespace bs::test
