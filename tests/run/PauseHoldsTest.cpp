// A paused run stands still in every mode's real scene and is given back as it was left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "app/Driver.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StoredKeys.h"
#include "tools/Bullet.h"
#include "tools/CockroachController.h"
#include "tools/DestroyController.h"
#include "tools/ForceController.h"
#include "tools/SawController.h"
#include "tools/SneakerMoveController.h"
#include "tools/Layers.h"
#include "tools/RingController.h"
#include "tools/ToolController.h"

namespace bs::test {
namespace {

// Where a physics body or a scene prop stands, and how fast a body moves.
struct Pose {
    Ref<GameObject> object;
    std::string name;
    Vector3 position;
    Quaternion rotation;
    Ref<Rigidbody> body;
    Vector3 velocity;
    bool broken = false;  // scored before the pause; its pieces go on their own timer
};

// The pieces of a split, a crushed item, a squashed runner.
bool Broken(GameObject& o) {
    for (Transform* t = &o.transform(); t; t = t->parent()) {
        GameObject& a = t->gameObject();
        if (a.layer == layers::kAxePieces) return true;
        // The end a cut took off the saw's log: already cut and scored, it goes on its own timer.
        if (a.name.ends_with(" (piece)")) return true;
        if (auto* d = a.GetComponent<DestroyController>(); d && d->fullCupCollide && !d->fullCupCollide->enabled())
            return true;
        if (auto* c = a.GetComponent<CockroachController>(); c && !c->cockroachColl) return true;
    }
    return false;
}

class PauseHolds : public RuntimeFixture {
protected:
    void StartIn(const std::string& scene) {
        // The hand-tool modes start with their tutorial on a fresh install; these runs
        // are past it.
        for (const char* s : {"Level_1", "Level_2", "Level_3", "Level_5"})
            rt().settings().SetInt(keys::Tutorial(s), 1);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
        player = std::make_unique<AutoPlayer>(rt());
        gm = GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
    }

    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            player->BeforeFrame();
            rt().SetInput(player->input());
            rt().Frame(kFrame);
        }
    }
    bool PlayUntil(const std::function<bool()>& reached, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (reached()) return true;
            Play(1);
        }
        return reached();
    }
    // A button clicked as the driver's `press` does, with the finger off the screen.
    void Click(const char* name) {
        rt().SetInput(InputSample{false, {0, 0}, 0});
        ASSERT_TRUE(Press(name)) << name;
    }

    // The scene's world: everything but the interface, the camera (its moves are the
    // pause's own) and the tool's pusher (a short effect of its own, reset by a timer).
    std::vector<Pose> World() {
        std::vector<Pose> out;
        for (GameObject* o : rt().AllObjects()) {
            if (o->IsPersistent() || !o->activeInHierarchy()) continue;
            if (o->GetComponentInParent<RectTransform>() || o->GetComponentInParent<Camera>()) continue;
            if (o->GetComponentInParent<ForceController>()) continue;
            Pose p{o, o->name, o->transform().position(), o->transform().rotation(), {}, {}, Broken(*o)};
            // A runner's velocity is set from the belt's speed every frame; its place is what counts.
            if (auto* rb = o->GetComponent<Rigidbody>(); rb && !o->GetComponent<CockroachController>()) {
                p.body = rb;
                p.velocity = rb->velocity();
            }
            out.push_back(p);
        }
        return out;
    }
    static bool Same(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-5f; }
    static bool Same(Quaternion a, Quaternion b) {
        return std::fabs(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) - 1) < 1e-5f;
    }
    // Everything of `before` still stands where it stood; nothing new has come.
    void ExpectStill(const std::vector<Pose>& before) {
        size_t gone = 0;
        for (const Pose& p : before) {
            SCOPED_TRACE(p.name);
            if (p.broken && !(p.object && p.object->activeInHierarchy())) {
                ++gone;
                continue;
            }
            EXPECT_TRUE(p.object && p.object->activeInHierarchy()) << "it is still there";
            if (!p.object) continue;
            EXPECT_TRUE(Same(p.object->transform().position(), p.position));
            EXPECT_TRUE(Same(p.object->transform().rotation(), p.rotation));
            if (p.body) {
                EXPECT_TRUE(Same(p.body->velocity(), p.velocity)) << "it keeps its velocity";
            }
        }
        EXPECT_EQ(World().size() + gone, before.size()) << "nothing new came";
    }

    int Score() { return ScoreController::Instance ? ScoreController::Instance->RunScore() : -1; }
    int RunStars() { return StarController::Instance ? StarController::Instance->starValueInSession : -1; }
    size_t FatalEvents() { return RunRecord::Get().events().size(); }

    std::unique_ptr<AutoPlayer> player;
    GameManager* gm = nullptr;
};

// A swing under way before its impact (at 0.2 s into the clip).
bool ToolSwinging(float before) {
    Animator* a = ToolController::toolAnim.get();
    return a && a->currentStateName() == "Swing" && a->stateTime() < before;
}

TEST_F(PauseHolds, MidPlayInEveryModeNothingMovesFiresOrScoresAndTheResumeGivesTheRunBack) {
    struct Row {
        const char* scene;
        const char* action;  // what is under way when the pause comes
        std::function<bool(Runtime&)> started;   // just begun: the pause button is pressed now
        std::function<bool(Runtime&)> underWay;  // begun and not yet landed
    };
    auto sneakerFlying = [](Runtime& r) {
        auto* s = r.FindObjectOfType<SneakerMoveController>();
        return s && s->isMoved;
    };
    auto bulletsFlying = [](Runtime& r) { return !r.FindObjectsOfType<Bullet>().empty(); };
    auto sawCut = [](float contact) {
        return [contact](Runtime& r) {
            auto* s = r.FindObjectOfType<SawController>();
            return s && s->isCuting && s->tempCounter > contact && !s->tempCut;
        };
    };
    // The button already let go, as a tap does.
    auto swingBegun = [](Runtime&) {
        return ToolSwinging(0.05f) && !ToolController::toolAnim->GetBool("IsKick");
    };
    auto swinging = [](Runtime&) { return ToolSwinging(0.2f); };
    const Row rows[] = {
        {"Level_1", "a swing before its impact", swingBegun, swinging},
        {"Level_2", "a swing before its impact", swingBegun, swinging},
        {"Level_3", "a swing before its impact", swingBegun, swinging},
        {"Level_4", "the saw cutting, before its cut", sawCut(0.1f), sawCut(0)},
        {"Level_5", "a swing before its impact", swingBegun, swinging},
        {"Level_6", "the sneaker flying to a tap", sneakerFlying, sneakerFlying},
        {"Level_7", "a volley in flight", bulletsFlying, bulletsFlying},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scene) + ": " + row.action);
        Boot(7);
        StartIn(row.scene);
        Play(240);  // items on the belt and in the air
        ASSERT_FALSE(gm->isGameOver);
        ASSERT_TRUE(PlayUntil([&] { return row.started(rt()); }, 1200));
        Click("PauseButton");
        ASSERT_TRUE(gm->isPaused);
        EXPECT_TRUE(row.underWay(rt())) << "paused with it still under way";

        const std::vector<Pose> still = World();
        const int score = Score(), stars = RunStars(), stored = rt().settings().GetInt(keys::kStar);
        const size_t events = FatalEvents();
        Animator* tool = ToolController::toolAnim.get();
        const std::string toolState = tool ? tool->currentStateName() : "";
        const float toolTime = tool ? tool->stateTime() : 0;
        Heard();

        Advance(3.0f);
        EXPECT_TRUE(gm->isPaused);
        EXPECT_TRUE(rt().Find("PausePanel")) << "the pause panel stays up";
        EXPECT_EQ(Score(), score);
        EXPECT_EQ(RunStars(), stars);
        EXPECT_EQ(rt().settings().GetInt(keys::kStar), stored);
        EXPECT_EQ(FatalEvents(), events) << "no fatal event, not even a refused one";
        EXPECT_FALSE(gm->isGameOver);
        EXPECT_TRUE(Heard().empty()) << "no blow, shot, stamp or saw is heard";
        if (tool) {
            EXPECT_EQ(tool->currentStateName(), toolState);
            EXPECT_FLOAT_EQ(tool->stateTime(), toolTime) << "the tool stands still";
        }
        ExpectStill(still);
        EXPECT_TRUE(row.underWay(rt())) << "still under way";

        Click("ResumeButton");
        Play(66);
        EXPECT_FALSE(gm->isPauseFlag);
        if (!gm->isGameOver) {
            EXPECT_FLOAT_EQ(gm->conveyorSpeed, gm->tempSpeed) << "the belt is back";
        }
        Play(180);
        EXPECT_TRUE(Score() > score || FatalEvents() > events) << "play goes on";
        bool moved = false;
        for (const Pose& p : still)
            if (p.object && !Same(p.object->transform().position(), p.position)) moved = true;
        EXPECT_TRUE(moved);
    }
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

TEST_F(PauseHolds, AnItemFallingOntoTheBeltHangsInTheAirAndFallsOnAfterTheGrace) {
    Boot(3);
    StartIn("Level_3");
    Play(60);
    Ref<Rigidbody> falling;
    auto findFalling = [&] {
        for (Rigidbody* rb : rt().FindObjectsOfType<Rigidbody>())
            if (!rb->isKinematic && rb->velocity().y < -1.0f && !Broken(rb->gameObject())) falling = rb;
        return static_cast<bool>(falling);
    };
    ASSERT_TRUE(PlayUntil(findFalling, 900));
    Click("PauseButton");
    ASSERT_TRUE(gm->isPaused);
    ASSERT_TRUE(falling);
    const Vector3 at = falling->transform().position();
    const Vector3 v = falling->velocity();
    ASSERT_LT(v.y, -1.0f) << "still falling at the pause";

    Advance(2.0f);
    EXPECT_TRUE(Same(falling->transform().position(), at));
    EXPECT_TRUE(Same(falling->velocity(), v));

    Click("ResumeButton");
    while (gm->isPauseFlag) Play(1);
    EXPECT_TRUE(Same(falling->transform().position(), at)) << "held through the grace";
    Play(1);
    EXPECT_LT(falling->transform().position().y, at.y) << "it falls on from where it hung";
    EXPECT_LT(falling->velocity().y, v.y + 0.5f);
}

// The driver's `focus lost` on a fresh install: every run in play pauses, a tutorial
// under way does not.
TEST_F(PauseHolds, FocusLossOnAFreshInstallPausesEveryModeButATutorialUnderWay) {
    struct Row {
        const char* scene;
        bool tutorialDone;
        bool paused;
    };
    const Row rows[] = {
        {"Level_1", false, false}, {"Level_2", false, false}, {"Level_3", false, false},
        {"Level_5", false, false},
        // no tutorial of their own, so their stored mark stays 0
        {"Level_4", false, true}, {"Level_6", false, true}, {"Level_7", false, true},
        // the hand-tool modes once their tutorial is done
        {"Level_1", true, true}, {"Level_5", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scene) + (row.tutorialDone ? ", tutorial done" : ", fresh install"));
        Boot(5);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        if (row.tutorialDone) rt().settings().SetInt(keys::Tutorial(row.scene), 1);
        LoadScene(row.scene);
        std::ostringstream out;
        ScriptRunner runner(h, out);
        const ParsedScript script = ParseScript("wait 2\nfocus lost\nframes 1\n");
        ASSERT_FALSE(script.error);
        for (const ScriptCommand& c : script.commands) ASSERT_EQ(runner.Run(c), ScriptRunner::Outcome::Continue);
        GameManager* run = GameManager::Instance.get();
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->isPaused, row.paused);
        EXPECT_EQ(rt().Find("PausePanel") != nullptr, row.paused);
        EXPECT_EQ(rt().physicsHeld(), row.paused);
    }
}

}  // namespace
}  // namespace bs::test

namespace bs::test {
namespace {

// A ring dropped on the log just before the pause has not yet met the log: it must still
// take its log once the run goes on.
TEST_F(PauseHolds, ARingDroppedJustBeforeThePauseStillRidesItsLog) {
    Boot(11);
    StartIn("Level_4");
    Ref<GameObject> ring;
    auto dropped = [&] {
        for (RingController* r : rt().FindObjectsOfType<RingController>())
            if (!r->transform().parent()) ring = &r->gameObject();
        return static_cast<bool>(ring);
    };
    ASSERT_TRUE(PlayUntil(dropped, 600));
    // The click of a press begun earlier lands at the start of the next frame.
    Button* pause = rt().Find("PauseButton")->GetComponent<Button>();
    pause->Press();
    pause->Release(true);
    ASSERT_TRUE(gm->isPaused);
    Advance(2.0f);
    EXPECT_FALSE(ring->transform().parent()) << "nothing happens while paused";
    Click("ResumeButton");
    while (gm->isPauseFlag) Play(1);
    Play(10);
    ASSERT_TRUE(ring);
    Transform* log = ring->transform().parent();
    ASSERT_NE(log, nullptr) << "the ring rides a log";
    EXPECT_EQ(log->gameObject().layer, layers::kLog);
}

}  // namespace
}  // namespace bs::test
