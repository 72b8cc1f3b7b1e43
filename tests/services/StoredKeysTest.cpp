#include "services/StoredKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace bs {
namespace {

TEST(ModeScenes, EveryModeMapsToItsSceneAndBack) {
    for (int mode = 0; mode < kModeCount; ++mode) {
        SCOPED_TRACE(mode);
        const std::string scene = SceneForMode(mode);
        EXPECT_EQ(scene, "Level_" + std::to_string(mode + 1));
        EXPECT_EQ(ModeForScene(scene), mode);
        EXPECT_TRUE(IsLevelSceneName(scene));
    }
    // The coming-soon page and anything else outside 0..6 has no scene.
    for (int mode : {kComingSoonPage, -1, 8, 70}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(SceneForMode(mode), "");
    }
}

TEST(ModeScenes, NamesThatAreNotModeScenesGiveNoMode) {
    struct Row {
        const char* scene;
        bool loaderKnows;  // one of the loader's "Level_1".."Level_8"
    };
    const Row rows[] = {
        {"Level_8", true},  // known to the loader, but no mode plays there
        {"Level_0", false},  {"Level_9", false},  {"Level_10", false}, {"Level_", false},   {"Level_1 ", false},
        {"level_1", false},  {"Level-1", false},  {"MainMenu", false}, {"InitScene", false}, {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.scene + "'");
        EXPECT_EQ(ModeForScene(row.scene), -1);
        EXPECT_EQ(IsLevelSceneName(row.scene), row.loaderKnows);
    }
}

}  // namespace
}  // namespace bs
