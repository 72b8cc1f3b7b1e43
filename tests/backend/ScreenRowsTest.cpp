#include "backend/gl/ScreenRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace bs::rows {
namespace {

constexpr int kRows = 960;

// A camera at `eye` looking along +z, pitched down by `pitch` radians, 60 degrees high:
// column-major, as the renderer keeps it. Only the rows that give y and w matter here.
struct View {
    float m[16] = {};
    Vector3 eye, forward;
    View(Vector3 e, float pitch) : eye(e) {
        const float f = 1 / std::tan(30 * 3.14159265f / 180), c = std::cos(pitch), s = std::sin(pitch);
        // Camera axes in the world: up (0, c, s), forward (0, -s, c).
        forward = {0, -s, c};
        const Vector3 up{0, c, s};
        m[1] = f * up.x, m[5] = f * up.y, m[9] = f * up.z, m[13] = -f * Vector3::Dot(up, e);
        m[3] = forward.x, m[7] = forward.y, m[11] = forward.z, m[15] = -Vector3::Dot(forward, e);
    }
    // The row a point lands in, or -1 off the view.
    int Row(Vector3 p) const {
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13], w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        if (w <= 0 || std::fabs(y / w) > 1) return -1;
        return static_cast<int>(std::floor((y / w + 1) * 0.5f * kRows));
    }
};

TEST(ScreenRows, SplitCutsWhereShadowsAndFogBeginAndEnd) {
    const std::vector<Span> shadows{{10, 20}, {50, 60}, {200, 300}};
    const auto pieces = Split({0, 100}, shadows, {40, 120});
    struct Want {
        Span span;
        bool shadowed, fogged;
    } want[] = {{{0, 10}, false, false},  {{10, 20}, true, false}, {{20, 40}, false, false},
                {{40, 50}, false, true},  {{50, 60}, true, true},  {{60, 100}, false, true}};
    ASSERT_EQ(pieces.size(), std::size(want));
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].span.lo, want[i].span.lo);
        EXPECT_EQ(pieces[i].span.hi, want[i].span.hi);
        EXPECT_EQ(pieces[i].shadowed, want[i].shadowed);
        EXPECT_EQ(pieces[i].fogged, want[i].fogged);
    }
    // Nothing to cut at: one piece, flagged by what covers it all.
    const auto one = Split({30, 40}, {{0, 100}}, {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].shadowed && !one[0].fogged && one[0].span.lo == 30 && one[0].span.hi == 40);
    EXPECT_TRUE(Split({5, 5}, shadows, {}).empty());
}

TEST(ScreenRows, UnionMergesOverlappingAndTouchingSpans) {
    const auto u = Union({{50, 60}, {0, 0}, {10, 20}, {15, 30}, {30, 35}, {70, 65}});
    ASSERT_EQ(u.size(), 2u);
    EXPECT_TRUE(u[0].lo == 10 && u[0].hi == 35);
    EXPECT_TRUE(u[1].lo == 50 && u[1].hi == 60);
}

TEST(ScreenRows, CoveredTakesAllRowsWhenAPointIsBehindTheEye) {
    const View view({0, 3, -4}, 0.5f);
    const Vector3 ahead[2] = {{0, 0, 4}, {0, 0, 6}};
    const Span s = Covered(view.m, ahead, 2, kRows);
    EXPECT_GT(s.lo, 0);
    EXPECT_LT(s.hi, kRows);
    EXPECT_LE(s.lo, view.Row(ahead[1]));
    EXPECT_GT(s.hi, view.Row(ahead[0]));
    const Vector3 behind[2] = {{0, 0, 4}, {0, 3, -8}};
    const Span all = Covered(view.m, behind, 2, kRows);
    EXPECT_TRUE(all.lo == 0 && all.hi == kRows);
    EXPECT_TRUE(Covered(view.m, ahead, 0, kRows).empty());
}

// The guarantee the renderer leans on: wherever a caster can throw its shadow onto
// something between it and the floor, that pixel's row lies in the caster's rows.
TEST(ScreenRows, EveryShadowedPointLiesInTheCastersRows) {
    const View view({0, 4, -5}, 0.55f);
    const Vector3 toLight = Vector3{0.3f, 0.8f, -0.5f}.Normalized();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0, 1);
    struct Caster {
        Vector3 center, extents;
    } casters[] = {{{0, 0.6f, 2}, {0.3f, 0.4f, 0.3f}}, {{1, 2.5f, 6}, {0.2f, 1, 0.5f}}, {{-0.5f, 0.2f, 0.5f}, {0.5f, 0.1f, 0.2f}}};
    for (const Caster& c : casters) {
        const auto volume = ShadowVolume(c.center, c.extents, toLight, -1);
        const Span s = Covered(view.m, volume.data(), volume.size(), kRows);
        for (int i = 0; i < 2000; ++i) {
            const Vector3 inside = c.center + Vector3{(unit(rng) * 2 - 1) * c.extents.x, (unit(rng) * 2 - 1) * c.extents.y,
                                                      (unit(rng) * 2 - 1) * c.extents.z};
            const float drop = (inside.y + 1) / toLight.y * unit(rng);
            const int row = view.Row(inside - toLight * drop);
            if (row < 0) continue;
            ASSERT_TRUE(row >= s.lo && row < s.hi) << "row " << row << " outside " << s.lo << ".." << s.hi;
        }
    }
}

TEST(ScreenRows, BeyondHoldsThePartOfABoxPastADepth) {
    const Vector3 eye{0, 2, 0}, forward{0, 0, 1};
    EXPECT_TRUE(Beyond({0, 0, 3}, {1, 1, 2}, eye, forward, 9).empty());
    // A long belt from z = -2 to 18: what lies past 9 starts at the crossing.
    const auto far = Beyond({0, 0, 8}, {1, 0.1f, 10}, eye, forward, 9);
    ASSERT_FALSE(far.empty());
    float nearest = 1e9f, farthest = -1e9f;
    for (const Vector3& p : far) nearest = std::min(nearest, p.z), farthest = std::max(farthest, p.z);
    EXPECT_NEAR(nearest, 9, 1e-4f);
    EXPECT_NEAR(farthest, 18, 1e-4f);
    EXPECT_EQ(far.size(), 8u);  // four corners and four edges crossing
}

}  // namespace
}  // namespace bs::rows
