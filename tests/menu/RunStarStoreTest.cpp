// The star store a refused continue opens over the game-over screen of the real mode
// scenes: how the player gets out of it and back to the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "menu/PressedSwipeDisabler.h"
#include "run/GameManager.h"
#include "run/InitController.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class RunStarStore : public test::RuntimeFixture {
protected:
    // A run of `scene` lost at 11 points with too few stars for the continue it offers.
    void LoseWithTooFewStars(const std::string& scene) {
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        InitController::isStart = false;
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        LoadScene(scene);
        StepFrames(2);
        ASSERT_TRUE(GameManager::Instance && ScoreController::Instance && StarController::Instance);
        ScoreController::Instance->AddPoint(11);
        GameManager::Instance->ActivateHeart();
        Advance(2.0f);
        ASSERT_TRUE(Shown("ContinueButton"));
        ASSERT_LT(StarController::Instance->allStarValue, StarController::Instance->ContinuePrice());
        ASSERT_TRUE(Press("ContinueButton"));
        ASSERT_TRUE(Shown("StarStore"));
    }
    bool Shown(const std::string& name) { return rt().Find(name) != nullptr; }
    // A swipe over the middle of the screen, in `frames` steps of `step` pixels.
    void Swipe(float step, int frames = 6) {
        Vector2 screen = rt().ui().screenSize();
        DragPointer(screen * 0.5f, std::vector<Vector2>(frames, Vector2{0, step}));
    }
};

TEST_F(RunStarStore, DownwardSwipeClosesItInEveryMode) {
    for (const char* scene : {"Level_1", "Level_4", "Level_6", "Level_7"}) {
        SCOPED_TRACE(scene);
        Boot();
        LoseWithTooFewStars(scene);
        Advance(0.8f);
        Swipe(40);  // upwards: stays
        Advance(0.8f);
        EXPECT_TRUE(Shown("StarStore"));
        Swipe(-40);
        Advance(0.8f);
        EXPECT_FALSE(Shown("StarStore"));
        EXPECT_TRUE(Shown("GameOverPanel"));
        EXPECT_TRUE(GameManager::Instance->isGameOver);
    }
}

// Leaving for the menu while the store's slide still holds the panel lock: the menu
// opens on the islands, as every return from a mode does.
TEST_F(RunStarStore, LeavingDuringItsSlideReturnsToTheIslands) {
    LoseWithTooFewStars("Level_1");
    Advance(0.8f);
    ASSERT_TRUE(Press("CloseStarStoreButton"));
    ASSERT_TRUE(PressedSwipeDisabler::isAnimated);
    ASSERT_TRUE(Press("HomeButton2"));
    for (int i = 0; i < 300 && rt().activeSceneName() != "MainMenu"; ++i) StepFrames(1);
    ASSERT_EQ(rt().activeSceneName(), "MainMenu");
    Advance(0.8f);
    EXPECT_TRUE(Shown("IslandsPanel"));
    EXPECT_TRUE(Shown("PlayButton"));
    // And the menu's own panels slide as usual.
    ASSERT_TRUE(Press("BackButton"));
    Advance(0.8f);
    EXPECT_FALSE(Shown("IslandsPanel"));
}

}  // namespace
}  // namespace bs
