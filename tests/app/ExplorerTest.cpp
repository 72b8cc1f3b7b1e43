// The random explorer: short seeded runs from the launch, with the fairness checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Fixture.h"
#include "app/Driver.h"
#include "app/Explorer.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

class ExplorerRun : public ::testing::Test {
protected:
    void SetUp() override { DebugLog::SetQuiet(true); }
    void TearDown() override {
        std::error_code ec;
        for (auto& d : dirs_) std::filesystem::remove_all(d, ec);
        DebugLog::SetQuiet(false);
    }
    ExplorerOptions Fresh(uint64_t seed) {
        ExplorerOptions o;
        o.dataDir = MakeTempDir();
        dirs_.push_back(o.dataDir);
        o.seed = seed;
        return o;
    }

private:
    std::vector<std::string> dirs_;
};

// A few seeds from a first launch: the menu, at least one mode, many buttons, nothing unfair.
TEST_F(ExplorerRun, GoesThroughTheMenuIntoTheModesAndFindsNothingUnfair) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Explorer explorer(Fresh(seed));
        ASSERT_EQ(explorer.Start(), kExitOk);
        explorer.Run(45);
        const ExplorerCoverage& c = explorer.coverage();
        int modes = 0;
        for (auto& [scene, visits] : c.sceneVisits) modes += ModeForScene(scene) >= 0;
        EXPECT_GE(c.sceneVisits.count(kMainMenuSceneName), 1u);
        EXPECT_GE(modes, 1);
        EXPECT_GE(c.presses.size(), 10u);
        EXPECT_TRUE(explorer.violations().empty()) << explorer.Report();
    }
}

TEST_F(ExplorerRun, ASeedPlaysTheSameEveryTime) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        Explorer explorer(Fresh(11));
        ASSERT_EQ(explorer.Start(), kExitOk);
        explorer.Run(25);
        if (run == 0) first = explorer.Report();
        else EXPECT_EQ(explorer.Report(), first);
    }
}

// A run whose back key reaches no button handler: the explorer's leave is found stuck.
TEST_F(ExplorerRun, FindsABackKeyThatDoesNotLeave) {
    ExplorerOptions o = Fresh(2);
    o.scene = "Level_1";
    Explorer explorer(o);
    ASSERT_EQ(explorer.Start(), kExitOk);
    bool stuck = false;
    for (int frame = 0; frame < 150 * 60 && !stuck; ++frame) {
        if (GameManager::Instance) GameManager::Instance->uiController = nullptr;
        explorer.Run(1.0 / 60);
        for (auto& v : explorer.violations()) stuck = stuck || v.kind == Violation::Kind::BackKeyStuck;
    }
    EXPECT_TRUE(stuck) << explorer.Report();
}

}  // namespace
}  // namespace bs::test
