// Stars in the real "MainMenu": every purchase and credit goes through the ledger, and
// what is bought or credited reaches the off-device copies at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/MenuTemplates.h"
#include "menu/BuyIslandsController.h"
#include "menu/CurrentStorePanel.h"
#include "menu/MainMenuController.h"
#include "run/GameModesController.h"
#include "run/InitController.h"
#include "run/LogCapture.h"
#include "services/StarBank.h"
#include "services/StarRecord.h"
#include "services/StoredKeys.h"
#include "services/Vela_SavedGame.h"

namespace bs {
namespace {

class MenuStars : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/menu.log");
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }

    void Enter() {
        BuildPersistentServices(rt());
        InitController::isStart = true;
        LoadScene("MainMenu");
        StepFrames(10);  // the launch's cloud read answers
        menu = MainMenuController::Instance.get();
        ASSERT_TRUE(menu);
        log->Mark();
    }
    // A balance set by hand: the ledger opens on it.
    void SetBalance(int stars) {
        prefs().SetInt(keys::kStar, stars);
        StarBank::Reopen(rt());
    }
    Settings& prefs() { return rt().settings(); }
    bool Shown(const std::string& name) { return rt().Find(name) != nullptr; }
    std::string TextOf(const std::string& name) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == name && o->GetComponent<Text>()) return o->GetComponent<Text>()->text;
        return "<missing " + name + ">";
    }
    void Select(int mode) {
        GameModesController::Instanse->ChangeMode(mode);
        menu->UpdateScoreValues();
        menu->UpdateToolInMenu();
        menu->ChangeMenuUI();
    }
    void OpenIslands() {
        ASSERT_TRUE(Press("StartButton"));
        Advance(0.8f);
        ASSERT_TRUE(Shown("IslandsPanel"));
    }
    CurrentStorePanel* OpenStore() {
        EXPECT_TRUE(Press("ToolStoreButton"));
        Advance(0.8f);
        return rt().FindObjectOfType<CurrentStorePanel>();
    }
    void CloseStarStore() {
        Advance(0.8f);
        ASSERT_TRUE(Press("CloseStarStoreButton"));
        Advance(0.8f);
    }
    std::string KeychainValue(const std::string& key) { return h.keychain->Get(key).value; }

    MainMenuController* menu = nullptr;
    std::unique_ptr<test::LogCapture> log;
};

// Each purchase: one star short changes nothing, exactly the price leaves 0, and the
// ledger holds either way.
TEST_F(MenuStars, PurchasesAtThePriceLeaveZeroAndOneShortChangeNothing) {
    struct Case {
        const char* what;
        int mode;
        int tool;  // -1: the island of `mode`
        std::string button, flag;
    } cases[] = {
        {"island 4", 4, -1, "BuyIslandButton", "Level4"},
        {"tool 2 of the axe", 0, 2, "BuyToolButton_2", "protective_skill_Level_1_2"},
        {"tool 5 of the gun", 6, 5, "BuyToolButton_5", "protective_skill_Level_7_5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        std::filesystem::remove(dataDir + "/keychain");
        if (c.tool >= 0 && c.mode >= 3) prefs().SetInt(keys::IslandBought(c.mode), 1);
        Enter();
        const int price = c.tool < 0 ? menu_content::IslandPrice(c.mode) : menu_content::ToolPrice(c.mode, c.tool);
        ASSERT_GT(price, 0);
        OpenIslands();
        Select(c.mode);
        if (c.tool >= 0) {
            ASSERT_TRUE(OpenStore());
        }

        SetBalance(price - 1);
        ASSERT_TRUE(Press(c.button));
        EXPECT_EQ(prefs().GetInt(keys::kStar), price - 1);
        EXPECT_EQ(prefs().GetInt(c.flag), 0);
        EXPECT_TRUE(Shown("StarStore"));
        EXPECT_TRUE(StarBank::Balanced(rt()));
        EXPECT_EQ(StarBank::Get().spent, 0);
        CloseStarStore();

        SetBalance(price);
        ASSERT_TRUE(Press(c.button));
        EXPECT_EQ(prefs().GetInt(keys::kStar), 0);
        EXPECT_EQ(prefs().GetInt(c.flag), 1);
        EXPECT_EQ(TextOf("AllStarsText"), "x 0");
        EXPECT_TRUE(StarBank::Balanced(rt()));
        EXPECT_EQ(StarBank::Get().spent, price);
        // The keychain copy has the purchase now, not at the next launch.
        EXPECT_EQ(KeychainValue(c.flag), "1");
    }
}

// A purchase is charged on the stored balance it is checked against, never on a balance
// the page read earlier: one bought elsewhere since then cannot make stars.
TEST_F(MenuStars, APurchaseIsChargedOnTheBalanceItIsCheckedAgainst) {
    prefs().SetInt(keys::kStar, 500);
    Enter();
    OpenIslands();
    auto* seller = BuyIslandsController::Instance.get();
    ASSERT_TRUE(seller);
    CurrentStorePanel* page = OpenStore();  // the page reads 500 too
    ASSERT_TRUE(page);

    ASSERT_TRUE(Press("BuyToolButton_6"));  // 300 of the 500
    ASSERT_EQ(prefs().GetInt(keys::kStar), 200);

    // Island 4 costs 250, tool 7 400: neither fits the 200 left.
    ASSERT_GT(menu_content::IslandPrice(4), 200);
    ASSERT_GT(menu_content::ToolPrice(0, 7), 200);
    seller->BuySkill(4);
    page->BuySkill(7);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 200);
    EXPECT_EQ(prefs().GetInt("Level4"), 0);
    EXPECT_EQ(prefs().GetInt("protective_skill_Level_1_7"), 0);
    EXPECT_TRUE(Shown("StarStore")) << "refused as too few stars";
    EXPECT_TRUE(StarBank::Balanced(rt()));
    EXPECT_EQ(StarBank::Get().spent, 300);
}

TEST_F(MenuStars, PurchasesComeBackAfterAReinstallWithoutALaunchBetween) {
    prefs().SetInt(keys::kStar, 1000);
    Enter();
    OpenIslands();
    Select(4);
    ASSERT_TRUE(Press("BuyIslandButton"));
    Select(0);
    ASSERT_TRUE(OpenStore());
    ASSERT_TRUE(Press("BuyToolButton_2"));
    ASSERT_EQ(prefs().GetInt("Level4"), 1);

    // A reinstall: the stored settings go, the keychain stays.
    rt().Shutdown();
    h = {};
    std::filesystem::remove(dataDir + "/settings.db");
    Boot();
    Enter();
    EXPECT_EQ(prefs().GetInt("Level4"), 1);
    EXPECT_EQ(prefs().GetInt("protective_skill_NewLevels_4"), 1);
    EXPECT_EQ(prefs().GetInt("protective_skill_Level_1_2"), 1);
}

// Credits and restores in the menu: each is ledgered by its flow, shown at once and
// copied off the device at once.
TEST_F(MenuStars, CreditsAndRestoresAreLedgeredShownAndMirroredAtOnce) {
    prefs().SetInt(keys::kStar, 7);
    Enter();
    BuyIslandsController::Instance->AddStarsButton(20);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 27);
    EXPECT_EQ(TextOf("AllStarsText"), "x 27");
    EXPECT_EQ(StarBank::Get().credited, 20);

    Advance(3.0f);  // the first video is asked for 2.5 s after the start
    ASSERT_TRUE(Press("GetStarsButton"));
    Advance(0.8f);
    ASSERT_TRUE(Press("WatchVideoButton"));
    StepFrames(5);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 77);
    EXPECT_EQ(StarBank::Get().credited, 70);
    EXPECT_EQ(KeychainValue("countCoins"), "50");

    // A larger cloud total: the difference comes back once, and the keychain follows.
    ASSERT_TRUE(Vela_SavedGame::Instance);
    auto record = EncodeStarRecord(130.0f);
    for (int i = 0; i < 2; ++i) Vela_SavedGame::Instance->Get_DATA(record);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 157);
    EXPECT_EQ(TextOf("AllStarsText"), "x 157");
    EXPECT_EQ(StarBank::Get().restored, 80);
    EXPECT_EQ(log->RecentCount("--- data gets 1----"), 1);
    EXPECT_EQ(KeychainValue("countCoins"), "130");
    EXPECT_TRUE(StarBank::Balanced(rt()));
}

// A video answer that comes twice or late pays the menu's 50 stars once.
TEST_F(MenuStars, ADoubledOrLateVideoRewardPaysOnce) {
    struct Row {
        const char* what;
        bool twice;
        float late;
    } rows[] = {{"twice", true, 0}, {"late", false, 3}, {"late and twice", true, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        std::filesystem::remove_all(h.savedGames->folder());
        std::filesystem::remove(dataDir + "/keychain");
        prefs().SetInt(keys::kStar, 0);
        prefs().SetFloat(keys::kLocalSavedCoins, 0.0f);
        Enter();
        Advance(3.0f);
        h.ads->video.answerTwice = row.twice;
        h.ads->video.lateSeconds = row.late;
        ASSERT_TRUE(Press("GetStarsButton"));
        Advance(0.8f);
        ASSERT_TRUE(Press("WatchVideoButton"));
        Advance(row.late + 1);
        EXPECT_EQ(prefs().GetInt(keys::kStar), 50);
        Advance(row.late + 25);
        EXPECT_EQ(prefs().GetInt(keys::kStar), 50);
        EXPECT_EQ(StarBank::Get().credited, 50);
        EXPECT_TRUE(StarBank::Balanced(rt()));
    }
}

}  // namespace
}  // namespace bs
