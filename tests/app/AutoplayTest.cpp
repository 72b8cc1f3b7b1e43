#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "run/ScoreController.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

class Autoplay : public RuntimeFixture {
protected:
    void StartIn(const std::string& scene) {
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
    }
    int Best(const std::string& scene) {
        return rt().settings().GetInt(keys::BestScoreA(scene)) + rt().settings().GetInt(keys::BestScoreB(scene));
    }
};

// Each hand-tool mode from a fresh install (its tutorial first), a minute of play.
TEST_F(Autoplay, ScoresTenPointsInAMinuteOfEveryHandToolMode) {
    for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_5"}) {
        SCOPED_TRACE(scene);
        Boot(7);
        StartIn(scene);
        ASSERT_TRUE(RunAutoplay(rt(), 60.0f));
        EXPECT_EQ(rt().activeSceneName(), scene);
        EXPECT_EQ(rt().settings().GetInt(keys::Tutorial(scene)), 1) << "the tutorial was played through";
        // The best of the finished runs, or the run still going.
        int running = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
        EXPECT_GE(std::max(Best(scene), running), 10);
    }
}

}  // namespace
}  // namespace bs::test
