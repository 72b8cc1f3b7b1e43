#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "services/StoredKeys.h"
#include "tools/CockroachController.h"

namespace bs {
namespace {

// The sneaker's sole stamps along a line at this height: a runner is stamped only while
// its body reaches across it.
constexpr float kSoleHeight = 1.2f;

class Runners : public test::RuntimeFixture {
protected:
    void Enter() {
        rt().settings().SetInt(keys::Tutorial("Level_6"), 1);
        LoadScene("Level_6");
        StepFrames(1);
        ASSERT_TRUE(GameManager::Instance);
        GameManager::Instance->spawnController->SetActive(false);
    }
    GameObject* Drop(const std::string& path, const char* point, float dz = 0) {
        GameObject* at = rt().Find(point);
        if (!at) return nullptr;
        return rt().Instantiate(path, at->transform().position() + Vector3{0, 0, dz}, Quaternion());
    }
    static bool AcrossTheSoleLine(GameObject* runner) {
        Bounds b = runner->GetComponent<CockroachController>()->cockroachColl->bounds();
        return b.min().y < kSoleHeight && b.max().y > kSoleHeight;
    }
};

// Runners run their own ways along the belt. Those that meet do not hold each other up
// or climb onto each other: a cockroach on another's back hovers above the sole's line,
// where no stamp can reach it, all the way into the game-over zone.
TEST_F(Runners, RunnersThatMeetGoOnTheirWaysWithinTheSolesReach) {
    struct Case {
        const char* why;
        const char* first;
        const char* firstPoint;
        float secondAhead;  // how far ahead of the first point the second comes in
        const char* second;
        const char* secondPoint;
        int later;  // frames after the first
    };
    const Case cases[] = {
        {"one coming in meets one running away head on", "Runners/Cockroach", "SpawnPoint", 0,
         "Runners/BigCockroach", "SpawnPoint3", 30},
        {"one comes in where another already stands", "Runners/Cockroach", "SpawnPoint", 0.1f,
         "Runners/FastCockroach", "SpawnPoint", 2},
        {"a fast one catches up with a slow one", "Runners/BigCockroach", "SpawnPoint1", 0,
         "Runners/FastCockroach", "SpawnPoint1", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot(1);
        Enter();
        GameManager::Instance->conveyorSpeed = GameManager::Instance->tempSpeed = 3.0f;
        Ref<GameObject> first = Drop(c.first, c.firstPoint);
        ASSERT_TRUE(first);
        StepFrames(c.later);
        Ref<GameObject> second = Drop(c.second, c.secondPoint, c.secondAhead);
        ASSERT_TRUE(second);
        const float firstFrom = first->transform().position().z, secondFrom = second->transform().position().z;
        constexpr int kFrames = 90;
        int outOfReach = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            StepFrames(1);
            for (const Ref<GameObject>& r : {first, second})
                if (r && !AcrossTheSoleLine(r.get())) ++outOfReach;
        }
        EXPECT_EQ(outOfReach, 0) << "frames a runner spent out of the sole's reach";
        // Each covered about the way its own speed takes it.
        for (auto [r, from] : {std::pair{first, firstFrom}, std::pair{second, secondFrom}}) {
            if (!r) continue;
            const float own = r->GetComponent<CockroachController>()->cockroachRB->velocity().z;
            EXPECT_NEAR(r->transform().position().z - from, own * kFrames * kFrame, 0.2f) << r->name;
        }
    }
}

}  // namespace
}  // namespace bs
