/*
 * Drives a ScrollRect with simulated pointer drags and whole frames, then reads back the content's
 * anchored position and the view's velocity. A test calls Build to make the canvas, view and
 * content, places the content by hand, and moves it through Drag. Tests that loop over cases call
 * Boot before each Build. Drag steps are given in screen pixels, while positions and speeds are in
 * canvas units.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Fixture.h"
#include "platform/ui.h"

namespace bs {
namespace {

// A 1000 x 600 view at (40, 400) of a 1080 x 1920 canvas, its content anchored at the
// view's bottom-left corner: the content covers the view while x is in [-2000, 0].
class Scroll : public test::RuntimeFixture {
protected:
    // Set in the constructor because gtest runs it before SetUp.
    Scroll() { withContent = false; }

    void Build(Vector2 screen = {1080, 1920}) {
        rt().ui().SetScreenSize(screen);
        GameObject* canvas = rt().CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* view = rt().CreateObject("View", canvas);
        auto* vr = view->AddComponent<RectTransform>();
        vr->SetAnchors({0, 0}, {0, 0});
        vr->pivot = {0, 0};
        vr->anchoredPosition = {40, 400};
        vr->sizeDelta = {1000, 600};
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        GameObject* c = rt().CreateObject("Content", view);
        content = c->AddComponent<RectTransform>();
        content->SetAnchors({0, 0}, {0, 0});
        content->pivot = {0, 0};
        // Content 3000 wide in a view 1000 wide leaves 2000 units of travel for x. The height
        // leaves 3000 - 600 = 2400, so y may run from -2400 to 0.
        content->sizeDelta = {3000, 3000};
        scroll->content = content;
        StepFrames(1);
    }

    // Presses at the view's centre, moves by each step in its own frame; releases when asked.
    void Drag(const std::vector<Vector2>& steps, bool release = true) {
        Vector2 screen = rt().ui().screenSize();
        // The view's centre is (40 + 500, 400 + 300) = (540, 700) on the canvas. As fractions of
        // the screen the press still hits it at other sizes of the same shape: at 540 x 960 it is
        // (270, 350).
        DragPointer({screen.x * 0.5f, screen.y * (700.0f / 1920.0f)}, steps, release);
    }

    Ref<ScrollRect> scroll;
    Ref<RectTransform> content;
};

TEST_F(Scroll, DragMovesTheContentByTheDragOnTheEnabledAxesOnly) {
    struct Case {
        const char* what;
        Vector2 screen;
        bool horizontal, vertical;
        Vector2 want;  // canvas units after a (-300, -120) pixel drag
    } cases[] = {
        {"horizontal only", {1080, 1920}, true, false, {-300, 0}},
        {"vertical only", {1080, 1920}, false, true, {0, -120}},
        {"both axes", {1080, 1920}, true, true, {-300, -120}},
        {"half-size screen doubles the canvas motion", {540, 960}, true, false, {-600, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Build(c.screen);
        scroll->horizontal = c.horizontal;
        scroll->vertical = c.vertical;
        // Zero is one end of the range on both axes, and the drags below are negative, so the
        // content stays inside the range and no pull from an end disturbs the result.
        content->anchoredPosition = {0, 0};
        // The pointer stays down, so no glide adds to the three steps. At half size one pixel is
        // 1080 / 540 = 2 canvas units, which turns -300 pixels into -600.
        Drag({{-100, -40}, {-100, -40}, {-100, -40}}, /*release=*/false);
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, c.want.x);
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.want.y);
        // While held, the speed follows the last frame's motion.
        Vector2 perFrame = c.want / 3.0f;
        // A want of -300 is -100 units a frame, or -6000 units a second at 60 frames a second. An
        // axis that is switched off must report 0.
        EXPECT_NEAR(scroll->velocity().x, perFrame.x / kFrame, 0.5f);
        EXPECT_NEAR(scroll->velocity().y, perFrame.y / kFrame, 0.5f);
    }
}

TEST_F(Scroll, FlickGlidesOnAndSlowsByTheDecelerationRate) {
    Build();
    content->anchoredPosition = {-500, 0};
    // Five steps of -30 take the content from -500 to -650, and -30 a frame is -1800 units a
    // second.
    Drag({{-30, 0}, {-30, 0}, {-30, 0}, {-30, 0}, {-30, 0}});
    // The release frame already glided one step.
    const float keep = std::pow(0.135f, kFrame);
    // The rate is the share of speed left after a whole second, so one frame keeps 0.135^(1/60),
    // about 0.967.
    EXPECT_NEAR(scroll->velocity().x, -1800 * keep, 1.0f);
    EXPECT_LT(content->anchoredPosition.x, -650);

    float before = content->anchoredPosition.x;
    float speed = scroll->velocity().x;
    StepFrames(1);
    EXPECT_NEAR(scroll->velocity().x, speed * keep, 0.01f);
    // The speed is reduced first and the content then moves by the reduced speed. Moving first
    // would land almost a unit further, well outside the tolerance.
    EXPECT_NEAR(content->anchoredPosition.x, before + speed * keep * kFrame, 0.01f);

    Advance(6);
    EXPECT_EQ(scroll->velocity().x, 0) << "a slow glide stops";
    // 1800 / ln(1 / 0.135) is about 899, so the content rests near -1549, still short of the far
    // end at -2000.
    float rest = content->anchoredPosition.x;
    // The glide adds about v / ln(1 / rate) beyond the release point.
    EXPECT_NEAR(rest, -650 - 1800 / std::log(1 / 0.135f), 30);
    StepFrames(10);
    EXPECT_EQ(content->anchoredPosition.x, rest);
    EXPECT_EQ(content->anchoredPosition.y, 0);
}

TEST_F(Scroll, ContentPulledPastAnEndSpringsBackWithoutOvershoot) {
    struct Case {
        const char* what;
        // The content starts 100 units inside the range and is dragged 300 towards the nearer end,
        // which is the value it must return to.
        float start, drag, end;
        bool inertia;
    } cases[] = {
        {"past the start", -100, 300, 0, true},
        {"past the far end", -1900, -300, -2000, true},
        {"past the start without inertia", -100, 300, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        Build();
        scroll->inertia = c.inertia;
        content->anchoredPosition = {c.start, 0};
        Drag({{c.drag / 3, 0}, {c.drag / 3, 0}, {c.drag / 3, 0}});
        // With inertia the release speed carries the content on a little before the pull wins.
        const float released = std::abs(c.drag) + (c.start - c.end) * (c.drag > 0 ? 1 : -1);
        // The released value is how far past the end an unresisted drag would reach: 300 + (-100 -
        // 0) * 1 = 200 at the start, 300 + (-1900 + 2000) * -1 = 200 at the far end.
        float widest = 0;
        for (int i = 0; i < 60; ++i) {
            // The sign makes both ends read alike: a positive gap is past the end, a negative one
            // has swung back into the range.
            float gap = (content->anchoredPosition.x - c.end) * (c.drag > 0 ? 1 : -1);
            EXPECT_GE(gap, -0.001f) << "frame " << i;
            widest = std::max(widest, gap);
            StepFrames(1);
        }
        if (c.inertia)
            EXPECT_LT(widest, released * 1.5f);
        else
            EXPECT_LE(widest, released + 0.001f) << "nothing carries on without inertia";
        EXPECT_NEAR(content->anchoredPosition.x, c.end, 0.5f);
    }
}

TEST_F(Scroll, DisabledViewIgnoresDragsAndStandsStill) {
    Build();
    content->anchoredPosition = {-500, 0};
    scroll->SetVelocity({-900, 0});
    scroll->SetEnabled(false);
    Drag({{-100, 0}, {-100, 0}});
    StepFrames(30);
    EXPECT_EQ(content->anchoredPosition.x, -500);

    scroll->SetEnabled(true);
    StepFrames(30);
    EXPECT_EQ(content->anchoredPosition.x, -500) << "the speed does not survive a disable";
    // From -500, two steps of -100 give -700. The pointer is held so that no glide follows.
    Drag({{-100, 0}, {-100, 0}}, false);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -700);
}

TEST_F(Scroll, ZeroVelocityStopsTheGlide) {
    for (bool useStop : {false, true}) {
        SCOPED_TRACE(useStop ? "StopMovement" : "velocity set to zero");
        Boot();
        Build();
        content->anchoredPosition = {-500, 0};
        Drag({{-40, 0}, {-40, 0}, {-40, 0}});
        StepFrames(3);
        // Guards the checks below: had the glide already ended, they would pass without either way
        // of stopping doing anything.
        ASSERT_LT(scroll->velocity().x, -100) << "still gliding";
        if (useStop)
            scroll->StopMovement();
        else
            scroll->SetVelocity({});
        float at = content->anchoredPosition.x;
        StepFrames(30);
        EXPECT_EQ(content->anchoredPosition.x, at);
    }
}

}  // namespace
}  // namespace bs
