#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/SpawnController.h"
#include "run/TimeController.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

// The simple player is the game's perfect player: where it loses, the game or its aim is
// at fault. These put it in the moments of long runs where it once lost.
class SimplePlayer : public RuntimeFixture {
protected:
    void Start(const std::string& scene, uint64_t seed, float speed) {
        Boot(seed);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        LoadScene(scene);
        StepFrames(1);
        RunRecord::Get().Clear();
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
        // The belt of a run some minutes old.
        gm->tempSpeed = gm->conveyorSpeed = speed;
        player = std::make_unique<AutoPlayer>(rt());
    }
    void Play(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) PlayFrame();
    }
    void PlayFrame() {
        player->BeforeFrame();
        rt().SetInput(player->input());
        rt().Frame(kFrame);
    }
    GameObject* Drop(const std::string& path, Vector3 at) {
        GameObject* o = rt().Instantiate(path);
        if (o) o->transform().SetPosition(at);
        return o;
    }
    int Fatal() const {
        return RunRecord::Get().Count(FatalOutcome::HeartSpent) + RunRecord::Get().Count(FatalOutcome::RunLost);
    }
    std::string LastCause() const {
        const auto& e = RunRecord::Get().events();
        return e.empty() ? "" : LossCauseName(e.back().cause);
    }
    int Score() const { return ScoreController::Instance ? ScoreController::Instance->RunScore() : -1; }

    GameManager* gm = nullptr;
    std::unique_ptr<AutoPlayer> player;
};

// A nail is 0.4 deep along the belt and moves 0.11 a physics step at the speed of the
// ninth minute: the blow must come in the right step, whichever frames hold a step.
TEST_F(SimplePlayer, StrikesEveryItemAtTheBeltSpeedsOfALongRun) {
    for (const char* scene : {"Level_2", "Level_3"})
        for (float speed : {4.5f, 5.5f, 6.5f})
            for (uint64_t seed : {1, 2, 3, 4}) {
                SCOPED_TRACE(std::string(scene) + " at speed " + std::to_string(speed) + ", seed " +
                             std::to_string(seed));
                Start(scene, seed, speed);
                // The spawner's first four items are the mode's own.
                Play(9.5f);
                EXPECT_EQ(Fatal(), 0) << LastCause();
                EXPECT_GE(Score(), 4);
            }
}

// In slow motion the run's raise of the belt speed shows for one physics step before the
// half speed holds again; in the glide after it the raise ends the glide at once. Neither
// may put a blow off.
TEST_F(SimplePlayer, ARaiseDuringSlowMotionOrTheGlideDoesNotPutTheBlowOff) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Start("Level_3", seed, 3.5f);
        TimeController::Instance->isSlowMo = true;
        // The gauge runs out after 10 s; the glide follows.
        for (int frame = 0; frame < 60 * 12; ++frame) {
            // As the spawner's speed-up loop does at the end of a frame; here every 7 frames,
            // so that one comes just before each swing.
            if (frame % 7 == 6) gm->conveyorSpeed = gm->tempSpeed;
            PlayFrame();
        }
        EXPECT_EQ(Fatal(), 0) << LastCause();
        EXPECT_GE(Score(), 3);
    }
}

// A fast cockroach that comes in at mid-belt by the sneaker and runs away: the sneaker
// aims after the next physics step, by when the runner may have moved into its line of
// sight, so the stamp lands where the runner's back was.
TEST_F(SimplePlayer, StampsOnARunnerThatComesInAtMidBelt) {
    for (float speed : {3.5f, 3.7f, 4.5f, 5.5f})
        for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE("speed " + std::to_string(speed) + ", seed " + std::to_string(seed));
            Start("Level_6", seed, speed);
            gm->spawnController->SetActive(false);
            GameObject* mid = rt().Find("SpawnPoint3");
            ASSERT_TRUE(mid);
            ASSERT_TRUE(Drop("Runners/FastCockroach", mid->transform().position()));
            Play(1.5f);
            EXPECT_EQ(Fatal(), 0) << LastCause();
        }
}

// At the speed of the tenth minute a fast cockroach crosses the belt in about a second,
// less than the sneaker takes to stamp at the far end and come back: a star there is
// stamped only once it is near, so a cockroach that comes in meanwhile is still caught.
TEST_F(SimplePlayer, KeepsTheSneakerNearEnoughForTheNextCockroach) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Start("Level_6", seed, 6.0f);
        gm->spawnController->SetActive(false);
        GameObject* far = rt().Find("SpawnPoint");
        GameObject* side = rt().Find("SpawnPoint1");
        ASSERT_TRUE(far && side);
        ASSERT_TRUE(Drop("Runners/Star", far->transform().position()));
        int frame = 0;
        for (; frame < 120 && !player->input().pointerHeld; ++frame) PlayFrame();
        ASSERT_TRUE(player->input().pointerHeld) << "the star is stamped";
        // Once the stamp is down, while the sneaker is away.
        Play(0.2f);
        ASSERT_TRUE(Drop("Runners/FastCockroach", side->transform().position()));
        Play(2.5f);
        EXPECT_EQ(Fatal(), 0) << LastCause();
        EXPECT_GE(Score(), 2);
    }
}

}  // namespace
}  // namespace bs::test
