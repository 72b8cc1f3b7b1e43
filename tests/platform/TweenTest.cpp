/*
 * Checks the easing curves as plain functions, then the TweenSystem that applies them frame by
 * frame to scales, anchored positions and single values. The tests start tweens, run frames with
 * StepFrames and compare values and completion counts with the game time that has passed. A tween
 * must end on its exact target, report completion once, and stay silent when it is cancelled or
 * its target is removed. Callbacks may themselves start or cancel tweens, so the order of events
 * within a frame matters.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "platform/tween.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

// Listed by hand: a new ease is covered by the test of the end points only once it is added here.
constexpr Ease kAllEases[] = {Ease::Linear,  Ease::InQuad,    Ease::OutQuad,  Ease::InOutQuad,
                              Ease::OutBack, Ease::OutBounce, Ease::InBounce, Ease::OutElastic};

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : kAllEases) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(Evaluate(e, 0), 0.0f);
        // An exact match is asked for, since a formula with powers or sines can come out a
        // rounding step away from 1.
        EXPECT_EQ(Evaluate(e, 1), 1.0f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << "progress is clamped";
        EXPECT_EQ(Evaluate(e, 2), 1.0f);
    }
}

TEST(Ease, CurvesPassThroughTheTextbookValues) {
    struct Case {
        Ease ease;
        // OutBounce at 0.25 lies on the first parabola: 7.5625 * 0.0625 = 0.47265625. At 0.5 it
        // lies on the second: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625. InOutQuad at 0.75
        // mirrors its first half: 1 - 2 * 0.25^2 = 0.875.
        float t, value;
    } cases[] = {
        // The classic bounce: parabolas of 7.5625 t^2 joined at 1/2.75, 2/2.75 and 2.5/2.75.
        {Ease::OutBounce, 0, 0},
        {Ease::OutBounce, 0.25f, 0.47265625f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.75f, 0.97265625f},
        {Ease::OutBounce, 1, 1},
        {Ease::InBounce, 0.25f, 0.02734375f},  // 1 - OutBounce(0.75)
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutBack, 0.5f, 1.0876975f},     // overshoots with s = 1.70158
        {Ease::OutElastic, 0.5f, 1.015625f},   // 1 + 2^-5 sin(17 pi / 6), period 0.3
        {Ease::OutElastic, 0.075f, 1.0f},      // the sine's zero a quarter period in
    };
    for (auto& c : cases) {
        SCOPED_TRACE("ease " + std::to_string(static_cast<int>(c.ease)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-5f);
    }
}

TEST(Ease, NamesAreReadWithOrWithoutThePrefixInAnyCase) {
    struct Case {
        const char* name;
        Ease ease;
    } cases[] = {
        {"linear", Ease::Linear},           {"easeInQuad", Ease::InQuad},       {"easeOutQuad", Ease::OutQuad},
        {"easeInOutQuad", Ease::InOutQuad}, {"easeOutBack", Ease::OutBack},     {"easeOutBounce", Ease::OutBounce},
        {"easeInBounce", Ease::InBounce},   {"easeOutElastic", Ease::OutElastic},
        {"OutBounce", Ease::OutBounce},     {"EASEOUTBOUNCE", Ease::OutBounce}, {"inoutquad", Ease::InOutQuad},
        {"Linear", Ease::Linear},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseByName(c.name), c.ease);
    }

    DebugLog::SetQuiet(true);
    auto dir = MakeTempDir();
    {
        // Lives in its own block so that the capture is gone before its directory is removed.
        LogCapture log(dir + "/log.txt");
        // The last name is the prefix with nothing after it, which must count as unknown just like
        // the empty name.
        for (const char* bad : {"easeOutWobble", "", "ease"}) {
            SCOPED_TRACE(bad);
            // Sets a new starting point for the count, so each bad name has to log exactly one
            // line of its own.
            log.Mark();
            EXPECT_EQ(EaseByName(bad), Ease::Linear);
            EXPECT_EQ(log.RecentCount("unknown ease"), 1);
        }
    }
    std::filesystem::remove_all(dir);
    DebugLog::SetQuiet(false);
}

// Starts a tween from its first Update, as game code does.
class Starter : public Component {
public:
    std::function<void()> start;
    void Update() override {
        // The exchange empties the member before the call, so the function runs once although
        // Update comes every frame, and it could set a new start without having it wiped
        // afterwards.
        if (start) std::exchange(start, nullptr)();
    }
};

class TweenTest : public RuntimeFixture {
protected:
    TweenTest() { withContent = false; }
    TweenSystem& tweens() { return rt().tweens(); }
};

TEST_F(TweenTest, ScaleReachesItsExactTargetInTheFrameItsScaledDurationEnds) {
    struct Case {
        const char* what;
        float timeScale, duration;
        bool fromUpdate;
    } cases[] = {
        {"between frames", 1, 0.5f, false},
        {"between frames, half time", 0.5f, 0.5f, false},
        {"from an update", 1, 0.5f, true},
        {"from an update, half time", 0.5f, 0.3f, true},
        {"no duration", 1, 0, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt().time.timeScale = c.timeScale;
        GameObject* o = rt().CreateObject("Star");
        auto* starter = o->AddComponent<Starter>();
        StepFrames(1);
        int completions = 0;
        // Negative until the tween has begun. The assert in the loop fails if the Starter's Update
        // never ran it.
        double started = -1;
        // Notes the game time in the same call that starts the tween, so the elapsed time is right
        // whether this runs here or inside a later Update.
        auto start = [&] {
            started = rt().gameTime();
            tweens().ScaleTo(*o, {4, 4, 4}, c.duration, Ease::Linear, [&] { ++completions; });
        };
        if (c.fromUpdate) starter->start = start;
        else start();
        o->transform().localScale = {2, 2, 2};  // the tween starts from the scale it meets first

        // The limit only keeps a tween that never completes from hanging the test. The duration
        // counts in game time, so 0.5 s at half time takes about 60 frames instead of 30, well
        // below 200.
        for (int frame = 0; frame < 200 && completions == 0; ++frame) {
            StepFrames(1);
            ASSERT_GE(started, 0);
            double elapsed = rt().gameTime() - started;
            if (completions == 0) {
                EXPECT_LT(elapsed, c.duration - 1e-6) << "no completion before the duration is over";
                // Linear from the scale the object had when the tween began.
                EXPECT_NEAR(o->transform().localScale.x, 2 + 2 * elapsed / c.duration, 1e-3);
                EXPECT_LT(o->transform().localScale.x, 4.0f);
            } else {
                // With the check above, this pins the completion to the first frame past the duration.
                EXPECT_GE(elapsed, c.duration - 1e-5);
            }
        }
        EXPECT_EQ(o->transform().localScale, (Vector3{4, 4, 4}));
        EXPECT_FALSE(tweens().IsTweening(*o));
        // The loop stops at the first completion, so more frames are needed to show that no second
        // one follows.
        StepFrames(10);
        EXPECT_EQ(completions, 1);
        rt().DestroyImmediate(o);
        rt().time.timeScale = 1;
    }
}

TEST_F(TweenTest, OvershootingEaseGoesPastTheTargetAndValueLandsExactly) {
    GameObject* o = rt().CreateObject("Owner");
    std::vector<float> seen;
    bool done = false;
    tweens().Value(*o, 0.7f, 0.1f, 0.5f, Ease::OutBack, [&](float v) { seen.push_back(v); }, [&] { done = true; });
    StepFrames(40);
    ASSERT_TRUE(done);
    ASSERT_EQ(seen.size(), 30u) << "one update a frame for 0.5 s";
    EXPECT_EQ(seen.back(), 0.1f) << "the last update is the exact end value";
    // OutBack swings about a tenth of the distance past its end. From 0.7 to 0.1 that is 0.06, so
    // the lowest value is near 0.04, and the bound asks for half of that swing.
    float lowest = *std::min_element(seen.begin(), seen.end());
    EXPECT_LT(lowest, 0.1f - 0.03f) << "OutBack swings past the end value before settling";

    // A scale tween with a back ease also passes its target: nothing clamps the curve.
    float peak = 0;
    tweens().ScaleTo(*o, {2, 2, 2}, 0.5f, Ease::OutBack);
    // Goes frame by frame because the peak lies in the middle of the run and is gone by the time
    // the scale settles.
    for (int i = 0; i < 40; ++i) {
        StepFrames(1);
        peak = std::max(peak, o->transform().localScale.x);
    }
    EXPECT_GT(peak, 2.05f);
    EXPECT_EQ(o->transform().localScale.x, 2.0f);
}

TEST_F(TweenTest, CompletionStartsTheNextTweenOnTheSameObject) {
    // The doubled-stars flourish: pop in, slide both badges, then shrink one and bounce the other.
    GameObject* money = rt().CreateObject("Money");
    GameObject* doubled = rt().CreateObject("Double_Money");
    auto* moneyRect = money->AddComponent<RectTransform>();
    auto* doubleRect = doubled->AddComponent<RectTransform>();
    doubled->transform().localScale = {0, 0, 0};
    moneyRect->anchoredPosition = {-300, 0};
    doubleRect->anchoredPosition = {300, 0};

    // Name and game time of each completion in the order they ran, so both the order and the gaps
    // can be checked.
    std::vector<std::pair<std::string, double>> steps;
    auto note = [&](const char* what) { steps.emplace_back(what, rt().gameTime()); };
    const Vector2 badge{47, 222.6f};
    tweens().ScaleTo(*doubled, {1, 1, 1}, 0.8f, EaseByName("easeOutBounce"), [&] {
        note("popped");
        EXPECT_FALSE(tweens().IsTweening(*doubled)) << "a finished tween is gone before its completion";
        tweens().MoveAnchored(*moneyRect, badge, 0.8f);
        // Both slides start together and last 0.8 s, so the completion of this one marks the end
        // of both.
        tweens().MoveAnchored(*doubleRect, badge, 0.8f, Ease::Linear, [&] {
            note("slid");
            // Shorter than a frame of 1/60 s, so it is over in the first frame that advances it.
            tweens().ScaleTo(*doubled, {0, 0, 0}, 0.01f);
            tweens().ScaleTo(*money, {1.2f, 1.2f, 1.2f}, 0.4f, Ease::OutBounce, [&] { note("bounced"); });
        });
        // The scale tween is gone, but the slide of the object's rect has just been started, and a
        // move of the rect counts as a tween of its object.
        EXPECT_TRUE(tweens().IsTweening(*doubled));
    });
    const double t0 = rt().gameTime();

    StepFrames(60);  // 1 s: popped, the slide under way
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(doubled->transform().localScale, (Vector3{1, 1, 1}));
    EXPECT_GT(moneyRect->anchoredPosition.x, -300);
    EXPECT_LT(moneyRect->anchoredPosition.x, badge.x);

    // With the 60 frames before, this makes 130 frames or about 2.17 s, past the 0.8 + 0.8 + 0.4 =
    // 2.0 s the chain takes.
    StepFrames(70);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].first, "popped");
    EXPECT_NEAR(steps[0].second - t0, 0.8, kFrame);
    // Each tween started in a completion moves from the next frame and ends its own duration later.
    EXPECT_NEAR(steps[1].second - steps[0].second, 0.8, 1e-4);
    // 0.8 s and 0.4 s are 48 and 24 whole frames, so the gaps can be checked far more tightly than
    // one frame. A follow-up tween that began a frame late would be off by 0.0167 s.
    EXPECT_NEAR(steps[2].second - steps[1].second, 0.4, 1e-4);
    EXPECT_EQ(moneyRect->anchoredPosition, badge);
    EXPECT_EQ(doubleRect->anchoredPosition, badge);
    EXPECT_EQ(doubled->transform().localScale, (Vector3{0, 0, 0}));
    EXPECT_EQ(money->transform().localScale, (Vector3{1.2f, 1.2f, 1.2f}));
    EXPECT_FALSE(tweens().IsTweening(*money));

    // A completion that restarts an instant tween gets one round a frame, never a loop within one.
    int rounds = 0;
    std::function<void()> again = [&] {
        // The limit ends the chain, so a system that ran all rounds within one frame would fail
        // the count below instead of looping forever.
        if (++rounds < 100) tweens().ScaleTo(*money, {1, 1, 1}, 0, Ease::Linear, again);
    };
    tweens().ScaleTo(*money, {1, 1, 1}, 0, Ease::Linear, again);
    StepFrames(3);
    EXPECT_EQ(rounds, 3);
}

TEST_F(TweenTest, RemovedTargetDropsItsTweenWithoutCompletion) {
    struct Case {
        const char* what;
        std::function<void(Runtime&, GameObject&)> remove;
        int completions;  // of the scale, the move and the value tween
        bool updatesStop;
    } cases[] = {
        {"object removed at the frame's end", [](Runtime& r, GameObject& o) { r.Destroy(&o); }, 0, true},
        {"object removed at once", [](Runtime& r, GameObject& o) { r.DestroyImmediate(&o); }, 0, true},
        {"its parent removed", [](Runtime& r, GameObject& o) { r.Destroy(&o.transform().parent()->gameObject()); }, 0,
         true},
        // Only the move needs the rect; the other two run to their end.
        {"the rect removed, the object kept", [](Runtime& r, GameObject& o) { r.Destroy(o.GetComponent<RectTransform>()); },
         2, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Held in a Ref because one case destroys the panel along with the badge. The Ref tells
        // the cleanup at the end whether the panel is still there to destroy.
        Ref<GameObject> panel(rt().CreateObject("Panel"));
        GameObject* o = rt().CreateObject("Badge", panel.get());
        auto* rect = o->AddComponent<RectTransform>();
        int completions = 0, updates = 0;
        tweens().ScaleTo(*o, {3, 3, 3}, 1, Ease::Linear, [&] { ++completions; });
        tweens().MoveAnchored(*rect, {100, 100}, 1, Ease::Linear, [&] { ++completions; });
        tweens().Value(*o, 0, 1, 1, Ease::Linear, [&](float) { ++updates; }, [&] { ++completions; });
        // 20 of 60 frames, so the three tweens are about a third of the way when the target is
        // removed.
        StepFrames(20);
        ASSERT_TRUE(tweens().IsTweening(*o));
        c.remove(rt(), *o);
        // A removal put off to the frame's end takes effect in this frame, and the value tween may
        // still update in it. The count to compare with is therefore taken afterwards.
        StepFrames(1);
        const int updatesAtRemoval = updates;
        // More than the 40 or so frames the tweens had left, so a completion that was still to
        // come would have been counted.
        StepFrames(90);
        EXPECT_EQ(completions, c.completions);
        if (c.updatesStop) EXPECT_EQ(updates, updatesAtRemoval);
        else EXPECT_GT(updates, updatesAtRemoval);
        if (panel) rt().DestroyImmediate(panel.get());
    }
}

TEST_F(TweenTest, CancelStopsWhereItIsWithoutCompletion) {
    GameObject* a = rt().CreateObject("A");
    GameObject* b = rt().CreateObject("B");
    int completions = 0;
    TweenId grow = tweens().ScaleTo(*a, {3, 3, 3}, 1, Ease::Linear, [&] { ++completions; });
    tweens().ScaleTo(*b, {3, 3, 3}, 1, Ease::Linear, [&] { ++completions; });
    auto* rect = b->AddComponent<RectTransform>();
    // Gives b a second tween of another kind, so CancelAll has to stop both the scale and the
    // move.
    tweens().MoveAnchored(*rect, {10, 10}, 1, Ease::Linear, [&] { ++completions; });
    StepFrames(30);
    tweens().Cancel(grow);
    const Vector3 held = a->transform().localScale;
    // After 30 of 60 frames a scale growing from 1 to 3 is near 2, so the bounds show that the
    // cancel neither reset it nor jumped to the target.
    EXPECT_GT(held.x, 1.5f);
    EXPECT_LT(held.x, 2.5f);
    EXPECT_FALSE(tweens().IsTweening(*a));
    EXPECT_TRUE(tweens().IsTweening(*b)) << "another object's tweens run on";

    tweens().CancelAll(*b);
    const Vector2 at = rect->anchoredPosition;
    StepFrames(60);
    EXPECT_EQ(a->transform().localScale, held);
    EXPECT_EQ(rect->anchoredPosition, at);
    EXPECT_EQ(completions, 0);

    // A tween may be cancelled from its own update, or by the completion of another.
    int updates = 0;
    // Declared ahead of the call and captured by reference, because the update function runs in
    // later frames and must see the id that the call returns.
    TweenId self = 0;
    self = tweens().Value(*a, 0, 1, 1, Ease::Linear, [&](float) {
        if (++updates == 3) tweens().Cancel(self);
    }, [&] { ++completions; });
    TweenId later = tweens().ScaleTo(*b, {5, 5, 5}, 1, Ease::Linear, [&] { ++completions; });
    // This ends after 0.1 s, long before the 1 s of the tween it cancels. Its own completion does
    // not count, so the total of 0 below speaks for the two cancelled tweens.
    tweens().ScaleTo(*a, {1, 1, 1}, 0.1f, Ease::Linear, [&] { tweens().Cancel(later); });
    // Runs past the full second of both cancelled tweens, so an update or completion that slipped
    // through would show.
    StepFrames(90);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completions, 0);
    EXPECT_LT(b->transform().localScale.x, 5.0f);
}

}  // namespace
}  // namespace bs::test
