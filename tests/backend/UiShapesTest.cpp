/*
 * Checks the pictures the interface is drawn with by building the icon atlas and the tiles in
 * memory and reading their alpha values, without drawing to a screen. Sprite names are first
 * mapped to shapes, then the atlas cells of those shapes are sampled for ink, clean borders and
 * distinct outlines. The nine-slice quads are checked by their geometry, and the tiles by how
 * their alpha changes from border to middle.
 */
#include "backend/gl/UiShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bs::uishapes {
namespace {

// The atlas's alpha at a point of a shape's cell, p in -1..1 across the cell's height.
struct AtlasView {
    Bitmap atlas = BuildIconAtlas();
    // Maps the point into the cell's texture range and reads the nearest pixel. Horizontally, p
    // runs from -aspect to aspect, so dividing by the aspect brings it back to -1..1; for a cell
    // of aspect 2, px = 2 is the right edge. The clamp keeps a coordinate of exactly 1 from
    // landing one pixel past the atlas.
    float Alpha(Shape s, float px, float py) const {
        const Cell c = CellOf(s);
        const float u = c.u0 + (px / c.aspect + 1) * 0.5f * (c.u1 - c.u0);
        const float v = c.v0 + (py + 1) * 0.5f * (c.v1 - c.v0);
        const int x = std::clamp(static_cast<int>(u * static_cast<float>(atlas.width)), 0, atlas.width - 1);
        const int y = std::clamp(static_cast<int>(v * static_cast<float>(atlas.height)), 0, atlas.height - 1);
        return atlas.rgba[(static_cast<size_t>(y) * static_cast<size_t>(atlas.width) + static_cast<size_t>(x)) * 4 + 3] /
               255.0f;
    }
};

// Each name here must have a shape that no other name in the list has, so a second name for an
// existing picture belongs in the alias table of the test below.
const char* const kContractNames[] = {"Icon/Star",  "Icon/Heart", "Icon/Pause", "Icon/Play",  "Icon/Sound",
                                      "Icon/SoundOff", "Icon/Music", "Icon/MusicOff", "Icon/Leaderboard",
                                      "Icon/Settings", "Icon/Lock", "Icon/Video", "Icon/Hand", "Icon/Arrow",
                                      "Icon/Check", "Icon/Close", "Icon/Clock", "Icon/Plus", "Icon/Gift", "Icon/Axe",
                                      "Icon/Hammer", "Icon/Pickaxe", "Icon/Saw", "Icon/Plate", "Icon/Sneaker",
                                      "Icon/Gun", "Logo",
                                      "EdgeGlow", "Glow"};

TEST(UiShapes, EveryNamedSpriteHasItsOwnPicture) {
    std::vector<Shape> seen;
    for (const char* name : kContractNames) {
        SCOPED_TRACE(name);
        const Shape s = ShapeFor(name);
        ASSERT_NE(s, Shape::None);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s), 0) << "two names share one picture";
        seen.push_back(s);
    }
    // The older names draw the same pictures; anything else stays a plain rect.
    const std::pair<const char*, const char*> aliases[] = {
        {"StarIcon", "Icon/Star"},   {"HeartIcon", "Icon/Heart"},   {"sound_on", "Icon/Sound"},
        {"sound_off", "Icon/SoundOff"}, {"music_on", "Icon/Music"}, {"music_off", "Icon/MusicOff"}};
    for (auto [old, now] : aliases) EXPECT_EQ(ShapeFor(old), ShapeFor(now)) << old;
    // Names must match whole and in the same case: neither the bare prefix nor the lower-case
    // spelling may find a picture.
    for (const char* plain : {"", "TopBar", "icon/star", "Icon/"}) EXPECT_EQ(ShapeFor(plain), Shape::None) << plain;
}

TEST(UiShapes, AtlasIconsAreInkedInsideTheirCellsAndDifferFromEachOther) {
    const AtlasView view;
    std::vector<std::pair<Shape, std::vector<float>>> masks;
    for (const char* name : kContractNames) {
        const Shape s = ShapeFor(name);
        if (!InAtlas(s)) continue;
        SCOPED_TRACE(name);
        const float aspect = CellOf(s).aspect;
        std::vector<float> mask;
        float ink = 0, rim = 0;
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) {
                // Samples the centres of a 32 by 32 grid: column 0 lies at 0.5 / 16 - 1 = -0.96875
                // and column 31 at 0.96875. Multiplying by the aspect below cancels the division
                // in Alpha, so the grid spans the full width of wide cells too.
                const float px = (static_cast<float>(i) + 0.5f) / 16 - 1, py = (static_cast<float>(j) + 0.5f) / 16 - 1;
                const float a = view.Alpha(s, px * aspect, py);
                mask.push_back(a);
                ink += a;
                if (i == 0 || j == 0 || i == 31 || j == 31) rim += a;
            }
        // Of 1024 samples, the ink must come to more than about 82 and less than about 819.
        EXPECT_GT(ink, 32 * 32 * 0.08f) << "hardly anything drawn";
        EXPECT_LT(ink, 32 * 32 * 0.8f) << "a block, not a shape";
        EXPECT_EQ(rim, 0) << "ink on the cell's border bleeds into its neighbours";
        for (const auto& [other, m] : masks) {
            float diff = 0;
            for (size_t k = 0; k < m.size(); ++k) diff += std::fabs(m[k] - mask[k]);
            // The summed difference has to exceed that of 40 samples turning from empty to solid.
            // Each mask is compared with those gathered before it, which covers every pair once.
            EXPECT_GT(diff, 40) << "looks like shape " << static_cast<int>(other);
        }
        masks.push_back({s, mask});
    }
}

TEST(UiShapes, StarAndHeartHaveTheirOutlines) {
    const AtlasView view;
    // The star: solid middle and tips, empty between its two lower legs and beside its top.
    EXPECT_GT(view.Alpha(Shape::Star, 0, 0), 0.9f);
    EXPECT_GT(view.Alpha(Shape::Star, 0, 0.85f), 0.5f);
    // Positive y points up in the picture, so this point lies low, between the legs.
    EXPECT_LT(view.Alpha(Shape::Star, 0, -0.8f), 0.1f);
    EXPECT_LT(view.Alpha(Shape::Star, 0.5f, 0.7f), 0.1f);
    // The heart: two lobes with a notch between them, a point at the bottom, mirrored.
    EXPECT_GT(view.Alpha(Shape::Heart, -0.45f, 0.45f), 0.9f);
    EXPECT_GT(view.Alpha(Shape::Heart, 0.45f, 0.45f), 0.9f);
    EXPECT_LT(view.Alpha(Shape::Heart, 0, 0.8f), 0.1f);
    EXPECT_LT(view.Alpha(Shape::Heart, -0.6f, -0.7f), 0.1f);
    const Cell c = CellOf(Shape::Heart);
    // Adding a half before the cast rounds to the nearest pixel, so a coordinate that comes out
    // slightly low does not shift the cell by one.
    const int cx = static_cast<int>(c.u0 * static_cast<float>(view.atlas.width) + 0.5f);
    const int cy = static_cast<int>(c.v0 * static_cast<float>(view.atlas.height) + 0.5f);
    int asymmetric = 0;
    for (int y = 0; y < kCellPixels; ++y)
        for (int x = 0; x < kCellPixels / 2; ++x) {
            auto at = [&](int xx) {
                return view.atlas.rgba[(static_cast<size_t>(cy + y) * static_cast<size_t>(view.atlas.width) +
                                        static_cast<size_t>(cx + xx)) * 4 + 3];
            };
            // Compares each pixel of the left half with its mirror image, column 0 with column
            // kCellPixels - 1, and counts pairs more than 8 of 255 levels apart. Smaller rounding
            // differences pass.
            asymmetric += std::abs(at(x) - at(kCellPixels - 1 - x)) > 8;
        }
    EXPECT_EQ(asymmetric, 0);
}

TEST(UiShapes, NineSliceCoversTheRectOnceWithItsCornersFromTheTile) {
    struct Case {
        float w, h, radius;
        bool skipCentre;
        const char* why;
    };
    const Case cases[] = {
        {300, 120, 30, false, "an ordinary button"},
        {300, 120, 500, false, "a radius past half the height makes a pill"},
        {80, 80, 0, false, "no radius: one quad's worth of area"},
        {400, 200, 40, true, "a frame leaves the middle open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<Quad> quads;
        // The rect starts at (10, 20) and not at the origin, so quads that ignore its position
        // fall outside it.
        NineSlice(10, 20, 10 + c.w, 20 + c.h, c.radius, c.skipCentre, quads);
        // The radius is held to half the shorter side: 500 on a 300 by 120 rect becomes 60, which
        // rounds the ends completely.
        const float r = std::min(c.radius, std::min(c.w, c.h) * 0.5f);
        float area = 0;
        for (const Quad& q : quads) {
            EXPECT_TRUE(q.x0 >= 10 && q.x1 <= 10 + c.w && q.y0 >= 20 && q.y1 <= 20 + c.h) << "a quad outside the rect";
            area += (q.x1 - q.x0) * (q.y1 - q.y0);
            // Corner quads span exactly the radius and map a quarter of the tile.
            if (q.u0 == 0 && q.v0 == 0) {
                EXPECT_FLOAT_EQ(q.x1 - q.x0, r);
                EXPECT_FLOAT_EQ(q.u1, 0.5f);
            }
        }
        // For the 400 by 200 frame with radius 40 the hole is 320 * 120 = 38,400, so the quads
        // must add up to 80,000 - 38,400 = 41,600.
        const float hole = c.skipCentre ? (c.w - 2 * r) * (c.h - 2 * r) : 0;
        EXPECT_NEAR(area, c.w * c.h - hole, 0.01f);
    }
}

TEST(UiShapes, TilesFadeTheWayTheyAreUsed) {
    // Reads a pixel's alpha, the last of its four bytes, and relies on the tiles being 64 pixels
    // wide.
    auto alpha = [](const Bitmap& b, int x, int y) { return b.rgba[(static_cast<size_t>(y) * 64 + x) * 4 + 3]; };
    const Bitmap disc = BuildTile(Tile::Disc), shadow = BuildTile(Tile::Shadow), edge = BuildTile(Tile::Edge),
                 glow = BuildTile(Tile::Glow);
    EXPECT_EQ(alpha(disc, 32, 32), 255);
    EXPECT_EQ(alpha(disc, 31, 0), 0) << "the disc must end inside the tile, or edges show a seam";
    EXPECT_EQ(alpha(disc, 0, 0), 0);
    EXPECT_GT(alpha(disc, 31, 2), 200) << "the edge line is solid right up to its rim";
    // This tile works the other way round from the disc: clear in the middle and strong at the
    // border.
    EXPECT_LT(alpha(edge, 32, 32), 5);
    EXPECT_GT(alpha(edge, 0, 32), 200);
    for (const Bitmap* soft : {&shadow, &glow})
        for (int x = 1; x < 32; ++x) EXPECT_LE(alpha(*soft, x - 1, 32), alpha(*soft, x, 32)) << "falls off outwards";
    // Any alpha left on the border would show the outline of the quad that carries the glow.
    EXPECT_EQ(alpha(glow, 0, 32), 0);
}

}  // namespace
}  // namespace bs::uishapes
