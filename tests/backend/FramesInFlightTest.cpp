#include "backend/gl/FramesInFlight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bs {
namespace {

// A frame may be handed on only once all but the last `most - 1` before it are finished,
// oldest first; every fence is freed once, whether waited for or left at the end.
TEST(FramesInFlight, QueuesAtMostTheLimitWaitingOldestFirstAndFreesEveryFence) {
    struct Case {
        const char* name;
        int most, frames;
        int wantQueued;  // at the end
    } cases[] = {
        {"one in flight: each frame waits for the one before", 1, 50, 1},
        {"two: a frame may overlap the one before", 2, 50, 2},
        {"three", 3, 50, 3},
        {"fewer frames than the limit wait for none", 3, 2, 2},
        {"a limit below one is one", 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FramesInFlight::Fence> waited, dropped;
        FramesInFlight q(
            c.most, [&](FramesInFlight::Fence f) { waited.push_back(f); },
            [&](FramesInFlight::Fence f) { dropped.push_back(f); });
        int most = 0;
        for (int i = 1; i <= c.frames; ++i) {
            q.BeforeFrame();
            // This frame and the ones still drawing.
            most = std::max(most, q.queued() + 1);
            q.AfterFrame(static_cast<FramesInFlight::Fence>(i));
        }
        EXPECT_EQ(most, std::min(std::max(c.most, 1), c.frames));
        EXPECT_EQ(q.queued(), c.wantQueued);
        ASSERT_EQ(static_cast<int>(waited.size()), c.frames - c.wantQueued);
        for (size_t i = 0; i < waited.size(); ++i) EXPECT_EQ(waited[i], i + 1) << "waited out of order";
        EXPECT_EQ(dropped, waited);
        q.Clear();
        EXPECT_EQ(q.queued(), 0);
        ASSERT_EQ(static_cast<int>(dropped.size()), c.frames);
        std::sort(dropped.begin(), dropped.end());
        for (size_t i = 0; i < dropped.size(); ++i) EXPECT_EQ(dropped[i], i + 1) << "a fence freed twice or never";
    }
}

// A driver that gives no fence leaves nothing to wait for.
TEST(FramesInFlight, AFrameWithoutAFenceIsNotWaitedFor) {
    int waits = 0, drops = 0;
    FramesInFlight q(1, [&](FramesInFlight::Fence) { ++waits; }, [&](FramesInFlight::Fence) { ++drops; });
    for (int i = 0; i < 5; ++i) {
        q.BeforeFrame();
        q.AfterFrame(0);
    }
    EXPECT_EQ(q.queued(), 0);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(drops, 0);
}

}  // namespace
}  // namespace bs
