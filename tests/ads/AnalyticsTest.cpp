/*
 * Checks that the My_GoogleAnalytics hooks, called directly or through game and menu events, end
 * up as lines in events.log in the data folder, and that a refusal keeps them out. RawLines reads
 * the file as it stands and Events parses it back with ParseEventLine, so comparing sent and
 * parsed arguments tests writing and reading together. The clock is fixed before the services are
 * built, which makes the recorded times predictable. A last test gives broken lines to the parser
 * alone, without a runtime.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsFixture.h"
#include "ads/GDPR_MainMenu.h"
#include "ads/My_GoogleAnalytics.h"
#include "ads/Status_Scene.h"
#include "menu/UIController.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/QRT_ScenesLoader.h"
#include "run/ScoreController.h"
#include "services/EventLog.h"

namespace bs {
namespace {

class Analytics : public test::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        rt().clock().SetFixed(*ParseIsoMoment("2026-12-18T10:00:00Z"));
        // The launch scene builds these; they outlive every scene loaded below.
        BuildPersistentServices(rt());
    }
    std::string EventsPath() const { return dataDir + "/events.log"; }
    // A missing file reads as no lines, so an empty result also covers the time before the first
    // event. The split is at '\n' alone and binary mode leaves other bytes as written, so an
    // unescaped newline would show up as an extra line.
    std::vector<std::string> RawLines() const {
        std::vector<std::string> out;
        std::ifstream in(EventsPath(), std::ios::binary);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // A line that does not parse fails the test and is left out of the result, so the count then
    // falls behind RawLines.
    std::vector<EventRecord> Events() const {
        std::vector<EventRecord> out;
        for (const std::string& line : RawLines()) {
            auto record = ParseEventLine(line);
            EXPECT_TRUE(record) << line;
            if (record) out.push_back(*record);
        }
        return out;
    }
    // Relaunch does not rebuild the services, so the first hook called after it builds them here.
    My_GoogleAnalytics& Hooks() {
        if (!My_GoogleAnalytics::Instance) BuildPersistentServices(rt());
        return *My_GoogleAnalytics::Instance;
    }
    // The refusal test expects exactly five log lines from this, one for each hook, so a hook
    // added here changes that number.
    void CallAllHooks() {
        Hooks().Send_Score(42, "Level_2");
        Hooks().Status_AdMobGDPR();
        Hooks().Update_StatAnalyticGDPR();
        Hooks().Return_CoinsOnCloud();
        Hooks().Button_Stop_Session();
    }
};

TEST_F(Analytics, GameOverRecordsTheFinalScoreAndSceneWithTheLocalTime) {
    LoadScene("Level_1");
    StepFrames(1);
    ASSERT_TRUE(ScoreController::Instance);
    ASSERT_TRUE(GameManager::Instance);
    ScoreController::Instance->AddPoint(7);
    EXPECT_TRUE(RawLines().empty()) << "nothing before the game over";
    GameManager::Instance->ActivateHeart();
    // The event comes some time after the heart is activated, so the clock has to move on.
    // Starting from 10:00:00, the expected 10:00:01Z is the elapsed time in whole seconds.
    Advance(1.2f);

    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Send_Score");
    EXPECT_EQ(events[0].args, (EventArgs{{"score", "7"}, {"scene", "Level_1"}}));
    EXPECT_EQ(events[0].time, "2026-12-18T10:00:01Z") << "the local clock, advanced with the run";
}

TEST_F(Analytics, MenuHooksRecordAtTheirCallersMoments) {
    LoadScene("MainMenu");
    StepFrames(1);
    // The settings panel starts hidden, so its consent panel is found among all objects.
    Ref<GDPR_MainMenu> panel;
    for (GameObject* o : rt().AllObjects())
        if (o->name == "ConsentPanel") panel = o->GetComponent<GDPR_MainMenu>();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QRT_ScenesLoader::Instance);
    struct Case {
        const char* what;
        std::function<void()> act;
        EventRecord expected;
    };
    // The order matters: the first case expects the ads consent still allowed, and the second
    // refuses it. That refusal concerns ads and has its own flag, so the later cases are still
    // recorded. The time in expected stays empty because just the name and arguments are compared.
    const Case cases[] = {
        {"scene loader hands over to the menu",
         [] { QRT_ScenesLoader::Instance->Load_Scene("MainMenu", true); },
         {"", "Status_AdMobGDPR", {{"ads_consent", "allowed"}}}},
        {"consent panel submitted with the toggle off",
         [panel] {
             panel->toggle_AdMob->isOn = false;
             panel->SubmitButton();
         },
         {"", "Update_StatAnalyticGDPR", {{"ads_consent", "refused"}}}},
        {"stars paid back from the cloud", [this] { Hooks().Return_CoinsOnCloud(); },
         {"", "Return_CoinsOnCloud", {}}},
        {"exit button", [this] { rt().Find("UIController")->GetComponent<UIController>()->ExitButton(); },
         {"", "Button_Stop_Session", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Events().size();
        c.act();
        auto events = Events();
        ASSERT_EQ(events.size(), before + 1);
        EXPECT_EQ(events.back().name, c.expected.name);
        EXPECT_EQ(events.back().args, c.expected.args);
    }
}

TEST_F(Analytics, NothingIsRecordedWhileAnalyticsIsRefusedEvenAfterARelaunch) {
    Status_Scene::Inst(rt()).SetAcces_GoogleAnlGDPR(false);
    log->Mark();
    CallAllHooks();
    EXPECT_TRUE(RawLines().empty());
    EXPECT_EQ(log->RecentCount("не записано, аналитика запрещена"), 5);
    EXPECT_EQ(log->RecentCount("Level_2"), 0) << "a refused event's arguments stay out of the debug log";

    // The refusal is stored: a new launch still records nothing.
    rt().settings().Commit();
    Relaunch();
    CallAllHooks();
    EXPECT_TRUE(RawLines().empty());

    // Allowing again takes effect without a relaunch. The single event found afterwards shows that
    // the refused calls were dropped, not kept for later.
    Status_Scene::Inst(rt()).SetAcces_GoogleAnlGDPR(true);
    Hooks().Send_Score(3, "Level_4");
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Send_Score");
    EXPECT_EQ(events[0].args, (EventArgs{{"score", "3"}, {"scene", "Level_4"}}));
}

TEST_F(Analytics, HostileArgumentsStayOnTheirOwnLine) {
    // The NUL entry gives its length, 9, for four letters, the NUL and four letters; built from
    // the pointer alone, the string would end at the NUL.
    const std::string hostile[] = {
        "Level_1\n2026-12-18T10:00:00Z Button_Stop_Session",  // a forged second event
        "a b=c score=999",                                    // a forged argument
        "%41%\r\t\x7f",                                       // the escape sign and controls
        std::string("zero\0byte", 9),                         // a NUL inside
        "\xff\xfe broken utf-8 \xc3",                          // bytes that are not UTF-8
        "уровень 关卡",                                        // real UTF-8
        "",                                                   // nothing at all
    };
    for (const std::string& name : hostile) Hooks().Send_Score(-5, name);

    auto lines = RawLines();
    ASSERT_EQ(lines.size(), std::size(hostile));
    auto events = Events();
    ASSERT_EQ(events.size(), std::size(hostile));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(events[i].name, "Send_Score");
        EXPECT_EQ(events[i].args, (EventArgs{{"score", "-5"}, {"scene", hostile[i]}}));
    }
}

TEST_F(Analytics, AnUnwritableLogIsReportedOnceAndTheGameGoesOn) {
    std::filesystem::create_directory(EventsPath());  // a folder where the file should be
    log->Mark();
    // Five writes fail here but one message is expected: the report is held back until a write
    // succeeds. The successful write below ends that silence, so the second folder gives a new
    // message.
    CallAllHooks();
    EXPECT_EQ(log->RecentCount("EventLog: не удалось записать"), 1);

    std::filesystem::remove(EventsPath());
    Hooks().Button_Stop_Session();
    ASSERT_EQ(Events().size(), 1u) << "recording resumes once the file can be written";

    std::filesystem::remove(EventsPath());
    std::filesystem::create_directory(EventsPath());
    log->Mark();
    Hooks().Button_Stop_Session();
    EXPECT_EQ(log->RecentCount("EventLog: не удалось записать"), 1) << "a new failure is reported again";
}

TEST(EventLine, BrokenLinesAreRejected) {
    // The raw NUL line needs its length of 39 spelled out: 20 for the time, 1 space, 10 for the
    // name, 1 space, 6 for "scene=" and 1 for the NUL.
    const std::string broken[] = {
        "",                                             // empty
        "2026-12-18T10:00:00Z",                         // no event name
        "not-a-time Send_Score",                        // no time
        "2026-12-18T10:00:00Z Send_Score score",        // argument without a value
        "2026-12-18T10:00:00Z Send_Score =7",           // argument without a key
        "2026-12-18T10:00:00Z Send_Score scene=%4",     // escape cut short
        "2026-12-18T10:00:00Z Send_Score scene=%zz",    // escape that is not hex
        "2026-12-18T10:00:00Z Send_Score scene=a=b",    // unescaped '='
        "2026-12-18T10:00:00Z Send_Score  score=1",     // empty field
        std::string("2026-12-18T10:00:00Z Send_Score scene=\0", 39),  // raw NUL
        "2026-12-18T10:00:00Z Send_Score scene=\xff",  // raw high byte
    };
    for (const std::string& line : broken) EXPECT_FALSE(ParseEventLine(line)) << line;
}

}  // namespace
}  // namespace bs
