/*
 * Checks the menu's consent panel against a small hand-built "MainMenu" scene. The panel sets its
 * toggle from the stored flag when the menu starts; a click changes the toggle alone, and the
 * submit button stores the choice, updates Status_Scene and tells analytics. withServices and
 * withToggle are read while the scene is built, so they must be set before the load. EnterMenu
 * marks the log after the first frame, so later counts leave out what the start wrote.
 */
#include "ads/GDPR_MainMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/Deployment.h"
#include "ads/Status_Scene.h"
#include "content/Content.h"

namespace bs::test {
namespace {

constexpr const char* kAnalyticsEvent = "Аналитика: Update_StatAnalyticGDPR";

class ConsentPanel : public AdsFixture {
protected:
    ConsentPanel() { withContent = false; }

    void RegisterTestScenes() override {
        rt().RegisterScene("MainMenu", [this](Runtime& r) {
            if (withServices) BuildPersistentServices(r);
            GameObject* t = r.CreateObject("ToggleAdMob");
            auto* toggle = t->AddComponent<Toggle>();
            toggle->checkmark = r.CreateObject("ToggleAdMobCheck");
            auto* panel = r.CreateObject("GDPR_MainMenu")->AddComponent<GDPR_MainMenu>();
            // The Toggle object exists either way; without this link the panel has nothing to
            // read.
            if (withToggle) panel->toggle_AdMob = toggle;
            GameObject* submit = r.CreateObject("SubmitButton");
            submit->AddComponent<Button>()->onClick.AddListener([panel] { panel->SubmitButton(); });
        });
    }
    void EnterMenu() {
        LoadScene("MainMenu");
        StepFrames(1);
        log->Mark();
    }
    Toggle& toggle() { return *rt().Find("ToggleAdMob")->GetComponent<Toggle>(); }
    // The player flips the toggle by clicking it, then submits.
    void ChooseAndSubmit(bool consent) {
        // A click inverts the toggle, so it is sent just when the toggle differs from the wanted
        // choice.
        if (toggle().isOn != consent) toggle().OnPointerClick(PointerEvent{});
        ASSERT_TRUE(Press("SubmitButton"));
    }

    bool withServices = true;
    bool withToggle = true;
};

TEST_F(ConsentPanel, ToggleShowsTheStoredChoiceWhenTheMenuStarts) {
    struct Row {
        const char* what;
        int flag;  // -1: absent
        bool on;
    };
    const Row rows[] = {
        {"fresh installation", -1, true},
        {"allowed", 0, true},
        {"refused", 1, false},
        {"out of range counts as refused", 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.flag < 0)
            rt().settings().DeleteKey(kAdMobFlag);
        else
            rt().settings().SetInt(kAdMobFlag, row.flag);
        Relaunch();
        EnterMenu();
        EXPECT_EQ(toggle().isOn, row.on);
        // Find passes over inactive objects, so null here means the checkmark is hidden.
        EXPECT_EQ(rt().Find("ToggleAdMobCheck") != nullptr, row.on);
        // Showing the choice stores nothing.
        EXPECT_EQ(rt().settings().HasKey(kAdMobFlag), row.flag >= 0);
        if (row.flag >= 0) {
            // A stored 7 shows as refused but stays 7; it is not rewritten to 1.
            EXPECT_EQ(rt().settings().GetInt(kAdMobFlag, -1), row.flag);
        }
    }
}

TEST_F(ConsentPanel, SubmittedChoiceIsStoredAtOnceToldToAnalyticsAndSurvivesRelaunch) {
    EnterMenu();
    // The last choice is a refusal because a fresh installation shows allowed: after the relaunch,
    // a lost flag would be noticed.
    for (bool consent : {false, true, false}) {
        SCOPED_TRACE(consent);
        log->Mark();
        ChooseAndSubmit(consent);
        EXPECT_EQ(rt().settings().GetInt(kAdMobFlag, -1), consent ? 0 : 1);
        EXPECT_EQ(Status_Scene::Inst(rt()).Admob_statusGDPR, consent);
        EXPECT_EQ(log->RecentCount(kAnalyticsEvent), 1);
    }
    Relaunch();
    EnterMenu();
    EXPECT_FALSE(toggle().isOn);
    EXPECT_FALSE(Status_Scene::Inst(rt()).Admob_statusGDPR);
}

TEST_F(ConsentPanel, FlippingTheToggleWithoutSubmittingStoresNothing) {
    EnterMenu();
    toggle().OnPointerClick(PointerEvent{});
    StepFrames(1);
    EXPECT_FALSE(toggle().isOn);
    EXPECT_FALSE(rt().settings().HasKey(kAdMobFlag));
    // The toggle now reads off while the record still reads on, since submitting is what carries
    // the one over to the other.
    EXPECT_TRUE(Status_Scene::Inst(rt()).Admob_statusGDPR);
    EXPECT_EQ(log->RecentCount(kAnalyticsEvent), 0);
}

TEST_F(ConsentPanel, WithoutAnalyticsTheChoiceIsStillStored) {
    withServices = false;
    EnterMenu();
    ChooseAndSubmit(false);
    EXPECT_EQ(rt().settings().GetInt(kAdMobFlag, -1), 1);
    EXPECT_EQ(log->RecentCount(kAnalyticsEvent), 0);
    EXPECT_EQ(log->RecentCount("нет My_GoogleAnalytics"), 1);
}

TEST_F(ConsentPanel, PanelWithoutItsToggleChangesNothingAndSaysSo) {
    // A stored refusal differs from the default, so a submission that wrongly stored consent would
    // show.
    rt().settings().SetInt(kAdMobFlag, 1);
    Relaunch();
    withToggle = false;
    // EnterMenu is not used here, as its Mark would hide the message logged at the start. The
    // panel complains once then and once more on submitting, and the Mark between them keeps the
    // two counts apart.
    LoadScene("MainMenu");
    StepFrames(1);
    EXPECT_EQ(log->RecentCount("нет toggle_AdMob"), 1);
    log->Mark();
    ASSERT_TRUE(Press("SubmitButton"));
    EXPECT_EQ(log->RecentCount("нет toggle_AdMob"), 1);
    EXPECT_EQ(log->RecentCount(kAnalyticsEvent), 0);
    EXPECT_EQ(rt().settings().GetInt(kAdMobFlag, -1), 1);
    EXPECT_FALSE(Status_Scene::Inst(rt()).Admob_statusGDPR);
}

TEST_F(ConsentPanel, PrivacyPolicyOpensInTheBrowser) {
    EnterMenu();
    ASSERT_TRUE(GDPR_MainMenu::Instance);
    EXPECT_TRUE(GDPR_MainMenu::Instance->CallOperation("OpenPrivacePolicy", ""));
    // The whole list is compared, so a second page opened would fail too.
    EXPECT_EQ(h.device->openedPages, (std::vector<std::string>{deployment::kPrivacyPolicyUrl}));
    EXPECT_FALSE(rt().quitRequested());
}

}  // namespace
}  // namespace bs::test
