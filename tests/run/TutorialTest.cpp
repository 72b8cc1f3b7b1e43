/*
 * Checks when the tutorial runs, how strikes move it forward and what it stores for later starts.
 * The Tutorial fixture builds a small scene whose normal-run objects the controller switches off
 * and on; its tests tap the strike button and advance game time past each stop. Whether the
 * tutorial starts depends on a stored mark per mode and on the best score, so the tests write
 * those settings before loading the scene. TutorialInLevel1 repeats that decision in the real
 * scene, where an old best score still has to be migrated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "content/Content.h"
#include "menu/UIController.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/LogCapture.h"
#include "run/ScoreController.h"
#include "run/TutorialController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class Tutorial : public test::RuntimeFixture {
protected:
    Tutorial() { withContent = false; }

    // A fresh application in a mode scene with a tutorial, the first stop at 2 s and the
    // second 1.5 s after the first strike.
    void Enter(const std::string& scene) {
        Boot();
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        rt().RegisterTemplate("Tutorial/Stump", [](Runtime& r) {
            // Items counts objects by this name with "(Clone)" added, so renaming it here means
            // changing it there.
            GameObject* o = r.CreateObject("TutorialStump");
            o->tag = "Stump";
            return o;
        });
        // The scene name is captured by value because the builder is stored in the runtime and can
        // outlive the argument passed to Enter.
        rt().RegisterScene(scene, [scene](Runtime& r) {
            BuildPersistentServices(r);
            auto* gm = r.CreateObject("GameManager")->AddComponent<GameManager>();
            gm->sceneName = scene;
            gm->conveyorSpeed = 1.5f;
            gm->toolTemplatePath = "Tools/Axe_";
            gm->spawnController = r.CreateObject("SpawnController");
            gm->uiPanel = r.CreateObject("UiPanel");
            gm->uiController = r.CreateObject("UIController")->AddComponent<UIController>();
            auto* tut = r.CreateObject("TutorialController")->AddComponent<TutorialController>();
            // NormalRunOn and NormalRunOff look up these same two objects by name to tell which
            // state the tutorial left them in.
            tut->nomalGameControllers = {gm->spawnController, gm->uiPanel};
            tut->tutorialImage = r.CreateObject("TutorialImage");
            tut->kickButton = r.CreateObject("KickButton");
            // Manager and tutorial share one button object, so hiding it for the tutorial hides it
            // for the run as well.
            gm->kickButton = tut->kickButton;
            tut->item = "Tutorial/Stump";
            GameObject* spawn = r.CreateObject("TutorialSpawn");
            spawn->transform().SetPosition({0, 1, -4});
            tut->spawnTransform = spawn;
            tut->stopTime = {2.0f, 1.5f};
        });
        LoadScene(scene);
        StepFrames(1);
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
        ui = rt().Find("UIController")->GetComponent<UIController>();
    }
    // One tap of the strike button: its press, a frame, its release, a frame.
    void Tap() {
        // Press and release are separate ToolKickButton calls, so one tap counts as two calls for
        // the tutorial.
        ui->ToolKickButton(true);
        StepFrames(1);
        ui->ToolKickButton(false);
        StepFrames(1);
    }
    bool Shown(const char* name) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) return o->activeInHierarchy();
        return false;
    }
    bool NormalRunOn() { return Shown("SpawnController") && Shown("UiPanel"); }
    // Not the negation of NormalRunOn: if just one of the two objects is shown, both helpers
    // return false.
    bool NormalRunOff() { return !Shown("SpawnController") && !Shown("UiPanel"); }
    int Items() {
        int n = 0;
        // Adds 1 for each matching name, whether or not the object is active.
        for (GameObject* o : rt().AllObjects()) n += o->name == "TutorialStump(Clone)";
        return n;
    }
    // An absent key reads as 0, the same as a stored 0; HasKey is needed to tell them apart.
    int Mark(const std::string& scene) { return rt().settings().GetInt("Tutorial" + scene); }

    Ref<GameManager> gm;
    Ref<UIController> ui;
};

TEST_F(Tutorial, TwoTapsWalkThroughItAndMarkTheFirstSixModesOnly) {
    for (const char* scene : {"Level_1", "Level_5", "Level_7"}) {
        SCOPED_TRACE(scene);
        // The previous round stored marks for modes 1 to 6, and a mark of 1 would make the next
        // Enter skip the tutorial.
        for (int m = 1; m <= 7; ++m) rt().settings().DeleteKey("TutorialLevel_" + std::to_string(m));
        Enter(scene);
        const double t0 = rt().gameTime();  // the tutorial started in this frame

        EXPECT_TRUE(NormalRunOff());
        EXPECT_FALSE(Shown("KickButton"));
        EXPECT_FALSE(Shown("TutorialImage"));
        ASSERT_EQ(Items(), 1);
        EXPECT_EQ(rt().Find("TutorialStump(Clone)")->transform().position().z, -4.0f);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 1.5f) << "the item rides in";

        gm->Pause();
        EXPECT_FALSE(gm->isPaused) << "no pause while the tutorial runs";

        // Aims at 0.1 s after the first stop, counted from the tutorial's start, whatever time has
        // already passed.
        Advance(static_cast<float>(t0 + 2.1 - rt().gameTime()));
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0) << "the belt stops under the first item";
        EXPECT_TRUE(Shown("TutorialImage"));
        EXPECT_TRUE(Shown("KickButton"));

        Tap();  // calls 1 and 2: the press moves the belt on, the release changes nothing
        Advance(0.3f);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, gm->tempSpeed);
        EXPECT_FALSE(Shown("TutorialImage"));
        EXPECT_FALSE(Shown("KickButton"));
        EXPECT_EQ(Items(), 1);
        Advance(0.3f);
        EXPECT_EQ(Items(), 2) << "the second item comes 0.5 s after the first strike";
        // The three waits make 0.3 + 0.3 + 0.9 = 1.5 s, and the two frames of the tap carry the
        // clock past the second stop.
        Advance(0.9f);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, 0) << "stopped 1.5 s after the first strike";
        EXPECT_TRUE(Shown("KickButton"));
        EXPECT_TRUE(NormalRunOff());
        // Nothing is stored until the last strike, so a tutorial left halfway would start again
        // next time.
        for (int m = 1; m <= 7; ++m) EXPECT_EQ(Mark("Level_" + std::to_string(m)), 0);

        ui->ToolKickButton(true);  // call 3 ends the tutorial
        StepFrames(1);
        EXPECT_TRUE(NormalRunOn());
        EXPECT_TRUE(Shown("KickButton"));
        for (int m = 1; m <= 6; ++m) EXPECT_EQ(Mark("Level_" + std::to_string(m)), 1) << "mode " << m;
        // Mode 7 gets no key at all, even when the tutorial was played in Level_7 itself.
        EXPECT_FALSE(rt().settings().HasKey("TutorialLevel_7"));
        ui->ToolKickButton(false);
        Advance(0.4f);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, gm->tempSpeed);
        EXPECT_FALSE(Shown("TutorialImage"));
        EXPECT_TRUE(Shown("KickButton")) << "the strike button stays for the normal run";

        Tap();
        Tap();
        // Longer than the 0.5 s and 1.5 s delays of the tutorial, so a third item or another stop
        // set off by the extra taps would have shown up.
        Advance(3.0f);
        EXPECT_EQ(Items(), 2) << "later taps do nothing";
        EXPECT_TRUE(NormalRunOn());
        gm->Pause();
        EXPECT_TRUE(gm->isPaused) << "the normal run pauses";
    }
}

// Mark 0 or none with no best score runs the tutorial, and mark 1 skips it. A positive best score
// also skips it and stores mark 1, Level_7 included. Any other mark, here 2, is logged and the
// scene is left alone, which is why the tutorial image stays visible in that case.
TEST_F(Tutorial, TheStoredMarkOrABestScoreDecidesAtTheStart) {
    test::LogCapture log(dataDir + "/log.txt");
    struct Case {
        const char* why;
        std::string scene;
        int mark;       // stored beforehand; -1 leaves it absent
        int bestScore;  // stored as two parts; 0 leaves them absent
        bool tutorial, normal, image;
        int markAfter;
    } cases[] = {
        {"no mark: the tutorial", "Level_2", -1, 0, true, false, false, 0},
        {"mark 1: a normal run", "Level_2", 1, 0, false, true, false, 1},
        {"a best score marks the mode and skips it", "Level_3", -1, 4, false, true, false, 1},
        {"the gun mode is marked only by its best score", "Level_7", -1, 9, false, true, false, 1},
        {"a broken mark leaves the scene as built", "Level_2", 2, 0, false, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Settings& s = rt().settings();
        // Settings outlive the cases, and Level_2 appears three times, so leftovers would decide
        // the next one.
        for (const char* k : {"Tutorial", "b_qar", "b_qar_k"}) s.DeleteKey(std::string(k) + c.scene);
        if (c.mark >= 0) s.SetInt("Tutorial" + c.scene, c.mark);
        if (c.bestScore) {
            // The best score is the sum of both parts: for 4 they are 34 and -30. Reading one part
            // alone would give a wrong score.
            s.SetInt("b_qar" + c.scene, c.bestScore + 30);
            s.SetInt("b_qar_k" + c.scene, -30);
        }
        log.Mark();
        // Everything is stored before this call, because the decision is made while the scene
        // starts.
        Enter(c.scene);
        EXPECT_EQ(Items(), c.tutorial ? 1 : 0);
        EXPECT_EQ(NormalRunOn(), c.normal);
        EXPECT_EQ(Shown("KickButton"), c.normal);
        EXPECT_EQ(Shown("TutorialImage"), c.image);
        EXPECT_EQ(Mark(c.scene), c.markAfter);
        EXPECT_EQ(log.RecentCount("отметка обучения 2 вне диапазона"), c.markAfter == 2 ? 1 : 0);
        // Passes the first stop at 2 s, so a belt still moving at 1.5 proves that no tutorial is
        // running.
        Advance(2.5f);
        EXPECT_FLOAT_EQ(gm->conveyorSpeed, c.tutorial ? 0 : 1.5f) << "only the tutorial stops the belt";
    }
}

// The real scene, where the score keeper migrates an old single best only when it
// starts: the tutorial mark made while the scene is created must already see it.
class TutorialInLevel1 : public test::RuntimeFixture {};

// An old best of 25 skips the tutorial and ends up in the two parts. An old best of 0 counts as
// none, and once the parts exist their sum of 0 wins over an old 25.
TEST_F(TutorialInLevel1, AnOldBestScoreSkipsTheTutorialFromTheFirstStart) {
    struct Case {
        const char* why;
        int oldBest;  // "best_score" + scene; -1 leaves it absent
        int twoParts;  // "b_qar" + scene (with "b_qar_k" 0); -1 leaves both absent
        bool tutorial;
        int bestAfter;
    } cases[] = {
        {"an old best of 25, not yet migrated", 25, -1, false, 25},
        {"an old best of 0", 0, -1, true, 0},
        {"no best at all", -1, -1, true, 0},
        {"the two parts exist: the old key is not read", 25, 0, true, 0},
    };
    const std::string scene = "Level_1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot();
        // Taken after Boot in every round, since Boot starts a new application.
        Settings& s = rt().settings();
        for (const std::string& k : {keys::OldBestScore(scene), keys::BestScoreA(scene), keys::BestScoreB(scene),
                                     keys::Tutorial(scene)})
            s.DeleteKey(k);
        if (c.oldBest >= 0) s.SetInt(keys::OldBestScore(scene), c.oldBest);
        if (c.twoParts >= 0) {
            s.SetInt(keys::BestScoreA(scene), c.twoParts);
            s.SetInt(keys::BestScoreB(scene), 0);
        }
        // The services are built by hand before the scene loads, whereas the other fixture builds
        // them inside its scene builder.
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
        // The score keeper migrates the old best when it starts, so frames must pass before the
        // parts and BestScore are read.
        StepFrames(2);
        auto* tutorial = rt().FindObjectOfType<TutorialController>();
        ASSERT_TRUE(tutorial);
        EXPECT_EQ(tutorial->IsTutorialRunning(), c.tutorial);
        // The mark is 1 exactly in the case that skipped the tutorial; a tutorial still running
        // has stored nothing yet.
        EXPECT_EQ(s.GetInt(keys::Tutorial(scene)), c.tutorial ? 0 : 1);
        EXPECT_EQ(s.GetInt(keys::BestScoreA(scene)) + s.GetInt(keys::BestScoreB(scene)), c.bestAfter);
        ASSERT_TRUE(ScoreController::Instance);
        // The live keeper must agree with the stored parts, so the migrated 25 has to show up in
        // both.
        EXPECT_EQ(ScoreController::Instance->BestScore(), c.bestAfter);
    }
}

}  // namespace
}  // namespace bs
