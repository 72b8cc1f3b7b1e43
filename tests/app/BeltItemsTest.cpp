/*
 * Checks two helpers for measuring a belt: one picks the frames where most items ride, the other
 * counts the items in a live scene. The first is tested on plain vectors, without a runtime. The
 * second needs a booted scene, since it walks real objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Fixture.h"
#include "app/BeltItems.h"

namespace bs::test {
namespace {

TEST(BusiestStretch, PicksTheFullestWindowThatHoldsNoSpoiledFrame) {
    struct Case {
        const char* name;
        std::vector<int> items;
        std::vector<bool> spoiled;
        int window;
        int start;
    };
    // Window sums decide the start. In the first row they are 3, 7, 10, 6 and 1, so start 2 wins.
    // In the third, spoiled frame 3 rules out starts 2 and 3, leaving 3, 11 and 2, so start 1
    // wins.
    const Case cases[] = {
        {"the fullest window", {1, 2, 5, 5, 1, 0}, {0, 0, 0, 0, 0, 0}, 2, 2},
        {"the first of equal windows", {3, 3, 3, 3}, {0, 0, 0, 0}, 2, 0},
        {"a spoiled frame rules out every window over it", {1, 2, 9, 9, 1, 1}, {0, 0, 0, 1, 0, 0}, 2, 1},
        {"the whole run as one window", {1, 2, 3}, {0, 0, 0}, 3, 0},
        {"every window spoiled", {4, 4, 4}, {0, 1, 0}, 2, -1},
        {"a window longer than the run", {1, 2}, {0, 0}, 3, -1},
        {"no window", {1, 2}, {0, 0}, 0, -1},
        {"spoiled marks not matching the items", {1, 2, 3}, {0, 0}, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BusiestStretch(c.items, c.spoiled, c.window), c.start);
    }
}

// The count the frame measure prints: what rides the belt, whatever the mode.
class BeltItemsCount : public RuntimeFixture {};

TEST_F(BeltItemsCount, CountsTheItemsOnTheBeltAndNothingElse) {
    Boot(1);
    LoadScene("Level_1");
    const int before = ItemsOnBelt(rt());
    rt().Instantiate("Items/Stump", {0, 1.5f, -4}, Quaternion::Euler(90, 0, 0));
    rt().Instantiate("Items/Stump", {0, 1.5f, -6}, Quaternion::Euler(90, 0, 0));
    rt().CreateObject("Not an item");
    EXPECT_EQ(ItemsOnBelt(rt()), before + 2);
}

}  // namespace
}  // namespace bs::test
