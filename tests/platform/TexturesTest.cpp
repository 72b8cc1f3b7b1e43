/*
 * Checks the pictures that textures::Make draws by name into a vector of four-channel bytes, using
 * statistics instead of stored images: mean and spread of brightness, steps across the wrapped
 * edge, variance around circles and the fall of alpha. The pixel helpers assume a picture of kSize
 * by kSize, so whatever they read must be made at that size. One test holds a fixed list of names
 * while the seam test walks textures::Names, so a new texture enters the seam test by itself but
 * must be added to the list.
 */
#include "platform/textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace bs::test {
namespace {

constexpr int kSize = 128;

// Returns a channel scaled to 0..1, with both coordinates wrapped so that one step past an edge
// reads the opposite edge. In C++ the remainder of a negative number is not positive, hence the
// added kSize: -1 becomes (-1 + 128) % 128 = 127.
float At(const std::vector<uint8_t>& px, int x, int y, int channel = 0) {
    x = (x % kSize + kSize) % kSize;
    y = (y % kSize + kSize) % kSize;
    return px[(static_cast<size_t>(y) * kSize + x) * 4 + channel] / 255.0f;
}

// Mean absolute step between columns x and x + 1 (wrapping), over every row.
float ColumnStep(const std::vector<uint8_t>& px, int x) {
    float sum = 0;
    for (int y = 0; y < kSize; ++y) sum += std::fabs(At(px, x, y) - At(px, x + 1, y));
    return sum / kSize;
}

// The same measure between rows y and y + 1. For y = kSize - 1 it compares the last row with the
// first, which is the seam.
float RowStep(const std::vector<uint8_t>& px, int y) {
    float sum = 0;
    for (int x = 0; x < kSize; ++x) sum += std::fabs(At(px, x, y) - At(px, x, y + 1));
    return sum / kSize;
}

TEST(Textures, EveryNamedTextureHasDetailAroundABrightMean) {
    const std::vector<std::string> contract = {"wood",  "bark",   "rings", "stone",  "metal",
                                               "grass", "sand",   "fabric", "waffle", "belt",
                                               "china", "planks", "water", "tiles",  "softDisc"};
    // Catches a texture that was added without extending the list, which the loop over the list
    // would not notice.
    ASSERT_EQ(textures::Names().size(), contract.size());
    for (const std::string& name : contract) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> px;
        ASSERT_TRUE(textures::Make(name, kSize, px));
        ASSERT_EQ(px.size(), static_cast<size_t>(kSize * kSize * 4));
        if (name == "softDisc") continue;  // its own test
        double sum = 0, sq = 0;
        // Steps over whole pixels of four bytes. Only the first channel enters the statistics.
        for (size_t i = 0; i < px.size(); i += 4) {
            const double v = px[i] / 255.0;
            sum += v;
            sq += v * v;
            EXPECT_EQ(px[i + 3], 255) << "opaque";
        }
        // The spread is the standard deviation, from the mean of the squares less the square of
        // the mean. On a nearly flat picture rounding can push that difference below zero, and the
        // max keeps the square root from giving NaN.
        const double n = kSize * kSize, mean = sum / n, spread = std::sqrt(std::max(0.0, sq / n - mean * mean));
        // The tint must stay the colour seen: not much darker than it, and never flat.
        EXPECT_GT(mean, 0.65);
        EXPECT_LT(mean, 1.0);
        EXPECT_GT(spread, name == "china" ? 0.003 : 0.02);
    }
}

TEST(Textures, RepeatingTexturesHaveNoSeam) {
    for (std::string_view name : textures::Names()) {
        if (name == "rings" || name == "softDisc") continue;  // centred, drawn once over a face
        SCOPED_TRACE(std::string(name));
        std::vector<uint8_t> px;
        ASSERT_TRUE(textures::Make(name, kSize, px));
        // Across the wrap the step is like any step inside the picture.
        float inside = 0, rowsInside = 0;
        // Averages the 127 steps between neighbours inside the picture. The step from the last
        // column back to the first is left out, as it is the one being judged.
        for (int x = 0; x < kSize - 1; ++x) inside += ColumnStep(px, x);
        for (int y = 0; y < kSize - 1; ++y) rowsInside += RowStep(px, y);
        inside /= kSize - 1;
        rowsInside /= kSize - 1;
        // The added 0.01 matters for smooth pictures, where three times a tiny mean could be less
        // than one byte step of 1 / 255, about 0.004.
        EXPECT_LT(ColumnStep(px, kSize - 1), 3 * inside + 0.01f);
        EXPECT_LT(RowStep(px, kSize - 1), 3 * rowsInside + 0.01f);
    }
}

TEST(Textures, RingsAreConcentricAroundTheMiddle) {
    std::vector<uint8_t> px;
    ASSERT_TRUE(textures::Make("rings", kSize, px));
    // Around a circle about the centre the grain barely changes; along a radius it swings.
    auto sample = [&](float r, float angle) {
        const float c = kSize * 0.5f - 0.5f;  // uv 0.5 in pixel indices
        return At(px, static_cast<int>(std::lround(c + r * std::cos(angle))),
                  static_cast<int>(std::lround(c + r * std::sin(angle))));
    };
    auto variance = [](const std::vector<float>& v) {
        double sum = 0, sq = 0;
        for (float x : v) sum += x, sq += x * x;
        const double mean = sum / v.size();
        return sq / v.size() - mean * mean;
    };
    double around = 0;
    int circles = 0;
    std::vector<float> radius;
    // With the centre at 63.5, the largest radius of 51.5 reaches pixel 115 at most, so the
    // samples never wrap to the other side.
    for (float r = 8; r < 52; r += 0.5f) {
        std::vector<float> circle;
        for (int k = 0; k < 48; ++k) circle.push_back(sample(r, k * 6.2831853f / 48));
        around += variance(circle);
        ++circles;
        // One fixed angle gives a single ray outwards across the rings. Its variance is the
        // yardstick for the average variance around the circles.
        radius.push_back(sample(r, 0.4f));
    }
    const double along = variance(radius);
    EXPECT_GT(along, 0.002);
    // Pixel rounding alone wobbles a circle by half a pixel, so a share of it remains.
    EXPECT_LT(around / circles, 0.5 * along);
}

TEST(Textures, SoftDiscFadesFromAWhiteMiddleToAClearRim) {
    std::vector<uint8_t> px;
    ASSERT_TRUE(textures::Make("softDisc", kSize, px));
    const int c = kSize / 2;
    EXPECT_GT(At(px, c, c, 3), 0.95f);
    EXPECT_GT(At(px, c, c, 0), 0.95f);
    // Higher than any alpha, so the first comparison holds by itself.
    float last = 2;
    for (int x = c; x < kSize; x += 4) {
        const float a = At(px, x, c, 3);
        EXPECT_LE(a, last + 1e-3f) << x;
        last = a;
    }
    for (int corner : {0, kSize - 1}) EXPECT_EQ(At(px, corner, corner, 3), 0.0f);
    // The walk above ends at x = 124, so the last column is checked here, and exactly.
    EXPECT_EQ(At(px, kSize - 1, c, 3), 0.0f);
}

TEST(Textures, UnknownNamesAndBadSizesMakeNothing) {
    struct Case {
        const char* name;
        int size;
    };
    // Names are matched with their case, so Wood is unknown. The three bad sizes go with a valid
    // name, so the size alone must cause the refusal.
    const Case cases[] = {{"marble", 128}, {"", 128}, {"Wood", 128}, {"wood", 0}, {"wood", 3}, {"wood", 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        // Starts with seven bytes in it, so an empty vector afterwards shows that a refused call
        // clears what the caller passed in.
        std::vector<uint8_t> px(7, 1);
        EXPECT_FALSE(textures::Make(c.name, c.size, px));
        EXPECT_TRUE(px.empty());
    }
}

}  // namespace
}  // namespace bs::test
