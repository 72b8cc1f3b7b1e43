/*
 * Checks the camera shake, the screen flash and the particle arithmetic without comparing drawn
 * pixels. The camera effects are started through the runtime alone and then stepped frame by
 * frame, and the tests read the drawn pose or the flash colour after stepping. Particles need no
 * stepping: their state is asked for by index and age, so a flight can be checked at one chosen
 * moment. The camera tests also run at other time scales, because both effects must keep to real
 * time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/render.h"

namespace bs::test {
namespace {

class DrawingEffects : public RuntimeFixture {
protected:
    // gtest builds the fixture before SetUp and the test body, so the flag is already false when
    // either runs.
    DrawingEffects() { withContent = false; }

    Camera* MakeCamera(Vector3 position, Vector3 euler) {
        // Shake and Flash receive the runtime but no camera, and the flash test then looks for its
        // ViewEffects component on this object.
        GameObject* o = rt().CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().SetPosition(position);
        o->transform().SetRotation(Quaternion::Euler(euler));
        return o->AddComponent<Camera>();
    }

    ParticleSystem* MakeBurst(Vector3 position, Vector3 euler) {
        GameObject* o = rt().CreateObject("Burst");
        o->transform().SetPosition(position);
        o->transform().SetRotation(Quaternion::Euler(euler));
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->count = 40;
        ps->speed = 4;
        ps->size = 0.2f;
        ps->duration = 1;
        return ps;
    }
};

TEST_F(DrawingEffects, ShakeMovesOnlyTheDrawnViewAcrossItAndEndsOnTime) {
    struct Case {
        const char* what;
        Vector3 euler;
        float timeScale;  // game time must not stretch or freeze the shake
    };
    const Case cases[] = {
        {"looking down the belt", {30, 180, 0}, 1},
        {"turned aside", {10, 90, 0}, 1},
        {"in slow game time", {30, 180, 0}, 0.25f},
        {"with game time stopped", {30, 180, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        const Vector3 at{0, 4.3f, 5.6f};
        Camera* cam = MakeCamera(at, c.euler);
        const Quaternion turn = cam->transform().rotation();
        rt().time.timeScale = c.timeScale;
        constexpr float kAmplitude = 0.2f, kSeconds = 0.5f;
        ViewEffects::Shake(rt(), kAmplitude, kSeconds);
        float largest = 0;
        int framesShaken = 0;
        for (int i = 0; i < 28; ++i) {  // just under half a second of frames
            StepFrames(1);
            const ViewPose view = DrawnView(*cam);
            EXPECT_EQ(cam->transform().position(), at) << "the camera object itself moved";
            EXPECT_EQ(view.rotation * Vector3::Forward(), turn * Vector3::Forward());
            const Vector3 off = view.position - at;
            // Across the view, never along it, and within the amplitude.
            EXPECT_NEAR(Vector3::Dot(off, turn * Vector3::Forward()), 0, 1e-4f);
            // The shake may reach the amplitude on two axes at once, so the longest offset is a
            // square's diagonal: 0.2 * 1.414, about 0.283.
            EXPECT_LE(off.Length(), kAmplitude * std::sqrt(2.0f) + 1e-4f);
            largest = std::max(largest, off.Length());
            if (off.Length() > 1e-4f) ++framesShaken;
        }
        EXPECT_GT(largest, kAmplitude * 0.3f);
        // More than 20 of the 28 frames must be visibly off, which leaves room for offsets that
        // happen to pass near zero.
        EXPECT_GT(framesShaken, 20);
        // Three more frames, 31 in all, carry the shake past its 0.5 seconds.
        StepFrames(3);
        EXPECT_EQ(DrawnView(*cam).position, at) << "still shaking after its time";
    }
}

TEST_F(DrawingEffects, FlashPeaksAtItsAlphaAndFadesOutInRealTime) {
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        Boot();
        Camera* cam = MakeCamera({0, 4, 5}, {30, 180, 0});
        rt().time.timeScale = timeScale;
        ViewEffects::Flash(rt(), Color{1, 0.9f, 0.5f, 0.6f}, 0.3f);
        auto* fx = cam->gameObject().GetComponent<ViewEffects>();
        ASSERT_NE(fx, nullptr);
        StepFrames(1);
        const Color first = fx->FlashColor();
        // One frame may already have faded the flash a little, so the alpha is accepted between
        // 0.45 and its peak of 0.6.
        EXPECT_GT(first.a, 0.45f);
        EXPECT_LE(first.a, 0.6f);
        EXPECT_FLOAT_EQ(first.g, 0.9f);
        // After nine frames the flash must be partly faded and after 21 wholly gone, also with the
        // time scale at 0.
        StepFrames(8);
        EXPECT_LT(fx->FlashColor().a, first.a);
        EXPECT_GT(fx->FlashColor().a, 0);
        StepFrames(12);
        EXPECT_EQ(fx->FlashColor().a, 0);
    }
}

TEST_F(DrawingEffects, ParticlesFlyAsTheirLookFieldsSay) {
    struct Case {
        const char* what;
        Vector3 euler;
        float spread, gravity;
    };
    const Case cases[] = {
        {"a jet straight up", {0, 0, 0}, 0, 0},
        {"a jet along a tipped object's up", {0, 0, 90}, 0, 0},
        {"a fan with gravity", {0, 0, 0}, 1, 9.8f},
        {"a tipped fan, light gravity", {40, 30, 0}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        const Vector3 origin{1, 2, 3};
        ParticleSystem* ps = MakeBurst(origin, c.euler);
        ps->spread = c.spread;
        ps->gravity = c.gravity;
        const Vector3 up = ps->transform().up();
        constexpr float kAge = 0.4f;
        float widest = 0;
        for (int i = 0; i < ps->count; ++i) {
            const auto p = ps->ParticleAt(i, kAge);
            // Without gravity's pull the flight is a straight line out of the origin.
            const Vector3 fall{0, -0.5f * c.gravity * kAge * kAge, 0};
            // Taking the fall back out leaves the path without gravity. With gravity 9.8 at age
            // 0.4 the fall is -0.5 * 9.8 * 0.16 = -0.784.
            const Vector3 flown = p.position - fall - origin;
            const Vector3 dir = flown.Normalized();
            EXPECT_GE(Vector3::Dot(dir, up), -1e-4f) << i << ": below the object's horizon";
            // Vertical speed differs from the straight flight's by gravity times age, for example
            // -9.8 * 0.4 = -3.92.
            EXPECT_NEAR(p.velocity.y - (flown * (1 / kAge)).y, -c.gravity * kAge, 1e-3f) << i;
            const float pace = flown.Length() / kAge;
            // Particles fly at 60 to 100 percent of the set speed, here 2.4 to 4.
            EXPECT_GE(pace, ps->speed * 0.6f - 1e-3f);
            EXPECT_LE(pace, ps->speed + 1e-3f);
            // What is left of a unit direction after removing its part along up is the sine of its
            // angle from up: 0 for a jet, and above 0.8 once some particle leans more than about
            // 53 degrees.
            widest = std::max(widest, (dir - up * Vector3::Dot(dir, up)).Length());
        }
        if (c.spread == 0) {
            EXPECT_LT(widest, 1e-4f) << "a jet spreads";
        } else {
            EXPECT_GT(widest, 0.8f) << "a fan stays narrow";
        }
    }
}

TEST_F(DrawingEffects, ParticlesShrinkOrGrowToSizeEndAndMixTheSecondColourByChance) {
    ParticleSystem* ps = MakeBurst({0, 0, 0}, {0, 0, 0});
    // sizeEnd multiplies size at the end of life, and the factor runs evenly from 1: halfway
    // through the one-second duration it is 1 + 1.5 * 0.5 = 1.75, giving 0.35.
    ps->sizeEnd = 2.5f;
    ps->color = {0.6f, 0.4f, 0.2f, 1};
    EXPECT_FLOAT_EQ(ps->ParticleAt(3, 0).size, 0.2f);
    EXPECT_FLOAT_EQ(ps->ParticleAt(3, 0.5f).size, 0.2f * 1.75f);
    EXPECT_FLOAT_EQ(ps->ParticleAt(3, 1).size, 0.2f * 2.5f);

    // Unused while its alpha is 0.
    ps->color2 = {1, 1, 1, 0};
    for (int i = 0; i < ps->count; ++i) EXPECT_EQ(ps->ParticleAt(i, 0.2f).color, ps->color) << i;

    ps->color2 = {0.2f, 0.2f, 0.9f, 1};
    int first = 0, second = 0;
    for (int i = 0; i < ps->count; ++i) {
        const Color c = ps->ParticleAt(i, 0.2f).color;
        EXPECT_EQ(c, ps->ParticleAt(i, 0.7f).color) << i << ": a particle changes colour in flight";
        // An even blend of the two colours would have red 0.4 and blue 0.55 and so count as
        // neither.
        if (c == ps->color) ++first;
        else if (c.b > 0.65f && c.r < 0.35f) ++second;
        else ADD_FAILURE() << i << ": neither colour";
    }
    // With 40 particles each colour must turn up more than 8 times, so a choice that nearly always
    // falls one way is caught.
    EXPECT_GT(first, ps->count / 5);
    EXPECT_GT(second, ps->count / 5);
}

}  // namespace
}  // namespace bs::test
