/*
 * Follows slow motion frame by frame, from raising isSlowMo through the draining gauge to the
 * glide back to full speed. Two speeds in the run controller matter: conveyorSpeed is what the
 * belt does now, and tempSpeed is the target it returns to. The spawn offset and the log speed are
 * static values that slow motion changes as well. Frames of 0.02 s keep rendering and physics in
 * step, so expected values can be worked out from frame counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "content/Content.h"
#include "menu/UIController.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/SpawnController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/StumpMove.h"

namespace bs {
namespace {

class SlowMo : public test::RuntimeFixture {
protected:
    SlowMo() { withContent = false; }

    void Enter(const std::string& scene = "Level_1", float speed = 2) {
        // Stored ahead of Boot so the continue test can pay; the other tests don't spend stars.
        rt().settings().SetInt("Star", 1000);
        Boot();
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        rt().RegisterScene(scene, [scene, speed](Runtime& r) {
            BuildPersistentServices(r);
            auto* gm = r.CreateObject("GameManager")->AddComponent<GameManager>();
            gm->sceneName = scene;
            gm->conveyorSpeed = speed;
            gm->toolTemplatePath = "Tools/Axe_";
            gm->spawnController = r.CreateObject("SpawnController");
            gm->uiController = r.CreateObject("UIController")->AddComponent<UIController>();
            r.CreateObject("StarController")->AddComponent<StarController>();
            GameObject* gauge = r.CreateObject("SlowMoGauge");
            // The gauge starts hidden, so seeing it active shows that slow motion opened it.
            gauge->SetActive(false);
            r.CreateObject("TimeController")->AddComponent<TimeController>()->slowMoSlider =
                gauge->AddComponent<Slider>();
        });
        LoadScene(scene);
        Frames(1);
        gm = GameManager::Instance.get();
        tc = TimeController::Instance.get();
        ASSERT_TRUE(gm);
        ASSERT_TRUE(tc);
    }
    // Frames of one physics step each, so frames and steps are counted alike.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt().Frame(0.02f);
    }
    Slider& Gauge() { return *rt().FindObjectOfType<TimeController>()->slowMoSlider; }
    bool GaugeShown() { return tc->slowMoSlider->gameObject().activeInHierarchy(); }

    Ref<GameManager> gm;
    Ref<TimeController> tc;
};

TEST_F(SlowMo, AClockHalvesTheBeltForSixHundredFramesThenGlidesBackToTheRaisedTarget) {
    Enter("Level_1", 2);
    EXPECT_FALSE(GaugeShown());
    tc->isSlowMo = true;
    Frames(1);
    EXPECT_TRUE(GaugeShown());
    EXPECT_FLOAT_EQ(Gauge().maxValue, 300);
    // A frame drains 0.5, so a full gauge of 300 lasts 600 frames; the first frame already counts.
    EXPECT_FLOAT_EQ(Gauge().value(), 299.5f);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1);
    EXPECT_FLOAT_EQ(SpawnController::spawnOffset, 1.2f);
    EXPECT_FLOAT_EQ(StumpMove::stumpSpeed, 0.6f);

    // The speed-up loop raises the target meanwhile; the belt keeps the halved speed.
    gm->tempSpeed = 2.1f;
    gm->conveyorSpeed = 2.1f;
    Frames(100);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1);
    tc->isSlowMo = true;  // a second clock does not refill the gauge
    // 1 + 100 + 498 = 599 frames have now run, leaving 300 - 299.5 = 0.5.
    Frames(498);
    EXPECT_TRUE(tc->isSlowMo);
    EXPECT_FLOAT_EQ(Gauge().value(), 0.5f);

    Frames(1);  // frame 600 empties it
    EXPECT_FALSE(tc->isSlowMo);
    EXPECT_TRUE(tc->isLerp);
    EXPECT_FALSE(GaugeShown());
    EXPECT_FLOAT_EQ(SpawnController::spawnOffset, 0);
    // The gauge is refilled as it empties, ready for the next clock, while the belt starts gliding
    // one frame later.
    EXPECT_FLOAT_EQ(tc->SlowMoValue(), 300);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1);

    // Each physics step takes 5% of the remaining difference.
    float expected = 1;
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        // From 1 towards 2.1, the first step gives 1 + 1.1 * 0.05 = 1.055 and the second 1.10725.
        expected = expected + (2.1f - expected) * 0.05f;
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, expected) << "glide step " << i + 1;
    }
    Frames(600);
    // The steps shrink with the distance, and float rounding can stop them just short of the
    // target, hence the tolerance here and the exact assignment below.
    EXPECT_NEAR(gm->conveyorSpeed, 2.1f, 1e-5);
    // The glide ends on the step that finds the belt at the target exactly, as a raise sets it.
    gm->conveyorSpeed = gm->tempSpeed;
    Frames(1);
    EXPECT_FALSE(tc->isLerp);
    EXPECT_EQ(gm->conveyorSpeed, gm->tempSpeed);
}

TEST_F(SlowMo, GaugeAndGlideHoldWhileTheRunIsNotInPlay) {
    struct Case {
        const char* flag;
        bool GameManager::*member;
    } cases[] = {
        {"paused", &GameManager::isPaused},
        {"resume grace", &GameManager::isPauseFlag},
        {"heart recovery", &GameManager::isHeartAnim},
        {"game over", &GameManager::isGameOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Enter("Level_1", 2);
        tc->isSlowMo = true;
        Frames(10);
        // Ten frames at 0.5 take the gauge from 300 to 295.
        ASSERT_FLOAT_EQ(tc->SlowMoValue(), 295);
        gm.get()->*c.member = true;
        // Puts the belt at rest, so a slow-motion update that ignored the flag would show by
        // setting it back to 1.
        gm->conveyorSpeed = 0;
        Frames(100);
        EXPECT_FLOAT_EQ(tc->SlowMoValue(), 295) << "the gauge holds";
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0) << "the belt stays at rest";
        gm.get()->*c.member = false;
        Frames(10);
        EXPECT_FLOAT_EQ(tc->SlowMoValue(), 290);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1) << "the halved speed taken at the clock";

        // Starts the glide at once, without waiting for the gauge to empty.
        tc->ResetSpeed();
        gm.get()->*c.member = true;
        // Unheld, 50 steps would bring the belt to about 1.92, so staying at 1 is a clear result.
        Frames(50);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1) << "the glide holds";
        EXPECT_TRUE(tc->isLerp);
        gm.get()->*c.member = false;
        Frames(1);
        EXPECT_GT(gm->conveyorSpeed, 1.0f);
    }
}

TEST_F(SlowMo, TheSawModeGlidesOnlyTheLogSpeedAndKeepsHoldingIt) {
    Enter("Level_4", 2);
    tc->isSlowMo = true;
    Frames(600);
    ASSERT_TRUE(tc->isLerp);
    EXPECT_FLOAT_EQ(StumpMove::stumpSpeed, 0.6f);
    Frames(1);
    // The first step is 0.6 + 0.35 * 0.05 = 0.6175.
    EXPECT_FLOAT_EQ(StumpMove::stumpSpeed, 0.6f + (0.95f - 0.6f) * 0.05f);
    Frames(1000);
    EXPECT_NEAR(StumpMove::stumpSpeed, 0.95f, 1e-5);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1) << "no glide restores the belt in the saw mode";
    EXPECT_TRUE(tc->isLerp) << "the flag keeps holding the log speed";
}

TEST_F(SlowMo, AContinueEndsSlowMotionButKeepsTheGaugeTheHalvedSpeedAndTheSpawnOffset) {
    Enter("Level_1", 2);
    tc->isSlowMo = true;
    Frames(100);
    ASSERT_FLOAT_EQ(tc->SlowMoValue(), 250);
    gm->ActivateHeart();
    // 60 frames are 1.2 s, enough for the delayed game over; the gauge stays at 250 through that
    // wait as well.
    Frames(60);
    ASSERT_TRUE(gm->isGameOver);
    EXPECT_FLOAT_EQ(tc->SlowMoValue(), 250) << "game over holds the gauge";

    rt().Find("UIController")->GetComponent<UIController>()->ContinueButton();
    Frames(1);
    ASSERT_FALSE(gm->isGameOver);
    EXPECT_FALSE(tc->isSlowMo);
    EXPECT_FALSE(tc->isLerp);
    EXPECT_FALSE(GaugeShown());
    EXPECT_FLOAT_EQ(tc->SlowMoValue(), 250);
    EXPECT_FLOAT_EQ(SpawnController::spawnOffset, 1.2f);
    Frames(100);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 2) << "the belt is back at the target";

    gm->tempSpeed = 3;
    gm->conveyorSpeed = 3;
    tc->isSlowMo = true;  // the next clock
    Frames(1);
    EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1) << "the old halved speed, not half of 3";
    // The gauge goes on from the 250 it held at the continue: 250 - 0.5 = 249.5.
    EXPECT_FLOAT_EQ(tc->SlowMoValue(), 249.5f);
}

}  // namespace
}  // namespace bs
