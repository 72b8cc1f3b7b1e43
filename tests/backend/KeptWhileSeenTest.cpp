#include "backend/gl/KeptWhileSeen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bs {
namespace {

// A score label whose text changes once a game minute, beside a title that never changes,
// drawn at different rates: the kept drawings are the ones in use and those changed within
// the last `keep` seconds, never the whole history of the score.
TEST(KeptWhileSeen, KeepsWhatIsDrawnAndWhatWasDrawnWithinTheLastSecondsAtAnyFrameRate) {
    struct Case {
        const char* name;
        double framesPerSecond;
        size_t mostKept;  // title, the score, and the scores of the last 1.5 s
    } cases[] = {
        {"a window at 60 frames a second", 60, 3},
        {"a slow window at 5 frames a second", 5, 3},
        {"offscreen: one picture a game minute", 1.0 / 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int made = 0, freed = 0;
        KeptWhileSeen<std::string, int> kept(1.5, [&](int&) { ++freed; });
        size_t most = 0;
        const double minutes = 60;
        const auto frames = static_cast<int>(minutes * 60 * c.framesPerSecond);
        for (int f = 0; f < frames; ++f) {
            const double seconds = f / c.framesPerSecond;
            for (const std::string& text : {std::string("标题"), std::to_string(static_cast<int>(seconds / 60))}) {
                if (!kept.Find(text)) kept.Add(text, ++made);
            }
            kept.EndFrame(seconds);
            most = std::max(most, kept.size());
        }
        EXPECT_LE(most, c.mostKept);
        ASSERT_NE(kept.Find("标题"), nullptr);
        EXPECT_EQ(*kept.Find("标题"), 1) << "the title was drawn again";
        EXPECT_EQ(made, 61) << "the title and one score a minute, each drawn once";
        EXPECT_EQ(freed + static_cast<int>(kept.size()), made);
        kept.Clear();
        EXPECT_EQ(freed, made);
    }
}

// A text gone for less than the keep is there again when it comes back; a clock set back
// (a new game in the same window) does not keep old texts for as long as it went back.
TEST(KeptWhileSeen, ABriefAbsenceKeepsTheDrawingAndAClockSetBackDropsIt) {
    int freed = 0;
    KeptWhileSeen<std::string, int> kept(1.5, [&](int&) { ++freed; });
    kept.Add("暂停", 1);
    kept.EndFrame(10.0);
    kept.EndFrame(11.0);  // not drawn for a second
    ASSERT_NE(kept.Find("暂停"), nullptr);
    kept.EndFrame(11.5);
    kept.EndFrame(0.0);  // the clock starts again
    EXPECT_EQ(kept.Find("暂停"), nullptr);
    EXPECT_EQ(freed, 1);
}

}  // namespace
}  // namespace bs
