/*
 * Plays a launch from the consent scene through InitScene to MainMenu and checks what it leaves
 * behind. One test repeats the launch across reboots and watches a saved counter, one steps
 * through the timed scene load frame by frame, and one re-enters scenes to check that the
 * persistent controllers stay single. Progress comes from stepping frames, so the waits are
 * measured in game time, not wall time.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "run/GameModesController.h"
#include "run/InitController.h"
#include "run/LogCapture.h"
#include "run/QRT_ScenesLoader.h"
#include "services/SoundController.h"

namespace bs {
namespace {

class Launch : public test::RuntimeFixture {
protected:
    // From the first scene to the main menu; false if the menu never comes.
    bool RunLaunch() {
        LoadScene(kConsentSceneName);
        // Stops on the first frame that shows the menu; the 600-frame cap turns a stuck launch
        // into a false result instead of a hang.
        for (int i = 0; i < 600 && rt().activeSceneName() != "MainMenu"; ++i) StepFrames(1);
        return rt().activeSceneName() == "MainMenu";
    }
    int HeardCount(const std::string& clip) {
        int n = 0;
        // The comparison adds 1 for an exact clip name and 0 otherwise, so repeated plays are
        // counted separately.
        for (auto& c : Heard()) n += c == clip;
        return n;
    }
};

TEST_F(Launch, CounterClimbsToThreeAndStays) {
    test::LogCapture log(dataDir + "/log.txt");
    const int expected[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("launch " + std::to_string(i + 1));
        // The first pass uses the runtime the fixture already started; each later one reboots to
        // stand for a new launch.
        if (i > 0) Boot();
        // Launches 3 and 4 log the same text, so without a fresh mark the fourth could count the
        // third's line too.
        log.Mark();
        ASSERT_TRUE(RunLaunch());
        EXPECT_EQ(rt().settings().GetInt("Launch"), expected[i]);
        auto* init = rt().FindObjectOfType<InitController>();
        ASSERT_NE(init, nullptr);
        EXPECT_EQ(init->lauchCount, expected[i]);
        EXPECT_EQ(log.RecentCount("Количество запусков: " + std::to_string(expected[i])), 1);
    }
    // Reboots without playing a launch, so the 3 has to come from stored settings.
    Boot();
    EXPECT_EQ(rt().settings().GetInt("Launch"), 3);
}

TEST_F(Launch, ConsentPassesToInitSceneAndTheMenuFollowsTwoSecondsLater) {
    LoadScene(kConsentSceneName);
    StepFrames(1);
    ASSERT_EQ(rt().activeSceneName(), "InitScene");
    EXPECT_EQ(h.device->sleepTimeout, SleepTimeout::SystemSetting);

    StepFrames(1);  // the launch controller starts
    const float startedAt = rt().time.time;
    // Game time is a float sum of frames; a millisecond of slack is far below one frame.
    const float twoSecondsOn = startedAt + 2.0f - 1e-3f;
    EXPECT_EQ(h.device->sleepTimeout, SleepTimeout::NeverSleep);
    EXPECT_TRUE(InitController::isStart);
    auto* init = rt().FindObjectOfType<InitController>();
    ASSERT_NE(init, nullptr);

    bool heldAtMark = false;
    float menuAt = -1;
    // Five seconds of game time bounds the loop, well past the 2.5 s limit checked below, so a
    // late menu still gets a measured time.
    while (rt().time.time < startedAt + 5) {
        StepFrames(1);
        if (rt().activeSceneName() == "MainMenu") {
            menuAt = rt().time.time;
            break;
        }
        ASSERT_EQ(rt().activeSceneName(), "InitScene");
        const AsyncOperation* op = init->loadOperation();
        // No operation exists while the controller is still waiting, so there is nothing to check
        // yet.
        if (!op) continue;
        EXPECT_GE(rt().time.time, twoSecondsOn) << "the load began before the 2 s wait";
        EXPECT_LE(op->progress, 0.9f);
        EXPECT_FALSE(op->isDone);
        // At exactly 0.9 either flag value is accepted, because the controller may already have
        // released the scene.
        if (op->progress < 0.9f) {
            EXPECT_FALSE(op->allowSceneActivation) << op->progress;
        }
        if (op->progress == 0.9f && !op->allowSceneActivation) heldAtMark = true;
    }
    ASSERT_GT(menuAt, 0) << "the main menu never came";
    EXPECT_GE(menuAt, twoSecondsOn);
    EXPECT_LT(menuAt, startedAt + 2.5f);
    EXPECT_TRUE(heldAtMark) << "the load was never seen waiting at 0.9 for activation";
    // The raw pointer is still usable here only because the controller outlives InitScene.
    ASSERT_NE(init->loadOperation(), nullptr);
    EXPECT_TRUE(init->loadOperation()->isDone);
    EXPECT_NE(rt().Find("StartPanel"), nullptr) << "the first menu after a launch shows the start panel";
    EXPECT_EQ(rt().Find("IslandsPanel"), nullptr);
}

TEST_F(Launch, PersistentServicesSurviveSceneChangesAndLaterCopiesRemoveThemselves) {
    LoadScene(kConsentSceneName);
    StepFrames(2);
    ASSERT_EQ(rt().activeSceneName(), "InitScene");
    SoundController* sound = SoundController::Instance.get();
    QRT_ScenesLoader* loader = QRT_ScenesLoader::Instance.get();
    GameModesController* modes = GameModesController::Instanse.get();
    InitController* init = rt().FindObjectOfType<InitController>();
    ASSERT_TRUE(sound && loader && modes && init);
    // A Ref turns false once its object is destroyed, which a raw pointer cannot show.
    Ref<InitController> initRef(init);
    EXPECT_EQ(HeardCount("music"), 1);

    // Checks identity and count together: the right Instance alone would not reveal a second live
    // copy.
    auto expectSame = [&] {
        EXPECT_EQ(SoundController::Instance.get(), sound);
        EXPECT_EQ(QRT_ScenesLoader::Instance.get(), loader);
        EXPECT_EQ(GameModesController::Instanse.get(), modes);
        EXPECT_EQ(rt().FindObjectOfType<InitController>(), initRef.get());
        EXPECT_TRUE(initRef);
        EXPECT_EQ(rt().FindObjectsOfType<SoundController>().size(), 1u);
        EXPECT_EQ(rt().FindObjectsOfType<QRT_ScenesLoader>().size(), 1u);
        EXPECT_EQ(rt().FindObjectsOfType<GameModesController>().size(), 1u);
        EXPECT_EQ(rt().FindObjectsOfType<InitController>().size(), 1u);
    };

    Advance(3);
    ASSERT_EQ(rt().activeSceneName(), "MainMenu");
    {
        SCOPED_TRACE("in the main menu");
        expectSame();
    }
    Ref<GameObject> firstMenu(rt().Find("Canvas"));
    rt().LoadScene("MainMenu");
    StepFrames(2);
    {
        SCOPED_TRACE("main menu entered again");
        // Proves the menu scene was really rebuilt, so the survival checks that follow mean
        // something.
        EXPECT_FALSE(firstMenu);
        expectSame();
    }

    // "InitScene" entered again brings a second copy of everything.
    LoadScene("InitScene");
    {
        SCOPED_TRACE("right after the copies were created");
        expectSame();
        EXPECT_EQ(rt().Find("SoundController"), &sound->gameObject());
        EXPECT_EQ(rt().Find("MusicSource"), &sound->musickSource->gameObject());
    }
    Advance(3);
    {
        SCOPED_TRACE("after the copies' start would have run");
        expectSame();
        // A copy of the launch controller that started would count again; a sound
        // controller copy would start its music.
        EXPECT_EQ(rt().settings().GetInt("Launch"), 1);
        // The first launch's music was counted earlier, so this 0 covers only what was heard
        // since.
        EXPECT_EQ(HeardCount("music"), 0);
    }
}

}  // namespace
}  // namespace bs
