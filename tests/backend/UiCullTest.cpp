#include "backend/gl/UiCull.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/fonts/FontMetricsTtf.h"

namespace bs::uicull {
namespace {

constexpr Vector2 kScreen{1080, 1920};

TEST(UiCull, OffScreenOnlyWhenNothingFallsOnTheScreen) {
    struct Case {
        const char* what;
        Box box;
        bool off;
    } cases[] = {
        {"inside", {100, 100, 200, 200}, false},
        {"over the left edge", {-50, 100, 10, 200}, false},
        {"over the top edge", {100, 1900, 200, 2100}, false},
        {"bigger than the screen", {-10, -10, 2000, 3000}, false},
        {"a pager's next page", {1180, 990, 1880, 1690}, true},
        {"a page to the left", {-800, 990, -100, 1690}, true},
        {"a closed panel above", {0, 2850, 1080, 4770}, true},
        {"below", {0, -500, 1080, -1}, true},
        {"touching the right edge from outside", {1080, 100, 1200, 200}, true},
        {"empty", {500, 500, 500, 600}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OffScreen(c.box, kScreen), c.off);
    }
}

// The renderer lays a text's texture (its size as the font measures it) in the rect by
// the alignment and centres it on the rect's height: the reach must hold it, or a text
// that shows would be left out.
TEST(UiCull, TextReachHoldsTheLaidOutTextAtAnySize) {
    const TextMeasure measure = MakeFontMetrics();
    const char* texts[] = {"开始游戏", "999999", "WWWWMMMM", "x 0", "—…", "敬请期待\n新的岛屿马上就来", "a\n\nb",
                           "Level_7 %@#", "获取星星"};
    const Box rects[] = {{100, 300, 400, 360}, {500, 500, 520, 510}};
    for (const char* text : texts)
        for (int px : {4, 28, 84, 400})
            for (const Box& rect : rects)
                for (int align : {-1, 0, 1}) {
                    SCOPED_TRACE(std::string(text) + " at " + std::to_string(px) + " px, align " + std::to_string(align));
                    const auto real = measure(text, px);
                    ASSERT_TRUE(real);
                    const float x0 = align < 0 ? rect.x0 : align > 0 ? rect.x1 - real->width
                                                                     : (rect.x0 + rect.x1 - real->width) * 0.5f;
                    const float y0 = (rect.y0 + rect.y1 - real->height) * 0.5f;
                    const Box laid{x0 - 0.5f, y0 - 0.5f, x0 + real->width + 0.5f, y0 + real->height + 0.5f};
                    const Box reach = TextReach(text, static_cast<float>(px), align, rect);
                    EXPECT_TRUE(laid.Inside(reach)) << "laid " << laid.x0 << " " << laid.y0 << " " << laid.x1 << " "
                                                    << laid.y1 << ", reach " << reach.x0 << " " << reach.y0 << " "
                                                    << reach.x1 << " " << reach.y1;
                }
}

TEST(UiCull, PanelsDrawnLaterHideWhatLiesUnderThem) {
    // The islands screen: the top bar, the cards' backdrop and the keys' backdrop leave a
    // window in the middle where the scene shows.
    Cover cover(kScreen);
    cover.Add({0, 1750, 1080, 1920});
    cover.Add({0, 945, 1080, 1750});
    cover.Add({0, 0, 1080, 465});
    const Box window = cover.open();
    EXPECT_EQ(window.x0, 0);
    EXPECT_EQ(window.x1, 1080);
    EXPECT_EQ(window.y0, 465);
    EXPECT_EQ(window.y1, 945);

    struct Case {
        const char* what;
        Box piece;
        bool hidden;
    } cases[] = {
        {"the title under the backdrop", {10, 1215, 1070, 1745}, true},
        {"the start key under the keys' backdrop", {230, 225, 850, 395}, true},
        {"a hint inside the window", {330, 600, 750, 660}, false},
        {"a key over the window's edge", {230, 400, 850, 500}, false},
        {"a panel over two backdrops and the window", {0, 0, 1080, 1920}, false},
        {"off the screen", {1200, 600, 1300, 700}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cover.Hides(c.piece), c.hidden);
    }

    // A store opened over all of it: nothing before it shows, the scene included.
    cover.Add({0, 0, 1080, 1920});
    EXPECT_TRUE(cover.open().empty());
    EXPECT_TRUE(cover.Hides({330, 600, 750, 660}));
}

TEST(UiCull, RectsThatLeaveGapsKeepThemOpen) {
    // Two halves with a one-pixel seam between them: only the seam is open.
    Cover halves(kScreen);
    halves.Add({0, 0, 1080, 900});
    halves.Add({0, 901, 1080, 1920});
    EXPECT_EQ(halves.open().y0, 900);
    EXPECT_EQ(halves.open().y1, 901);
    EXPECT_FALSE(halves.Hides({500, 899, 510, 902}));  // across the seam
    EXPECT_TRUE(halves.Hides({500, 100, 510, 200}));   // under one half

    // A rect short of the screen's width by ten pixels opens nothing up.
    Cover shortOne(kScreen);
    shortOne.Add({0, 0, 1070, 900});
    EXPECT_EQ(shortOne.open().y0, 0);
    EXPECT_EQ(shortOne.open().x1, 1080);
    EXPECT_FALSE(shortOne.Hides({1060, 100, 1075, 200}));
}

}  // namespace
}  // namespace bs::uicull
