/*
 * Checks the advert controller's interstitial paths, its start delay, and how the advert services
 * survive scene changes. The hand-off tests place an interstitial straight into the controller,
 * set the scene waiting to be loaded, and then look at the active scene, the SDK's show count and
 * the logged state line. Status_Scene carries the pending scene's name to the hand-off, so it must
 * be set before the call. The remaining tests cover the singletons, which keep their first
 * instance through later loads, and the analytics hooks, which write to the log and leave the host
 * alone.
 */
#include "ads/Start_Admob.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/ADManager.h"
#include "ads/AdsContent.h"
#include "ads/My_GoogleAnalytics.h"
#include "ads/Status_Scene.h"
#include "platform/runtime.h"
#include "run/QRT_ScenesLoader.h"

namespace bs::test {
namespace {

class Admob : public AdsFixture {
protected:
    void RegisterTestScenes() override {
        // AdsHome has a scene loader and AdsBare does not, so the same hand-off can be tried with
        // and without one. AdsTarget has no services of its own, which shows what is carried over
        // from the scene before.
        rt().RegisterScene("AdsHome", [](Runtime& r) {
            BuildAdsServices(r);
            r.CreateObject("QRT_ScenesLoader")->AddComponent<QRT_ScenesLoader>();
        });
        rt().RegisterScene("AdsBare", BuildAdsServices);
        rt().RegisterScene("AdsTarget", [](Runtime& r) { r.CreateObject("Target"); });
    }

    Start_Admob& admob() { return *Start_Admob::Instance; }

    // An interstitial as the SDK would hand one over; `loads` decides whether it fills.
    void GiveInterstitial(bool loads) {
        // Set before LoadAd, as the load is what the flag decides. Assigning the controller's
        // field directly also spares the test the wait for the SDK to start.
        h.ads->interstitialsLoad = loads;
        admob().interstitial = rt().ads().CreateInterstitial(admob().id_inter_android);
        admob().interstitial->LoadAd({});
    }
};

TEST_F(Admob, HandOffAlwaysLoadsThePendingSceneAndShowsNothing) {
    enum class Interstitial { None, Loaded, Empty };
    struct Row {
        const char* what;
        const char* scene;
        bool viaDefault;  // Show_Inter_default, else ShowInter_time
        Interstitial interstitial;
        bool disabled;
        std::optional<std::string> line;  // the state line, if any
    };
    // In the state line the first flag says whether the controller is still active and the second
    // whether the interstitial is loaded. ShowInter_time numbers them 1 and 2, Show_Inter_default
    // 3 and 4. Without an interstitial no state line is expected.
    const Row rows[] = {
        {"time, no interstitial", "AdsHome", false, Interstitial::None, false, std::nullopt},
        {"default, no interstitial", "AdsHome", true, Interstitial::None, false, std::nullopt},
        {"time, no loader", "AdsBare", false, Interstitial::None, false, std::nullopt},
        {"time, loaded", "AdsHome", false, Interstitial::Loaded, false,
         " ************* Дал запрос на интер 1-true   2-true"},
        {"default, not loaded", "AdsHome", true, Interstitial::Empty, false, "Дал запрос на интер 3-true   4-false"},
        {"time, switched off", "AdsHome", false, Interstitial::Loaded, true,
         " ************* Дал запрос на интер 1-false   2-true"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Relaunch();
        LoadScene(row.scene);
        StepFrames(1);
        ASSERT_TRUE(Start_Admob::Instance);
        if (row.interstitial != Interstitial::None) GiveInterstitial(row.interstitial == Interstitial::Loaded);
        if (row.disabled) admob().DisableAdmob();
        // Written after the first scene has loaded and before the hand-off, which reads it to
        // learn where to go.
        Status_Scene::Inst(rt()).scene_forLoad = "AdsTarget";
        log->Mark();

        if (row.viaDefault)
            admob().Show_Inter_default();
        else
            admob().ShowInter_time();
        StepFrames(1);

        EXPECT_EQ(rt().activeSceneName(), "AdsTarget");
        EXPECT_EQ(h.ads->interstitialShows, 0);
        // Counts by a fragment shared by both forms of the line, so a state line of the wrong form
        // would be noticed here too.
        EXPECT_EQ(log->RecentCount("Дал запрос"), row.line ? 1 : 0);
        if (row.line) {
            EXPECT_EQ(log->RecentCount(*row.line), 1);
        }
        // A missing loader only adds a log line; the target scene has to become active all the
        // same.
        bool hasLoader = std::string(row.scene) == "AdsHome";
        EXPECT_EQ(log->RecentCount("нет загрузчика сцен"), hasLoader ? 0 : 1);
        EXPECT_TRUE(Start_Admob::Instance);  // it moved along with the scene change
    }
}

TEST_F(Admob, TestShowShowsOnlyALoadedInterstitialWhileActive) {
    struct Row {
        const char* what;
        bool give, loads, disable, shown;
        const char* line;
    };
    // Unlike the hand-off, this path logs its line even with no interstitial, and reports it as
    // not loaded. Just one row, active and loaded, ends in a show.
    const Row rows[] = {
        {"loaded", true, true, false, true, "Дал запрос на интер 3777-true   4-true"},
        {"not loaded", true, false, false, false, "Дал запрос на интер 3777-true   4-false"},
        {"switched off", true, true, true, false, "Дал запрос на интер 3777-false   4-true"},
        {"no interstitial", false, false, false, false, "Дал запрос на интер 3777-true   4-false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Relaunch();
        LoadScene("AdsHome");
        // Lets the clock pass 1 s, so a stamped m_Time is clearly different from the 0 expected
        // when nothing is shown.
        Advance(1.5f);
        if (row.give) GiveInterstitial(row.loads);
        if (row.disable) admob().DisableAdmob();
        log->Mark();

        admob().TEST_Show_Inter_default();

        EXPECT_EQ(h.ads->interstitialShows, row.shown ? 1 : 0);
        EXPECT_EQ(log->RecentCount(row.line), 1);
        // m_Time is static, yet the rows after the shown one expect 0, so a relaunch must bring it
        // back to zero.
        EXPECT_FLOAT_EQ(Start_Admob::m_Time, row.shown ? rt().time.time : 0.0f);
        // The first-enter flag is cleared by an actual show and left set by an attempt that shows
        // nothing.
        EXPECT_EQ(Status_Scene::Inst(rt()).ADS_first_enter, !row.shown);
        if (row.shown) {
            EXPECT_GT(Start_Admob::m_Time, 1.0f);
        }
    }
}

TEST_F(Admob, SdkStartsTwoAndAHalfSecondsAfterTheController) {
    LoadScene("AdsHome");
    // The two waits bracket the delay: at 2.4 s the SDK is untouched, at 2.6 s it is initialized.
    Advance(2.4f);
    EXPECT_FALSE(h.ads->initialized);
    Advance(0.2f);
    EXPECT_TRUE(h.ads->initialized);
}

TEST_F(Admob, InterstitialRequestRestoresNormalSpeed) {
    LoadScene("AdsHome");
    StepFrames(1);
    // A slowed clock, so the return to 1 can only come from the request.
    rt().time.timeScale = 0.25f;
    log->Mark();
    admob().Request_Laod_new_Inter();
    EXPECT_EQ(rt().time.timeScale, 1.0f);
    EXPECT_EQ(log->RecentCount("ЗАПРОС НА РЕКВЕСТ ИНТЕРА !! 3-"), 1);
    EXPECT_FALSE(admob().RewardVideoIsLoaded());
}

TEST_F(Admob, FirstServicesStayAndLaterCopiesRemoveThemselves) {
    struct Row {
        const char* object;
        std::function<Component*()> instance;
    };
    const Row rows[] = {
        {"Start_Admob", [] { return Start_Admob::Instance.get(); }},
        {"ADManager", [] { return ADManager::instance.get(); }},
        {"My_GoogleAnalytics", [] { return My_GoogleAnalytics::Instance.get(); }},
    };
    LoadScene("AdsBare");
    StepFrames(1);
    // The addresses from the first load are kept, because a replacement of the same type could not
    // be told apart by name.
    std::vector<Component*> first;
    for (const Row& row : rows) first.push_back(row.instance());

    // Loading AdsBare again builds a second set of services that must remove itself, leaving one
    // object per name. AdsTarget builds none, so there the first set has to survive on persistence
    // alone.
    for (const char* scene : {"AdsBare", "AdsTarget"}) {
        LoadScene(scene);
        StepFrames(1);
        for (size_t i = 0; i < std::size(rows); ++i) {
            SCOPED_TRACE(std::string(scene) + " " + rows[i].object);
            ASSERT_NE(first[i], nullptr);
            EXPECT_EQ(rows[i].instance(), first[i]);
            EXPECT_EQ(CountObjects(rows[i].object), 1);
            EXPECT_TRUE(first[i]->gameObject().IsPersistent());
        }
    }
}

TEST_F(Admob, AnalyticsHooksEachWriteOneLineNamingTheEvent) {
    struct Row {
        std::function<void(My_GoogleAnalytics&)> call;
        const char* line;
    };
    const Row rows[] = {
        {[](My_GoogleAnalytics& a) { a.Send_Score(120, "Level_3"); }, "Send_Score 120 Level_3"},
        {[](My_GoogleAnalytics& a) { a.Status_AdMobGDPR(); }, "Status_AdMobGDPR"},
        {[](My_GoogleAnalytics& a) { a.Update_StatAnalyticGDPR(); }, "Update_StatAnalyticGDPR"},
        {[](My_GoogleAnalytics& a) { a.Return_CoinsOnCloud(); }, "Return_CoinsOnCloud"},
        {[](My_GoogleAnalytics& a) { a.Button_Stop_Session(); }, "Button_Stop_Session"},
    };
    LoadScene("AdsBare");
    StepFrames(1);
    ASSERT_TRUE(My_GoogleAnalytics::Instance);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        log->Mark();
        row.call(*My_GoogleAnalytics::Instance);
        // The total is checked along with the match, so a hook that wrote an additional line would
        // fail.
        EXPECT_EQ(log->Recent().size(), 1u);
        EXPECT_EQ(log->RecentCount(row.line), 1);
    }
    // Covers the scene load and all five hooks together: none of them may reach the host.
    EXPECT_TRUE(h.host->calls().empty());
}

}  // namespace
}  // namespace bs::test
