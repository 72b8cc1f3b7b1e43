#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/physics.h"
#include "platform/render.h"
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

// The scurry moves legs by their paths: every runner carries its six there, each with a foot
// down on the belt beside its body, and the three kinds of cockroach wear shells of their own.
TEST_F(Runners, EveryRunnerStandsOnSixLegsTheScurryReaches) {
    Boot(1);
    Enter();
    std::vector<MaterialPtr> shells;
    for (const char* path : {"Runners/Cockroach", "Runners/BigCockroach", "Runners/FastCockroach", "Runners/Star",
                             "Runners/Clock"}) {
        SCOPED_TRACE(path);
        GameObject* r = rt().Instantiate(path, {0, 1, -4}, Quaternion());
        ASSERT_TRUE(r);
        const float bottom = r->GetComponent<CockroachController>()->cockroachColl->bounds().min().y;
        for (int i = 0; i < 3; ++i)
            for (const char* side : {"L", "R"}) {
                Transform* leg = r->transform().Find("Live/Leg" + std::to_string(i) + side);
                ASSERT_TRUE(leg) << i << side;
                auto* filter = leg->gameObject().GetComponent<MeshFilter>();
                ASSERT_TRUE(filter && filter->mesh) << i << side;
                float low = 1e9f, out = 0;
                for (Vector3 v : filter->mesh->vertices) {
                    Vector3 w = leg->TransformPoint(v);
                    low = std::min(low, w.y);
                    out = std::max(out, std::fabs(w.x - r->transform().position().x));
                }
                EXPECT_NEAR(low, bottom, 0.03f) << i << side << ": the foot is not on the belt";
                EXPECT_GT(out, 0.15f) << i << side << ": the leg does not reach out of the body";
            }
        if (std::string(path).find("Cockroach") != std::string::npos) {
            Transform* body = r->transform().Find("Live/Body");
            ASSERT_TRUE(body);
            shells.push_back(body->gameObject().GetComponent<MeshRenderer>()->materials.at(0));
        }
    }
    ASSERT_EQ(shells.size(), 3u);
    for (size_t a = 0; a < shells.size(); ++a)
        for (size_t b = a + 1; b < shells.size(); ++b) {
            const Color ca = shells[a]->color, cb = shells[b]->color;
            EXPECT_GT(std::fabs(ca.r - cb.r) + std::fabs(ca.g - cb.g) + std::fabs(ca.b - cb.b), 0.2f) << a << " " << b;
        }
}

}  // namespace
}  // namespace bs
