#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "services/StoredKeys.h"
#include "tools/CockroachController.h"
#include "tools/DishesRotator.h"
#include "tools/SneakerMoveController.h"
#include "tools/SneakerTapController.h"
#include "tools/WaffleController.h"

namespace bs {
namespace {

// From a tap to the stamp on the middle of the belt: the flight out (about 4 units at 10
// a second) and the slap once the shoe is there.
constexpr float kOutAndStamp = 0.6f;

class Sneaker : public test::RuntimeFixture {
protected:
    // The real scene with the application-wide services; the spawner is switched off so
    // each case places its own runners.
    void Enter(const std::string& scene = "Level_6") {
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
        StepFrames(2);
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
        if (gm->spawnController) gm->spawnController->SetActive(false);
        move = rt().FindObjectOfType<SneakerMoveController>();
        Heard();
    }

    GameObject* Runner(const std::string& path, Vector3 at) {
        GameObject* o = rt().Instantiate(path, at, Quaternion());
        EXPECT_TRUE(o) << path;
        return o;
    }

    // A finger on the screen point of a world point, down one frame and up the next.
    void TapAt(Vector3 world) {
        Vector3 s = Camera::main(rt())->WorldToScreenPoint(world);
        ASSERT_GT(s.z, 0);
        rt().SetInput(InputSample{true, {s.x, s.y}});
        StepFrames(1);
        rt().SetInput(InputSample{false, {s.x, s.y}});
        StepFrames(1);
    }
    // The top of a runner, where a finger aims.
    static Vector3 Top(GameObject* runner) {
        Bounds b = runner->GetComponent<BoxCollider>()->bounds();
        return {b.center.x, b.max().y, b.center.z};
    }

    int Score() const { return ScoreController::Instance->RunScore(); }
    int Stars() const { return StarController::Instance->starValueInSession; }
    bool Squashed(GameObject* runner) {
        return !runner->transform().Find("Live")->gameObject().activeSelf() &&
               runner->transform().Find("Squashed")->gameObject().activeSelf();
    }

    GameManager* gm = nullptr;
    SneakerMoveController* move = nullptr;
};

TEST_F(Sneaker, FliesFasterOnlyToTargetsNearTheRightOfTheBelt) {
    Enter();
    ASSERT_TRUE(move);
    struct Row {
        Vector3 target;
        float speed;
    };
    const std::vector<Row> rows{
        {{0.5f, 1, 1.5f}, 12},    // both limits reached
        {{0.49f, 1, 1.5f}, 10},   // just left of the limit
        {{0.5f, 1, 1.49f}, 10},   // just short of it along z
        {{-0.8f, 1, -4.0f}, 10},  // far end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.x);
        SCOPED_TRACE(row.target.z);
        move->transform().SetPosition(move->startPosition);
        move->targetPosition = row.target;
        move->isMoved = true;
        StepFrames(1);
        EXPECT_FLOAT_EQ(move->moveSpeed, row.speed);
        EXPECT_NEAR(Vector3::Distance(move->transform().position(), move->startPosition), row.speed * kFrame, 1e-3f);
        // Out to (x, 1.2, z), then back to rest at the speed of that flight.
        Advance(1.5f);
        EXPECT_FALSE(move->isMoved);
        EXPECT_FALSE(move->isResetPos);
        EXPECT_NEAR(Vector3::Distance(move->transform().position(), move->startPosition), 0, 1e-4f);
        EXPECT_TRUE(gm->kickButton->activeSelf());
    }
}

TEST_F(Sneaker, AStampOnEachRunnerKindPaysItsReward) {
    struct Row {
        const char* path;
        int stars;
        bool slowMo;
        const char* sound;  // beside the sneaker's own
    };
    const std::vector<Row> rows{
        {"Runners/Star", 10, false, "centerBonusSound"},
        {"Runners/Clock", 0, true, "centerBonusSound"},
        {"Runners/Cockroach", 1, false, "bugsSound"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Boot();
        Enter();
        gm->conveyorSpeed = 0;
        GameObject* runner = Runner(row.path, {0.2f, 1.02f, -1.5f});
        Ref<GameObject> alive = runner;
        StepFrames(5);
        Heard();
        TapAt(Top(runner));
        EXPECT_FALSE(gm->kickButton->activeSelf()) << "the tap area hides while the sneaker is away";
        Advance(kOutAndStamp);
        EXPECT_EQ(Score(), 1);
        EXPECT_EQ(Stars(), row.stars);
        EXPECT_EQ(TimeController::Instance->isSlowMo, row.slowMo);
        EXPECT_FALSE(gm->isGameOver);
        auto heard = Heard();
        EXPECT_TRUE(test::HeardFrom(heard, "hitSneakersSound"));
        EXPECT_TRUE(test::HeardFrom(heard, row.sound));
        ASSERT_TRUE(alive);
        EXPECT_TRUE(Squashed(runner));
        EXPECT_FALSE(rt().Find("BesideFx")) << "no miss mark on a hit";
        Advance(1.0f);
        EXPECT_FALSE(alive) << "a crushed runner is removed a second later";
    }
}

// However long the flight, the runner is squashed only once the shoe has landed on it:
// the sole comes down on arrival and the stamp is the moment it touches.
TEST_F(Sneaker, NothingIsSquashedBeforeTheShoeLands) {
    for (float z : {1.0f, -1.5f, -4.5f}) {
        SCOPED_TRACE(z);
        Boot();
        Enter();
        gm->conveyorSpeed = 0;
        GameObject* runner = Runner("Runners/Cockroach", {0.2f, 1.02f, z});
        StepFrames(5);
        TapAt(Top(runner));
        const Transform* sole = move->transform().Find("Sneaker_0(Clone)/Pivot");
        ASSERT_NE(sole, nullptr);
        bool squashed = false;
        for (int frame = 0; frame < 90 && !squashed; ++frame) {
            StepFrames(1);
            squashed = Squashed(runner);
            if (!squashed) continue;
            const Vector3 at = move->transform().position();
            EXPECT_NEAR(at.x, move->targetPosition.x, 1e-3f) << "the shoe is over the runner";
            EXPECT_NEAR(at.z, move->targetPosition.z, 1e-3f);
            EXPECT_NEAR(at.y, 1.2f, 1e-3f) << "at the stamp height";
            EXPECT_NEAR(sole->localPosition.y, 0.0f, 1e-3f) << "with the sole down";
        }
        EXPECT_TRUE(squashed);
        EXPECT_EQ(Score(), 1);
    }
}

// The shoe is drawn waiting away from the sneaker, off the belt; wherever it is sent, it is
// drawn coming down exactly on the line the stamp checks, throwing its shadow there, and it
// waits where it did once the sneaker is back.
TEST_F(Sneaker, TheShoeIsDrawnOnTheLineItStamps) {
    struct Drawn {
        Bounds box;
        bool shadow = true;
    };
    auto drawn = [this] {
        Drawn d;
        bool first = true;
        for (MeshRenderer* r : move->gameObject().GetComponentsInChildren<MeshRenderer>()) {
            const Bounds b = r->bounds();
            if (first) d.box = b;
            d.box.Encapsulate(b.min());
            d.box.Encapsulate(b.max());
            first = false;
            d.shadow = d.shadow && r->castShadows;
        }
        EXPECT_FALSE(first) << "the shoe's model is there";
        return d;
    };
    for (Vector3 at : {Vector3{0.2f, 1.02f, 1.0f}, Vector3{0.6f, 1.02f, 2.2f}, Vector3{-0.5f, 1.02f, -1.5f},
                       Vector3{0.5f, 1.02f, -4.5f}}) {
        SCOPED_TRACE(at.x);
        SCOPED_TRACE(at.z);
        Boot();
        Enter();
        gm->conveyorSpeed = 0;
        GameObject* runner = Runner("Runners/Cockroach", at);
        StepFrames(5);
        const Drawn waiting = drawn();
        EXPECT_GT(Vector3::Distance(waiting.box.center, move->transform().position()), 1.0f);
        EXPECT_FALSE(waiting.shadow) << "no shadow thrown far off across the floor";
        TapAt(Top(runner));
        bool squashed = false;
        for (int frame = 0; frame < 90 && !squashed; ++frame) {
            StepFrames(1);
            squashed = Squashed(runner);
        }
        ASSERT_TRUE(squashed);
        const Drawn down = drawn();
        const Vector3 t = move->targetPosition;
        EXPECT_NEAR(down.box.min().x, t.x - 0.55f, 0.05f) << "the toe ends where the stamp line does";
        EXPECT_NEAR(down.box.max().x, t.x + 0.8f, 0.05f) << "the heel is where the line starts";
        EXPECT_NEAR(down.box.center.z, t.z, 0.05f);
        EXPECT_NEAR(down.box.min().y, 1.02f, 0.05f) << "the sole is on the runner's back";
        EXPECT_TRUE(down.shadow);
        Advance(1.5f);
        ASSERT_FALSE(move->isMoved || move->isResetPos);
        const Drawn back = drawn();
        EXPECT_NEAR(Vector3::Distance(back.box.center, waiting.box.center), 0, 0.1f);
        EXPECT_FALSE(back.shadow);
    }
}

TEST_F(Sneaker, OneStampCrushesBothCockroachesUnderTheSole) {
    Enter();
    gm->conveyorSpeed = 0;
    // The sole spans from the aimed x - 0.55 to x + 0.8 (where the line starts, outside both).
    GameObject* left = Runner("Runners/Cockroach", {-0.3f, 1.02f, -1.0f});
    GameObject* right = Runner("Runners/Cockroach", {0.2f, 1.02f, -1.0f});
    GameObject* apart = Runner("Runners/Cockroach", {0.0f, 1.02f, -2.5f});
    StepFrames(5);
    TapAt(Top(left));
    Advance(kOutAndStamp);
    EXPECT_EQ(Score(), 2);
    EXPECT_EQ(Stars(), 2);
    EXPECT_TRUE(Squashed(left));
    EXPECT_TRUE(Squashed(right));
    EXPECT_FALSE(Squashed(apart));

    // The crushed ones are no longer met: at once, a second stamp on the same line is a miss.
    gm->isAddHeart = true;
    rt().FindObjectOfType<SneakerTapController>()->Tap();
    EXPECT_EQ(Score(), 2);
    EXPECT_FALSE(gm->isAddHeart);
}

TEST_F(Sneaker, AStampOnEmptyBeltSpendsTheHeartAndTheRunGoesOn) {
    Enter();
    gm->isAddHeart = true;
    gm->heart->SetActive(true);
    Heard();
    TapAt({0.2f, 1.0f, -2.0f});
    Advance(kOutAndStamp);
    EXPECT_FALSE(gm->isAddHeart);
    EXPECT_TRUE(gm->isHeartAnim);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_FALSE(gm->heart->activeSelf());
    GameObject* mark = rt().Find("BesideFx");
    ASSERT_TRUE(mark) << "the miss mark is shown";
    EXPECT_NEAR(mark->transform().position().x, 0.2f, 0.05f);
    EXPECT_NEAR(mark->transform().position().z, -2.0f, 0.05f);
    EXPECT_TRUE(test::HeardFrom(Heard(), "hitSneakersSound"));
    Advance(1.5f);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_FALSE(gm->isHeartAnim);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, gm->tempSpeed);
    EXPECT_TRUE(rt().Find("BesideFx")) << "the mark stays";

    // Without a heart the same miss ends the run; a paid continue clears the mark.
    TapAt({0.2f, 1.0f, -2.0f});
    Advance(kOutAndStamp);
    EXPECT_TRUE(gm->isGameOver);
    EXPECT_EQ(RunRecord::Get().Count(LossCause::StampOnNothing, FatalOutcome::HeartSpent), 1);
    EXPECT_EQ(RunRecord::Get().Count(LossCause::StampOnNothing, FatalOutcome::RunLost), 1);
    Advance(1.5f);
    rt().settings().SetInt("Star", 1000);
    gm->Continue();
    StepFrames(1);
    EXPECT_FALSE(rt().Find("BesideFx"));
}

TEST_F(Sneaker, FastRunnersStandStillWhilePausedOrOverAndOthersKeepTheBeltSpeed) {
    Enter();
    struct Row {
        const char* state;
        bool paused, grace, over;
        float fast;  // the fast runner's speed as a share of the belt's
    };
    const std::vector<Row> rows{
        {"playing", false, false, false, 1.3f},
        {"paused", true, false, false, 0},
        {"resuming", false, true, false, 0},
        {"over", false, false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        GameObject* fast = Runner("Runners/FastCockroach", {-0.5f, 1.02f, -4.0f});
        GameObject* plain = Runner("Runners/Cockroach", {0.5f, 1.02f, -4.0f});
        StepFrames(10);
        gm->isPaused = row.paused;
        gm->isPauseFlag = row.grace;
        gm->isGameOver = row.over;
        // Whatever the flags, the belt speed is the one the plain runner follows.
        gm->conveyorSpeed = 1.5f;
        StepFrames(3);
        float fz = fast->transform().position().z, pz = plain->transform().position().z;
        Advance(1.0f);
        EXPECT_NEAR(fast->transform().position().z - fz, 1.5f * row.fast, 0.08f);
        EXPECT_NEAR(plain->transform().position().z - pz, 1.5f, 0.08f);
        rt().DestroyImmediate(fast);
        rt().DestroyImmediate(plain);
    }
}

TEST_F(Sneaker, RunnersRunAwayFromTheHalfOfTheBeltTheyStartOn) {
    Enter();
    gm->conveyorSpeed = 2;
    struct Row {
        float startZ;
        float direction;
    };
    const std::vector<Row> rows{{0.0f, -1}, {-0.01f, 1}, {1.5f, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.startZ);
        GameObject* r = Runner("Runners/Cockroach", {0, 1.02f, row.startZ});
        StepFrames(1);
        Advance(0.5f);
        EXPECT_NEAR(r->transform().position().z - row.startZ, row.direction * 1.0f, 0.08f);
        // It faces the way it runs.
        EXPECT_NEAR(r->transform().forward().z, row.direction, 1e-3f);
        rt().DestroyImmediate(r);
    }
}

TEST_F(Sneaker, RunnersThatLeaveTheBeltAtEitherEndAreCleared) {
    Enter();
    gm->conveyorSpeed = 2;
    struct Row {
        const char* path;
        float startZ;
        float direction;  // forced after its start
    };
    const std::vector<Row> rows{
        {"Runners/Star", 4.3f, 1},        // past the game-over zone, which a star may pass
        {"Runners/Cockroach", -7.0f, -1},  // running away off the far end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Ref<GameObject> r = Runner(row.path, {0, 1.02f, row.startZ});
        StepFrames(1);
        r->GetComponent<CockroachController>()->directionZ = row.direction;
        Advance(1.0f);
        EXPECT_FALSE(r);
        EXPECT_FALSE(gm->isGameOver);
    }
}

TEST_F(Sneaker, DishesTurnOnlyAboutTheAxisTheirDirectionPicks) {
    Enter("Level_5");
    struct Row {
        Vector3 direction;
        int axis;  // 2 about z after the pitch, 1 about y, -1 left as it was
    };
    const std::vector<Row> rows{
        {{90, 0, 1}, 2},   // a plate on its rim
        {{0, 1, 0}, 1},    // a bowl
        {{30, 0, 0}, -1},  // neither axis chosen
        {{0, 1, 1}, -1},   // both: left alone
        {{0, -1, 0}, -1},  // a negative axis chooses nothing
    };
    const Quaternion start = Quaternion::Euler(5, 6, 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.axis);
        std::vector<float> angles;
        for (int i = 0; i < 4; ++i) {
            GameObject* o = rt().CreateObject("Dish");
            o->transform().localRotation = start;
            o->AddComponent<DishesRotator>()->rotateDirection = row.direction;
            StepFrames(1);
            Quaternion q = o->transform().rotation();
            Quaternion pitch = Quaternion::Euler(row.direction.x, 0, 0);
            if (row.axis == 2) {
                Quaternion spin = pitch.Inverse() * q;  // what is left is a turn about z
                EXPECT_NEAR(Vector3::Distance(spin * Vector3::Forward(), Vector3::Forward()), 0, 1e-4f);
                angles.push_back(spin.EulerAngles().z);
            } else if (row.axis == 1) {
                Quaternion turn = q * pitch.Inverse();  // a turn about y
                EXPECT_NEAR(Vector3::Distance(turn * Vector3::Up(), Vector3::Up()), 0, 1e-4f);
                angles.push_back(turn.EulerAngles().y);
            } else {
                EXPECT_LT(Quaternion::Angle(q, start), 1e-3f);
            }
            rt().DestroyImmediate(o);
        }
        if (row.axis >= 0) {
            auto [lo, hi] = std::minmax_element(angles.begin(), angles.end());
            EXPECT_GT(*hi - *lo, 1.0f) << "each dish draws an angle of its own";
        }
    }
}

TEST_F(Sneaker, AWaffleThatLandsOnTheGroundComesLooseAndSettles) {
    // No tutorial: the belt keeps running.
    rt().settings().SetInt(keys::Tutorial("Level_5"), 1);
    Enter("Level_5");
    GameObject* belt = rt().Find("Conveyor1");
    ASSERT_TRUE(belt);
    // One rides the belt; the other is carried beside it and drops to the ground.
    GameObject* riding = rt().Instantiate("Items/Waffle", {0.6f, 1.45f, -4.0f}, Quaternion());
    GameObject* dropped = rt().Instantiate("Items/Waffle", {1.8f, 1.45f, -4.0f}, Quaternion());
    ASSERT_TRUE(riding && dropped);
    dropped->transform().SetParent(&belt->transform());
    auto* body = dropped->GetComponent<Rigidbody>();
    Advance(1.0f);
    EXPECT_EQ(riding->transform().parent(), &belt->transform()) << "a waffle on the belt rides it";
    EXPECT_GT(riding->transform().position().z, -3.0f);
    EXPECT_FALSE(riding->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_EQ(dropped->transform().parent(), nullptr) << "the ground took it off the belt";
    EXPECT_FALSE(body->isKinematic);
    Advance(2.0f);
    EXPECT_TRUE(body->isKinematic);
    Vector3 lying = dropped->transform().position();
    EXPECT_LT(lying.y, 0.6f);
    Advance(1.0f);
    EXPECT_LT(Vector3::Distance(dropped->transform().position(), lying), 1e-3f) << "it stays where it lies";
}

// A fresh install, a minute of the autoplayer: it leads each runner by the stamp's delay.
TEST_F(Sneaker, AutoplayerScoresTenPointsInAMinute) {
    Boot(3);
    rt().BeginConstruction();
    BuildPersistentServices(rt());
    rt().EndConstruction();
    LoadScene("Level_6");
    ASSERT_TRUE(RunAutoplay(rt(), 60.0f));
    EXPECT_EQ(rt().activeSceneName(), "Level_6");
    int best = rt().settings().GetInt(keys::BestScoreA("Level_6")) + rt().settings().GetInt(keys::BestScoreB("Level_6"));
    int running = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
    EXPECT_GE(std::max(best, running), 10);
}

}  // namespace
}  // namespace bs
