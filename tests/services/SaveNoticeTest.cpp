// The player is told while progress cannot be saved, and the notice is in nobody's way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Fixture.h"
#include "backend/StoreFaults.h"
#include "content/Content.h"
#include "services/SaveNotice.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class SaveNoticeTest : public test::RuntimeFixture {
protected:
    void Launch() {
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
    }
    // The store refuses one key from now on, and the game writes it.
    void BreakSaving() {
        ASSERT_TRUE(test::BlockSettingsKey(Store(), keys::IslandBought(3), true));
        rt().settings().SetInt(keys::IslandBought(3), 1);
    }
    std::string Store() const { return dataDir + "/settings.db"; }
    // Found while shown only: finding objects sees active ones.
    GameObject* Strip() { return rt().Find("SaveNoticeStrip"); }
};

TEST_F(SaveNoticeTest, ShownWhileProgressCannotBeSavedAndGoneOnceItIsSaved) {
    Launch();
    LoadScene("MainMenu");
    StepFrames(2);
    EXPECT_EQ(Strip(), nullptr);

    BreakSaving();
    StepFrames(2);  // the frame's commit fails, the next frame shows it
    ASSERT_NE(Strip(), nullptr);
    GameObject* text = rt().Find("SaveNoticeText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetComponent<Text>()->text, SaveNotice::kText);
    StepFrames(600);
    EXPECT_NE(Strip(), nullptr) << "shown for as long as saving fails";

    ASSERT_TRUE(test::BlockSettingsKey(Store(), keys::IslandBought(3), false));
    StepFrames(2);
    EXPECT_EQ(Strip(), nullptr);
    Boot();  // the value written while the notice showed is there after a relaunch
    EXPECT_EQ(rt().settings().GetInt(keys::IslandBought(3)), 1);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(SaveNoticeTest, CoversNoButtonOfTheMenuOrOfAnyModeAndTakesNoTouch) {
    const char* scenes[] = {"MainMenu", "Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6", "Level_7"};
    Launch();
    BreakSaving();
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        LoadScene(scene);
        StepFrames(30);
        GameObject* strip = Strip();
        ASSERT_NE(strip, nullptr);
        const Rect shown = strip->GetComponent<RectTransform>()->ScreenRect();
        for (GameObject* o : rt().AllObjects()) {
            if (!o || !o->activeInHierarchy() || !o->GetComponent<Button>()) continue;
            const auto* rect = o->GetComponent<RectTransform>();
            if (rect) {
                const Rect r = rect->ScreenRect();
                EXPECT_FALSE(Overlap(shown, r)) << o->name << " at " << r.x << ", " << r.y << " size " << r.width
                                                << " x " << r.height << "; the notice at " << shown.x << ", " << shown.y
                                                << " size " << shown.width << " x " << shown.height;
            }
        }
        for (GameObject* part : {strip, rt().Find("SaveNoticeText")}) {
            ASSERT_NE(part, nullptr);
            for (auto* g : part->GetComponents<Graphic>()) EXPECT_FALSE(g->raycastTarget) << part->name;
        }
    }
}

}  // namespace
}  // namespace bs
