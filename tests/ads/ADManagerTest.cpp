/*
 * Drives the ad bridge through ADManager::ShowAD and checks the outcome in the calls recorded by
 * h.host, in the debug log and in the static ADManager::instance. Naming a point calls the host
 * method of that name and stores the action given with it; HostAnswers then plays the host's
 * reply, which runs the action of the point named last. The bridge is created on demand or adopted
 * from the scene, and it outlives scene loads.
 */
#include "ads/ADManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/ADMaker.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs::test {
namespace {

using ADName = ADManager::ADName;

class Bridge : public AdsFixture {
protected:
    // "Plain" has no bridge, so ShowAD has to create one there, while "WithBridge" places one
    // under the same object name. The "Maker" builder captures this and reads makerShowTime when
    // it runs, not when it is registered.
    void RegisterTestScenes() override {
        rt().RegisterScene("Plain", [](Runtime& r) { r.CreateObject("Floor"); });
        rt().RegisterScene("WithBridge", [](Runtime& r) { r.CreateObject("ADManager")->AddComponent<ADManager>(); });
        rt().RegisterScene("Maker", [this](Runtime& r) {
            GameObject* canvas = r.CreateObject("Canvas");
            canvas->AddComponent<RectTransform>()->Stretch();
            canvas->AddComponent<Canvas>();
            GameObject* o = r.CreateObject("AdButton", canvas);
            o->AddComponent<RectTransform>();
            o->AddComponent<Image>();
            o->AddComponent<Button>();
            auto* maker = o->AddComponent<ADMaker>();
            maker->AD = ADName::ShowSetting;
            maker->ShowTime = makerShowTime;
        });
    }

    // The result says whether the callback found a receiver, not whether an action ran: it is
    // false with no bridge and true for a point without an action.
    bool HostAnswers() { return rt().HostCallback("ADManager", "Video_CallBack", ""); }

    int HostCallsTo(const std::string& method) {
        int n = 0;
        for (auto& c : h.host->calls())
            if (c.method == method) ++n;
        return n;
    }

    ADMaker::ADShowPoint makerShowTime = ADMaker::ADShowPoint::Enable;
};

TEST_F(Bridge, NamingNoneCreatesNoBridgeAndCallsNothing) {
    LoadScene("Plain");
    bool ran = false;
    ADManager::ShowAD(rt(), ADName::None, [&] { ran = true; });
    StepFrames(1);

    EXPECT_EQ(rt().Find("ADManager"), nullptr);
    EXPECT_FALSE(ADManager::instance);
    EXPECT_TRUE(h.host->calls().empty());
    EXPECT_FALSE(HostAnswers());
    EXPECT_FALSE(ran);
}

TEST_F(Bridge, EveryPointCallsTheHostMethodNamedAfterIt) {
    struct Row {
        ADName point;
        const char* method;
    };
    const Row rows[] = {
        {ADName::ShowStart, "ShowStart"},         {ADName::ShowHome, "ShowHome"},
        {ADName::ShowBack, "ShowBack"},           {ADName::Show30sYS, "Show30sYS"},
        {ADName::ShowStarPage, "ShowStarPage"},   {ADName::ShowEquipPage, "ShowEquipPage"},
        {ADName::ShowWinAndLose, "ShowWinAndLose"}, {ADName::ShowPause, "ShowPause"},
        {ADName::ShowSetting, "ShowSetting"},     {ADName::ShowVideo_GetStar, "ShowVideo_GetStar"},
    };
    LoadScene("Plain");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        log->Mark();
        ADManager::ShowAD(rt(), row.point);
        // TakeCalls empties the record, so each row finds exactly one call, its own.
        auto calls = h.host->TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, row.method);
        EXPECT_TRUE(calls[0].args.empty());
        EXPECT_EQ(log->RecentCount(std::string("ShowAD:") + row.method), 1);
        EXPECT_EQ(ADManager::instance->CurrentAD(), row.point);
    }
    // One bridge for all of them, created on the first naming.
    EXPECT_EQ(CountObjects("ADManager"), 1);
}

TEST_F(Bridge, CallbackRunsTheActionOfThePointNamedLast) {
    LoadScene("Plain");
    int paid = 0;
    ADManager::ShowAD(rt(), ADName::ShowVideo_GetStar, [&] { ++paid; });
    ASSERT_NE(rt().Find("ADManager"), nullptr);

    // The action stays stored: each callback pays again.
    EXPECT_TRUE(HostAnswers());
    EXPECT_TRUE(HostAnswers());
    EXPECT_EQ(paid, 2);

    // A late callback after another point was named runs that point's (absent) action.
    ADManager::ShowAD(rt(), ADName::ShowPause);
    EXPECT_TRUE(HostAnswers());
    EXPECT_EQ(paid, 2);

    // Naming the video point again without an action clears the old one.
    ADManager::ShowAD(rt(), ADName::ShowVideo_GetStar);
    EXPECT_TRUE(HostAnswers());
    EXPECT_EQ(paid, 2);
    // The callback logs a line even with no action to run: two answers with the action stored, one
    // after ShowPause and one after the clearing make 4.
    EXPECT_EQ(log->RecentCount("视频回调"), 4);
}

TEST_F(Bridge, ActionMayReplaceItselfWhileItRuns) {
    LoadScene("Plain");
    std::vector<std::string> ran;
    // The label lives on the heap: it must still be there after the action is replaced.
    std::string label(64, 'a');
    // label is captured by value, so it belongs to the closure that SetCallBack replaces. If the
    // bridge ran the stored function in place, the replacement would destroy label before
    // push_back reads it.
    ADManager::ShowAD(rt(), ADName::ShowVideo_GetStar, [&ran, label] {
        ADManager::instance->SetCallBack(ADName::ShowVideo_GetStar, [&ran] { ran.push_back("second"); });
        ran.push_back(label);
    });
    HostAnswers();
    HostAnswers();
    EXPECT_EQ(ran, (std::vector<std::string>{label, "second"}));
}

TEST_F(Bridge, HostReachesOnlyOperationsOfferedToIt) {
    LoadScene("Plain");
    ADManager::ShowAD(rt(), ADName::ShowHome);
    bool privateRan = false;
    ADManager::instance->DefineOperation("ResetTimer", [&](std::string_view) { privateRan = true; });

    EXPECT_TRUE(rt().HostCallback("ADManager", "Video_CallBack", ""));
    // HostCallback gives false for an operation that exists but was not offered to the host, just
    // as it does for an unknown object.
    EXPECT_FALSE(rt().HostCallback("ADManager", "ResetTimer", ""));
    EXPECT_FALSE(privateRan);
    EXPECT_FALSE(rt().HostCallback("NoSuchObject", "Video_CallBack", ""));
    // The game itself still reaches its own operation.
    EXPECT_TRUE(ADManager::instance->CallOperation("ResetTimer", ""));
    EXPECT_TRUE(privateRan);
}

TEST_F(Bridge, BridgeMadeOnDemandOutlivesSceneChangesAndPlacedCopies) {
    LoadScene("Plain");
    int paid = 0;
    ADManager::ShowAD(rt(), ADName::ShowVideo_GetStar, [&] { ++paid; });
    ADManager* first = ADManager::instance.get();
    ASSERT_NE(first, nullptr);

    // "WithBridge" brings a second ADManager, which has to give way to the first; otherwise the
    // count would be 2 and the host's answer could reach a bridge without the pending action.
    for (const char* scene : {"Plain", "WithBridge", "Plain"}) {
        SCOPED_TRACE(scene);
        LoadScene(scene);
        StepFrames(1);
        EXPECT_EQ(ADManager::instance.get(), first);
        EXPECT_EQ(CountObjects("ADManager"), 1);
    }
    // The answer reaches the bridge that holds the pending video.
    EXPECT_TRUE(HostAnswers());
    EXPECT_EQ(paid, 1);
}

TEST_F(Bridge, PlacedBridgeIsAdoptedRatherThanDuplicated) {
    LoadScene("WithBridge");
    ADManager* placed = rt().FindObjectOfType<ADManager>();
    ASSERT_NE(placed, nullptr);

    ADManager::ShowAD(rt(), ADName::ShowHome);
    EXPECT_EQ(ADManager::instance.get(), placed);
    EXPECT_EQ(CountObjects("ADManager"), 1);

    LoadScene("Plain");
    EXPECT_EQ(ADManager::instance.get(), placed);
    EXPECT_EQ(placed->CurrentAD(), ADName::ShowHome);
}

TEST_F(Bridge, MakerNamesItsPointAtItsShowTime) {
    struct Row {
        ADMaker::ADShowPoint showTime;
        int afterStart, afterReenable, afterClick;  // host calls so far
    };
    // The columns are running totals of ShowSetting calls. For Enable the load gives 1, switching
    // the button off and on gives 2, and the press adds nothing, so it stays 2.
    const Row rows[] = {
        {ADMaker::ADShowPoint::SceneStart, 1, 1, 1},  // once, when the scene starts
        {ADMaker::ADShowPoint::Enable, 1, 2, 2},      // on every enable
        {ADMaker::ADShowPoint::Click, 0, 0, 1},       // on each click of its button
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.showTime));
        // Relaunch must come first to drop the calls of the previous row, and makerShowTime must
        // be set before the load that copies it into the maker.
        Relaunch();
        makerShowTime = row.showTime;
        LoadScene("Maker");
        StepFrames(1);
        EXPECT_EQ(HostCallsTo("ShowSetting"), row.afterStart);

        GameObject* button = rt().Find("AdButton");
        ASSERT_NE(button, nullptr);
        button->SetActive(false);
        button->SetActive(true);
        StepFrames(1);
        EXPECT_EQ(HostCallsTo("ShowSetting"), row.afterReenable);

        ASSERT_TRUE(Press("AdButton"));
        EXPECT_EQ(HostCallsTo("ShowSetting"), row.afterClick);
    }
}

}  // namespace
}  // namespace bs::test
