#include "ads/FPSCounterNew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

class FpsCounter : public RuntimeFixture {
protected:
    FpsCounter() { withContent = false; }

    // A scene with the counter beside its text, as a diagnostic overlay would have it.
    void Build(bool withText = true) {
        rt().RegisterScene("Counter", [withText](Runtime& r) {
            GameObject* label = r.CreateObject("FpsText");
            Text* text = label->AddComponent<Text>();
            text->text = "stale";
            auto* counter = r.CreateObject("FpsCounter")->AddComponent<FPSCounterNew>();
            if (withText) counter->fpsTest = text;
        });
        LoadScene("Counter");
        counter = rt().Find("FpsCounter")->GetComponent<FPSCounterNew>();
        text = rt().Find("FpsText")->GetComponent<Text>();
    }

    // One frame; true when the display was refreshed in it (the refresh restarts the count
    // after this frame's update).
    bool Frame(float seconds) {
        rt().Frame(seconds);
        return counter->frames == 0;
    }

    // Frame numbers (1-based, within this call) at which a refresh happened.
    std::vector<int> RefreshFrames(int count, float seconds) {
        std::vector<int> at;
        for (int i = 1; i <= count; ++i)
            if (Frame(seconds)) at.push_back(i);
        return at;
    }

    Ref<FPSCounterNew> counter;
    Ref<Text> text;
};

TEST_F(FpsCounter, FirstRefreshShowsNoNumber) {
    Build();
    StepFrames(1);
    // The scene start refreshes before any frame is counted: no 0/0 on screen.
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(counter->frames, 1);
}

TEST_F(FpsCounter, SteadySixtyReadsSixtyAndRefreshesOnScaledTime) {
    struct Case {
        float timeScale;
        int framesBetweenRefreshes;  // 0.5 s of scaled time at 60 real frames a second
    };
    const Case cases[] = {
        {1.0f, 30},
        {0.5f, 60},  // slow motion: half a game second takes a real second
        {2.0f, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
        Boot();
        rt().time.timeScale = c.timeScale;
        Build();
        std::vector<int> at = RefreshFrames(4 * c.framesBetweenRefreshes + 2, kFrame);
        ASSERT_GE(at.size(), 3u);
        for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.framesBetweenRefreshes, 1) << i;
        EXPECT_EQ(text->text, "60.0");
    }
}

TEST_F(FpsCounter, AveragesThePerFrameRates) {
    Build();
    StepFrames(1);
    // Frames alternate 1/60 s and 1/30 s: the mean of the rates is 45, while frames over
    // elapsed time would be 40.
    int refreshes = 0;
    for (int i = 0; i < 200 && refreshes < 3; ++i)
        if (Frame(i % 2 == 0 ? 1.0f / 30 : 1.0f / 60)) ++refreshes;
    ASSERT_EQ(refreshes, 3);
    EXPECT_EQ(text->text, "45.0");
}

TEST_F(FpsCounter, DecimalsAreClampedToZeroThroughTen) {
    struct Case {
        int nbDecimal;
        int shown;
    };
    const Case cases[] = {
        {12, 10},  // above the range
        {10, 10},
        {3, 3},
        {0, 0},
        {-1, 0},  // below the range: no decimals and no point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("nbDecimal " + std::to_string(c.nbDecimal));
        Boot();
        Build();
        counter->nbDecimal = c.nbDecimal;
        Advance(1.0f);
        const std::string& shown = text->text;
        ASSERT_FALSE(shown.empty());
        const size_t point = shown.find('.');
        const int decimals = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
        EXPECT_EQ(decimals, c.shown) << shown;
        if (c.shown == 0) {
            EXPECT_EQ(point, std::string::npos) << shown;
        }
        EXPECT_NEAR(std::strtod(shown.c_str(), nullptr), 60.0, 0.5) << shown;
    }
}

TEST_F(FpsCounter, FrozenTimeAddsNothingAndCountingResumesAfter) {
    Build();
    Advance(1.0f);
    ASSERT_EQ(text->text, "60.0");
    const int framesBefore = counter->frames;
    const float accumBefore = counter->accum;
    rt().time.timeScale = 0;
    StepFrames(90);
    // A frame of no game time has no rate; the display holds its last value.
    EXPECT_EQ(counter->frames, framesBefore);
    EXPECT_EQ(counter->accum, accumBefore);
    EXPECT_EQ(text->text, "60.0");

    rt().time.timeScale = 1;
    std::vector<int> at = RefreshFrames(70, 1.0f / 30);
    EXPECT_FALSE(at.empty());
    EXPECT_EQ(text->text, "30.0");
}

TEST_F(FpsCounter, KeepsOneRefreshLoopAfterBeingSwitchedOffAndOn) {
    struct Case {
        const char* what;
        bool wholeObject;  // deactivating the object stops its routines; disabling the component does not
    };
    const Case cases[] = {{"object deactivated", true}, {"component disabled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Build();
        Advance(1.0f);
        ASSERT_EQ(text->text, "60.0");
        if (c.wholeObject) {
            counter->gameObject().SetActive(false);
        } else {
            counter->SetEnabled(false);
        }
        StepFrames(20);
        if (c.wholeObject) {
            counter->gameObject().SetActive(true);
        } else {
            counter->SetEnabled(true);
        }
        // At 30 frames a second, one loop refreshes every 15 frames; two would not.
        std::vector<int> at = RefreshFrames(100, 1.0f / 30);
        ASSERT_GE(at.size(), 4u);
        for (size_t i = 2; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 15, 1) << i;
        EXPECT_EQ(text->text, "30.0");
    }
}

TEST_F(FpsCounter, WithAWallClockShowsTheRealRateNotTheGameFrames) {
    struct Case {
        const char* what;
        std::vector<double> wallSteps;  // real seconds of each frame, repeated
        bool offWhileAway;              // the counter is switched off for a long real pause midway
        const char* shown;
    };
    const Case cases[] = {
        {"a steady 120 a second", {1.0 / 120}, false, "120.0"},
        // The mean of the rates, as without the clock: 1/100 s and 1/50 s frames read 75.
        {"alternating 100 and 50", {1.0 / 100, 1.0 / 50}, false, "75.0"},
        {"two seconds switched off are not a frame", {1.0 / 90}, true, "90.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Build();
        double now = 0;
        size_t step = 0;
        counter->wallClock = [&now] { return now; };
        // Game frames stay 1/60 s: the window steps its game at a fixed rate.
        auto frame = [&] {
            now += c.wallSteps[step++ % c.wallSteps.size()];
            return Frame(kFrame);
        };
        for (int i = 0; i < 40; ++i) frame();
        if (c.offWhileAway) {
            counter->gameObject().SetActive(false);
            now += 2.0;
            counter->gameObject().SetActive(true);
        }
        // The first full window after the switch holds the frame that follows the pause.
        const int wanted = c.offWhileAway ? 1 : 2;
        int refreshes = 0;
        for (int i = 0; i < 200 && refreshes < wanted; ++i)
            if (frame()) ++refreshes;
        ASSERT_EQ(refreshes, wanted);
        EXPECT_EQ(text->text, c.shown);
    }
}

TEST_F(FpsCounter, WithoutTextItCountsAndLogsOnce) {
    LogCapture log(dataDir + "/fps.log");
    Build(/*withText=*/false);
    std::vector<int> at = RefreshFrames(100, kFrame);
    EXPECT_GE(at.size(), 3u);
    EXPECT_EQ(log.RecentCount("no fpsTest text"), 1);
    EXPECT_EQ(text->text, "stale");
}

}  // namespace
}  // namespace bs::test
