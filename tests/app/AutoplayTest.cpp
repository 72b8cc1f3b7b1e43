#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "app/FairPlayChecks.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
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
    // A new data folder: the next run starts as a first launch.
    void FreshInstall() {
        if (h.runtime) h.runtime->Shutdown();
        h = {};
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        dataDir = MakeTempDir();
        ASSERT_FALSE(dataDir.empty());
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


// One player across scenes (the explorer's): a saw held when the log scene went away
// leaves no hold behind for the next mode's swings.
TEST_F(Autoplay, AHoldLeftInAnEarlierSceneDoesNotKeepTheNextStrikeDown) {
    rt().settings().SetInt(keys::Tutorial("Level_2"), 1);
    StartIn("Level_4");
    AutoPlayer player(rt());
    auto play = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            player.BeforeFrame();
            rt().SetInput(player.input());
            StepFrames(1);
        }
    };
    GameObject* kick = nullptr;
    for (int i = 0; i < 20 * 60 && !(kick && kick->GetComponent<Button>()->isPressed()); ++i) {
        play(1.0f / 60);
        kick = rt().Find("KickButton");
    }
    ASSERT_TRUE(kick && kick->GetComponent<Button>()->isPressed()) << "the saw is held";
    LoadScene("Level_2");
    RunRecord::Get().Clear();
    play(30);
    EXPECT_EQ(RunRecord::Get().Count(FatalOutcome::RunLost), 0)
        << RunRecord::Get().Count(LossCause::StrikeOnNothing, FatalOutcome::RunLost) << " lost by a strike on nothing";
}

// A perfect player in ten minutes of every mode, from a fresh install: no run is lost,
// the fairness checks find nothing, and the score never stalls for 30 s.
class AutoplayTenMinutes : public Autoplay, public ::testing::WithParamInterface<const char*> {};

TEST_P(AutoplayTenMinutes, NoRunLostAndTheScoreKeepsGrowing) {
    constexpr float kMinutes = 10;
    constexpr double kWindow = 30;
    const std::string scene = GetParam();
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(scene + " seed " + std::to_string(seed));
        FreshInstall();
        Boot(seed);
        StartIn(scene);
        FairPlayChecks checks(rt());
        // Points across runs: a continued or restarted run starts its score again.
        int64_t points = 0;
        int last = 0;
        double lastPointAt = 0, longestGap = 0, gapEndsAt = 0;
        std::vector<std::string> gameOvers;
        bool wasOver = false;
        ASSERT_TRUE(RunAutoplay(rt(), kMinutes * 60, [&] {
            checks.AfterFrame();
            const double now = rt().time.unscaledTime;
            const int score = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
            if (score > last) {
                points += score - last;
                lastPointAt = now;
            }
            last = score;
            if (now - lastPointAt > longestGap) {
                longestGap = now - lastPointAt;
                gapEndsAt = now;
            }
            const bool over = GameManager::Instance && GameManager::Instance->isGameOver;
            // The zone flag tells an item that rode past from a blow that went wrong.
            if (over && !wasOver)
                gameOvers.push_back(std::to_string(static_cast<int>(now)) + " s, score " + std::to_string(score) +
                                    (GameManager::Instance->isGameOverZone ? ", an item passed" : ", not the zone"));
            wasOver = over;
        }));
        EXPECT_EQ(rt().activeSceneName(), scene);

        // The first few of each finding, and how many there were.
        constexpr size_t kShown = 5;
        std::string lost;
        const auto& events = RunRecord::Get().events();
        std::map<std::string, int> byCause;
        for (const FatalEvent& e : events) {
            ++byCause[std::string(FatalOutcomeName(e.outcome)) + " by " + LossCauseName(e.cause)];
            if (&e - events.data() < static_cast<std::ptrdiff_t>(kShown))
                lost += std::string("\n  ") + FatalOutcomeName(e.outcome) + " by " + LossCauseName(e.cause) +
                        " at " + std::to_string(static_cast<int>(e.time)) + " s, score " + std::to_string(e.score) +
                        (e.state.empty() ? "" : ", state " + e.state);
        }
        for (auto& [what, n] : byCause) lost += "\n  " + what + ": " + std::to_string(n);
        EXPECT_EQ(RunRecord::Get().Count(FatalOutcome::RunLost), 0) << "the run record:" << lost;
        std::string overs;
        for (size_t i = 0; i < gameOvers.size() && i < kShown; ++i) overs += "\n  at " + gameOvers[i];
        EXPECT_TRUE(gameOvers.empty()) << gameOvers.size() << " game over(s), the first:" << overs;
        std::string found;
        for (auto& [kind, n] : checks.CountByKind()) found += std::string("\n  ") + ViolationKindName(kind) + ": " + std::to_string(n);
        for (size_t i = 0; i < checks.violations().size() && i < kShown; ++i)
            found += "\n  " + checks.violations()[i].Message();
        EXPECT_TRUE(checks.violations().empty()) << checks.violations().size() << " fairness violation(s):" << found;
        EXPECT_LE(longestGap, kWindow) << "no point for " << longestGap << " s, until " << gapEndsAt << " s; "
                                       << points << " points in all";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, AutoplayTenMinutes,
                         ::testing::Values("Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6",
                                           "Level_7"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace bs::test
