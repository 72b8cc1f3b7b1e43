// The recording audio and host backends keep what they are asked to keep, and no more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/AudioHeadless.h"
#include "backend/headless/HostHeadless.h"

namespace bs {
namespace {

// One row of expectations: the level handed to SetKeep, and which of the two ways of reading a
// recorder back still gives anything at that level.
struct Keeping {
    RecorderKeep keep;
    bool takes;    // the takes return what happened since the one before
    bool logs;     // the whole log stays readable
};
constexpr Keeping kKeepings[] = {
    {RecorderKeep::Everything, true, true},   // tests
    {RecorderKeep::SinceTake, true, false},   // the driver, with dumps to come
    {RecorderKeep::Nothing, false, false},    // the driver past its last dump, the explorer
};

TEST(HeadlessRecorders, AudioHoldsOnlyTheHeardClipsSinceTheLastTakeUnlessTheLogIsKept) {
    const ClipRef chop = MakeClip("chop");
    for (const Keeping& k : kKeepings) {
        SCOPED_TRACE(static_cast<int>(k.keep));
        AudioHeadless audio;
        audio.SetKeep(k.keep);
        const int loud = audio.CreateSource();
        const int quiet = audio.CreateSource();
        audio.SetMute(quiet, true);
        // Each round records four events but only one heard clip: the muted play is logged without
        // being heard.
        for (int i = 0; i < 1000; ++i) {
            audio.PlayOneShot(loud, *chop, 1);
            audio.PlayOneShot(quiet, *chop, 1);  // muted: never heard
            audio.Pause(loud);
            audio.UnPause(loud);
        }
        EXPECT_EQ(audio.TakeHeard().size(), k.takes ? 1000u : 0u);
        // 1000 rounds of four events and the one SetMute make 4001; creating sources adds none.
        // The take just before must not have shortened the log.
        EXPECT_EQ(audio.events().size(), k.logs ? 4001u : 0u);  // the mute included
        audio.Play(loud, *chop, true, 1);
        audio.Stop(loud);
        // Only the clip played since the last take comes back, and stopping it does not withdraw
        // it.
        EXPECT_EQ(audio.TakeHeard(), k.takes ? std::vector<std::string>{"chop"} : std::vector<std::string>{});
        EXPECT_TRUE(audio.TakeHeard().empty());
    }
}

TEST(HeadlessRecorders, HostHoldsOnlyTheCallsSinceTheLastTakeUnlessTheLogIsKept) {
    for (const Keeping& k : kKeepings) {
        SCOPED_TRACE(static_cast<int>(k.keep));
        HostHeadless host;
        host.SetKeep(k.keep);
        for (int i = 0; i < 1000; ++i) host.Call("ShowPause", {std::to_string(i)});
        auto taken = host.TakeCalls();
        // Must be fatal, since back() on an empty list below would be undefined.
        ASSERT_EQ(taken.size(), k.takes ? 1000u : 0u);
        if (k.takes) {
            EXPECT_EQ(taken.back().args, std::vector<std::string>{"999"});
        }
        host.Call("HideBanner", {});
        // The 1000 calls already taken still count here, with HideBanner as the 1001st, while the
        // next take returns HideBanner alone.
        EXPECT_EQ(host.calls().size(), k.logs ? 1001u : 0u);
        EXPECT_EQ(host.TakeCalls().size(), k.takes ? 1u : 0u);
        EXPECT_TRUE(host.TakeCalls().empty());
    }
}

TEST(HeadlessRecorders, KeepingLessDropsWhatIsHeldAtOnce) {
    const ClipRef chop = MakeClip("chop");
    AudioHeadless audio;
    HostHeadless host;
    const int source = audio.CreateSource();
    audio.PlayOneShot(source, *chop, 1);
    host.Call("ShowPause", {});
    audio.SetKeep(RecorderKeep::SinceTake);
    host.SetKeep(RecorderKeep::SinceTake);
    // Nothing is recorded or taken between lowering the level and these checks, so SetKeep itself
    // has to empty the logs.
    EXPECT_TRUE(audio.events().empty());
    EXPECT_TRUE(host.calls().empty());
    audio.SetKeep(RecorderKeep::Nothing);
    host.SetKeep(RecorderKeep::Nothing);
    // The clip and the call were never taken, so an empty answer here comes from lowering the
    // level and not from an earlier take.
    EXPECT_TRUE(audio.TakeHeard().empty());
    EXPECT_TRUE(host.TakeCalls().empty());
}

}  // namespace
}  // namespace bs
