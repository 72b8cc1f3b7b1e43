/*
 * Checks how Status_Scene keeps the ads and analytics consents and how the consent scene hands
 * over to InitScene. Each consent is stored inverted under its own settings key: 0 or no key means
 * allowed, and other values mean refused. Status_Scene::Inst makes the record on first use and it
 * is restored from the settings, so tests write through one record, relaunch and read through the
 * next.
 */
#include "ads/Status_Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "AdsFixture.h"
#include "ads/AdsContent.h"
#include "ads/GDPR.h"
#include "content/Content.h"
#include "platform/runtime.h"

namespace bs::test {
namespace {

// An absent key counts as allowed, so changing this spelling would turn refusals already stored
// into consent.
constexpr const char* kAnalyticsFlag = "visiblToggleGoogleAnl";

class Consent : public AdsFixture {
protected:
    void RegisterTestScenes() override {
        // Content registers both; the stand-ins only cover a tree without them.
        if (!rt().HasScene(kConsentSceneName)) rt().RegisterScene(kConsentSceneName, BuildConsentScene);
        if (!rt().HasScene("InitScene")) rt().RegisterScene("InitScene", [](Runtime& r) { r.CreateObject("Launch"); });
    }
    // The record does not exist until this is called, which the dump test relies on.
    Status_Scene& status() { return Status_Scene::Inst(rt()); }
};

TEST_F(Consent, FreshInstallAllowsBothAndStoresNoFlag) {
    EXPECT_TRUE(status().GetAcces_GDPR());
    EXPECT_TRUE(status().GetAcces_GoogleAnlGDPR());
    StepFrames(1);
    EXPECT_FALSE(rt().settings().HasKey(kAdMobFlag));
    EXPECT_FALSE(rt().settings().HasKey(kAnalyticsFlag));
}

TEST_F(Consent, ChoiceIsStoredInvertedAndSurvivesRelaunch) {
    struct Row {
        const char* flag;
        std::function<void(Status_Scene&, bool)> set;
        std::function<bool(Status_Scene&)> get;
    };
    const Row rows[] = {
        {kAdMobFlag, [](Status_Scene& s, bool c) { s.SetAcces_GDPR(c); }, [](Status_Scene& s) { return s.GetAcces_GDPR(); }},
        {kAnalyticsFlag, [](Status_Scene& s, bool c) { s.SetAcces_GoogleAnlGDPR(c); },
         [](Status_Scene& s) { return s.GetAcces_GoogleAnlGDPR(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flag);
        for (bool consent : {false, true, false}) {
            SCOPED_TRACE(consent);
            row.set(status(), consent);
            EXPECT_EQ(row.get(status()), consent);
            // The default of -1 tells a missing key from a stored 0. Refusing writes 1 and
            // allowing writes 0.
            EXPECT_EQ(rt().settings().GetInt(row.flag, -1), consent ? 0 : 1);
            StepFrames(1);
            Relaunch();
            EXPECT_EQ(row.get(status()), consent);
        }
    }
}

TEST_F(Consent, StoredFlagDecidesTheStatusAndIsLeftAsFound) {
    struct Row {
        const char* what;
        std::function<void(Settings&, const char*)> store;
        bool allowed;
        bool logs;
    };
    // The numbers 0 and 1 and a missing key are accepted silently. Other values refuse and log the
    // key, so a damaged setting does not turn into consent; the string "0" refuses too, because
    // its type is wrong though its text reads as allowed.
    const Row rows[] = {
        {"absent", [](Settings& s, const char* k) { s.DeleteKey(k); }, true, false},
        {"0", [](Settings& s, const char* k) { s.SetInt(k, 0); }, true, false},
        {"1", [](Settings& s, const char* k) { s.SetInt(k, 1); }, false, false},
        {"2", [](Settings& s, const char* k) { s.SetInt(k, 2); }, false, true},
        {"-1", [](Settings& s, const char* k) { s.SetInt(k, -1); }, false, true},
        {"a string", [](Settings& s, const char* k) { s.SetString(k, "0"); }, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Relaunch();
        row.store(rt().settings(), kAdMobFlag);
        row.store(rt().settings(), kAnalyticsFlag);
        auto before = rt().settings().Snapshot();
        log->Mark();

        // Restoring in the running game and at the next launch agree.
        status().Inspection_dataToglesGDPR();
        EXPECT_EQ(status().Admob_statusGDPR, row.allowed);
        EXPECT_EQ(status().GoogleAnl_statusGDPR, row.allowed);
        StepFrames(1);
        Relaunch();
        EXPECT_EQ(status().Admob_statusGDPR, row.allowed);
        EXPECT_EQ(status().GoogleAnl_statusGDPR, row.allowed);

        EXPECT_EQ(log->RecentCount(kAdMobFlag) > 0, row.logs);
        // Odd values such as 2 must still be there after both restores: reading a flag does not
        // correct it.
        EXPECT_EQ(rt().settings().Snapshot(), before);
    }
}

TEST_F(Consent, DumpShowsTheRecordOnceItExists) {
    struct Collect : FieldVisitor {
        std::map<std::string, FieldValue> fields;
        void Visit(const char* name, const FieldValue& value) override { fields[name] = value; }
    };
    const KeeperEntry* entry = nullptr;
    for (const KeeperEntry& e : KeeperRegistry::All())
        if (std::string(e.className) == "Status_Scene") entry = &e;
    ASSERT_NE(entry, nullptr);
    // Looking the record up must not create it, so this check has to come before the first
    // status() call.
    EXPECT_EQ(entry->get(rt()), nullptr);

    status().SetAcces_GDPR(false);
    Reflected* record = entry->get(rt());
    ASSERT_NE(record, nullptr);
    Collect c;
    record->Fields(c);
    EXPECT_EQ(c.fields["Admob_statusGDPR"], FieldValue(false));
    EXPECT_EQ(c.fields["scene_forLoad"], FieldValue(std::string("MainMenu")));
}

TEST_F(Consent, ConsentScenePassesStraightToInitScene) {
    LoadScene(kConsentSceneName);
    EXPECT_EQ(rt().activeSceneName(), kConsentSceneName);
    // The scene is still active right after the load; its first frame makes the move without a
    // press.
    StepFrames(1);
    EXPECT_EQ(rt().activeSceneName(), "InitScene");
    EXPECT_TRUE(h.device->openedPages.empty());
}

TEST_F(Consent, EveryConsentButtonLeadsToInitScene) {
    for (const char* button : {"YesButton", "NoButton", "SubmitButton"}) {
        SCOPED_TRACE(button);
        Relaunch();
        LoadScene(kConsentSceneName);
        // With the controller switched off its start step waits, so only the button moves on.
        GDPR* gdpr = rt().FindObjectOfType<GDPR>();
        ASSERT_NE(gdpr, nullptr);
        gdpr->SetEnabled(false);
        // One frame is enough for the scene to move on by itself, as the test above shows, so
        // still being here after two proves the controller is waiting.
        StepFrames(2);
        ASSERT_EQ(rt().activeSceneName(), kConsentSceneName);

        ASSERT_TRUE(Press(button));
        EXPECT_EQ(rt().activeSceneName(), "InitScene");
    }
}

}  // namespace
}  // namespace bs::test
