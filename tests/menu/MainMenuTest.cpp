// The real "MainMenu" scene played through its buttons and swipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ads/GDPR_MainMenu.h"
#include "content/MenuTemplates.h"
#include "menu/CurrentStorePanel.h"
#include "menu/MainMenuController.h"
#include "menu/MainMenuPanelController.h"
#include "menu/ScrollStore.h"
#include "menu/PageGlider.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "run/GameModesController.h"
#include "run/InitController.h"
#include "run/LogCapture.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

// Where a player swipes, in fractions of the screen from the top left: the islands
// panel's model window, and a store page's header.
constexpr Vector2 kIslandsSwipePoint{0.5f, 0.63f};
constexpr Vector2 kStoreSwipePoint{0.3f, 0.2f};

class Menu : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/menu.log");
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }

    // The menu as a launch first shows it, or as a return from a mode shows it.
    void Enter(bool afterLaunch = true) {
        BuildPersistentServices(rt());
        InitController::isStart = afterLaunch;
        LoadScene("MainMenu");
        StepFrames(2);
        menu = MainMenuController::Instance.get();
        ASSERT_TRUE(menu);
        h.host->TakeCalls();
        Heard();
        log->Mark();
    }
    // A relaunch into the menu over the same data folder.
    void Relaunch() {
        Boot();
        Enter();
    }

    Settings& prefs() { return rt().settings(); }
    bool Shown(const std::string& name) { return rt().Find(name) != nullptr; }
    // Hidden objects too: the score texts live on panels that may be closed.
    GameObject* Any(const std::string& name) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) return o;
        return nullptr;
    }
    std::string TextOf(const std::string& name) {
        GameObject* o = Any(name);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<missing " + name + ">";
    }
    std::vector<std::string> HostMethods() {
        std::vector<std::string> out;
        for (auto& c : h.host->TakeCalls()) out.push_back(c.method);
        return out;
    }
    bool HeardClip(const std::string& clip) {
        for (auto& s : Heard())
            if (s.find(clip) != std::string::npos) return true;
        return false;
    }
    // Selects a mode as the islands pager does after a page change.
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
        h.host->TakeCalls();
    }
    // Opens the selected mode's store and waits for its page to settle.
    CurrentStorePanel* OpenStore() {
        EXPECT_TRUE(Press("ToolStoreButton"));
        Advance(0.8f);
        auto* page = rt().FindObjectOfType<CurrentStorePanel>();
        EXPECT_TRUE(page);
        return page;
    }
    MeshPtr MeshOf(const std::string& name) {
        GameObject* o = Any(name);
        MeshFilter* f = o ? o->GetComponent<MeshFilter>() : nullptr;
        return f ? f->mesh : nullptr;
    }

    MainMenuController* menu = nullptr;
    std::unique_ptr<test::LogCapture> log;
};

TEST_F(Menu, FreshInstallShowsNothingEarnedToolZeroAndTheStartPanel) {
    Enter();
    EXPECT_TRUE(Shown("StartPanel"));
    EXPECT_FALSE(Shown("IslandsPanel"));
    EXPECT_EQ(TextOf("AllStarsText"), "x 0");
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        Select(m);
        EXPECT_EQ(TextOf("BestScoreText_" + std::to_string(m)), "0");
        EXPECT_EQ(TextOf("LastScoreText_" + std::to_string(m)), "0");
    }
    Select(0);
    const ModelAsset* axe0 = rt().LoadModel("MiniTools/0/AxeMesh_0");
    ASSERT_TRUE(axe0);
    EXPECT_EQ(MeshOf("AxeTool"), axe0->mesh);
}

TEST_F(Menu, DisplayShowsTheSelectedModesStoredValues) {
    prefs().SetInt("Star", 35);
    prefs().SetInt("b_qarLevel_3", -57);
    prefs().SetInt("b_qar_kLevel_3", 120);
    prefs().SetInt("LastScoreLevel_3", 41);
    prefs().SetInt("ToolLevel_2", 3);
    prefs().SetInt("ToolLevel_6", 4);
    prefs().SetInt("ToolLevel_7", 99);  // no such gun
    Enter();
    EXPECT_EQ(TextOf("AllStarsText"), "x 35");
    OpenIslands();

    Select(2);
    EXPECT_EQ(TextOf("BestScoreText_2"), "63");
    EXPECT_EQ(TextOf("LastScoreText_2"), "41");

    Select(1);
    EXPECT_EQ(MeshOf("HammersTool"), rt().LoadModel("MiniTools/1/hammer_3")->mesh);

    Select(5);
    const ModelAsset* shoe = rt().LoadModel("MiniTools/5/Mesh_4");
    ASSERT_TRUE(shoe);
    Transform& first = Any("SneakersTool_0")->transform();
    Transform& second = Any("SneakersTool_1")->transform();
    EXPECT_EQ(MeshOf("SneakersTool_1"), shoe->mesh);
    EXPECT_NEAR(first.localPosition.x, shoe->position.x, 1e-4f);
    EXPECT_NEAR(second.localPosition.x - first.localPosition.x, 40, 1e-4f);
    EXPECT_NEAR(second.localPosition.y - first.localPosition.y, -30, 1e-4f);
    EXPECT_NEAR(second.localPosition.z - first.localPosition.z, 0, 1e-4f);

    log->Mark();
    Select(6);
    EXPECT_EQ(MeshOf("GunTool"), rt().LoadModel("MiniTools/6/Gun_0")->mesh);
    EXPECT_EQ(log->RecentCount("Gun_99"), 1) << "a number with no model is logged";
    EXPECT_EQ(prefs().GetInt("ToolLevel_7"), 99) << "the stored choice is left alone";

    // The coming-soon page changes the page content only.
    Select(7);
    EXPECT_TRUE(Shown("ComingSoonText"));
    EXPECT_FALSE(Shown("PlayButton"));
    EXPECT_EQ(MeshOf("GunTool"), rt().LoadModel("MiniTools/6/Gun_0")->mesh);
    EXPECT_EQ(TextOf("BestScoreText_2"), "63");
}

TEST_F(Menu, ReturningFromAModeOpensTheIslandsWithTheStoredSwitches) {
    prefs().SetInt("Sounds", 1);
    prefs().SetInt("StartingPage", 7);
    Enter(false);
    Advance(0.8f);
    EXPECT_TRUE(Shown("IslandsPanel"));
    EXPECT_FALSE(InitController::isStart);
    auto* pager = rt().FindObjectOfType<PageGlider>();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->currentPage(), 6) << "a stored coming-soon page opens the last island";
    SoundController* sound = SoundController::Instance.get();
    EXPECT_TRUE(sound->audioSource->mute());
    EXPECT_FALSE(sound->musickSource->mute());
    EXPECT_EQ(menu->soundImage->sprite, sound->soundsSprites[1]);
    EXPECT_EQ(menu->musicImage->sprite, sound->musicSprites[0]);
}

TEST_F(Menu, PanelLockRefusesASecondSlideWithinItsTimeAndAnyWithTwoFingers) {
    Enter();
    ASSERT_TRUE(Press("StartButton"));
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowStart"});
    EXPECT_TRUE(Shown("IslandsPanel"));
    // Still sliding: the back button is refused, a second start press only names its advert.
    ASSERT_TRUE(Press("BackButton"));
    ASSERT_TRUE(Press("StartButton"));
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowStart"});
    Advance(1.0f);
    EXPECT_TRUE(Shown("IslandsPanel"));

    // Two fingers on the glass refuse even an idle panel.
    InputSample twoFingers;
    twoFingers.touchCount = 2;
    rt().SetInput(twoFingers);
    StepFrames(1);
    auto* panels = rt().Find("MainMenuPanelController")->GetComponent<MainMenuPanelController>();
    panels->CloseTheNecessaryStoreButton();
    rt().FindObjectOfType<StorePanelController>()->OpenTheNecessaryStore();
    rt().SetInput(InputSample{});
    StepFrames(1);
    EXPECT_TRUE(HostMethods().empty());
    Advance(1.0f);
    EXPECT_TRUE(Shown("IslandsPanel"));
    EXPECT_FALSE(rt().FindObjectOfType<CurrentStorePanel>());

    // Once the lock is free the back button closes the panel after its slide.
    ASSERT_TRUE(Press("BackButton"));
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowBack"});
    EXPECT_TRUE(Shown("IslandsPanel"));
    Advance(0.75f);
    EXPECT_FALSE(Shown("IslandsPanel"));
}

TEST_F(Menu, IslandSellsAtExactlyItsPriceAndBelowItOpensTheStarStore) {
    const int price = menu_content::IslandPrice(4);
    prefs().SetInt("Star", price - 1);
    Enter();
    OpenIslands();
    Select(4);
    EXPECT_TRUE(Shown("BuyIslandButton"));
    EXPECT_FALSE(Shown("PlayButton"));
    EXPECT_TRUE(Shown("MenuTools")) << "the showcase stays on a locked page";

    ASSERT_TRUE(Press("BuyIslandButton"));
    EXPECT_EQ(prefs().GetInt("Star"), price - 1);
    EXPECT_EQ(prefs().GetInt("Level4"), 0);
    EXPECT_TRUE(Shown("StarStore"));
    EXPECT_TRUE(HeardClip("errorSound"));
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowStarPage"});
    Advance(0.8f);
    ASSERT_TRUE(Press("CloseStarStoreButton"));
    Advance(0.8f);
    EXPECT_FALSE(Shown("StarStore"));

    prefs().SetInt("Star", price);
    ASSERT_TRUE(Press("BuyIslandButton"));
    EXPECT_EQ(prefs().GetInt("Star"), 0);
    EXPECT_EQ(prefs().GetInt("Level4"), 1);
    EXPECT_EQ(prefs().GetInt("protective_skill_NewLevels_4"), 1);
    EXPECT_TRUE(Shown("IslandOwned_4"));
    EXPECT_TRUE(Shown("IslandUnlock_4"));
    EXPECT_FALSE(Shown("BuyIslandButton"));
    EXPECT_TRUE(Shown("ToolStoreButton"));
    EXPECT_FALSE(Shown("PlayButton")) << "hidden while the island unlocks";
    EXPECT_EQ(TextOf("AllStarsText"), "x 0");
    EXPECT_TRUE(HeardClip("unlockIslandSound"));
    Advance(1.0f);
    EXPECT_FALSE(Shown("PlayButton")) << "the unlock is still playing";
    Advance(0.6f);
    EXPECT_TRUE(Shown("PlayButton")) << "back once the unlock has played";
    ASSERT_TRUE(Press("PlayButton"));
    StepFrames(3);
    EXPECT_EQ(rt().activeSceneName(), "Level_5");

    // Another island stays locked; the bought one stays bought after a relaunch.
    Relaunch();
    OpenIslands();
    Select(5);
    EXPECT_TRUE(Shown("BuyIslandButton"));
    Select(4);
    EXPECT_TRUE(Shown("PlayButton"));
    EXPECT_FALSE(Shown("BuyIslandButton"));
}

// The play button's return follows the page shown when the unlock ends.
TEST_F(Menu, UnlockEndingOnAnotherPageLeavesThatPageAsItIs) {
    prefs().SetInt("Star", 10000);
    Enter();
    OpenIslands();
    Select(3);
    ASSERT_TRUE(Press("BuyIslandButton"));
    ASSERT_EQ(prefs().GetInt("Level3"), 1);
    Select(7);
    Advance(2.0f);
    EXPECT_FALSE(Shown("PlayButton")) << "the coming-soon page has no play";
    Select(3);
    EXPECT_TRUE(Shown("PlayButton"));
}

TEST_F(Menu, ToolSellsAtItsPriceAndEquippingStoresItAndClosesTheStore) {
    const int price = menu_content::ToolPrice(0, 2);
    prefs().SetInt("Star", price - 1);
    Enter();
    OpenIslands();
    CurrentStorePanel* page = OpenStore();
    ASSERT_TRUE(page);
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowEquipPage"});
    EXPECT_TRUE(Shown("SelectToolButton_0"));
    EXPECT_FALSE(Shown("BuyToolButton_0"));
    EXPECT_TRUE(Shown("BuyToolButton_2"));
    EXPECT_EQ(prefs().GetInt("protective_skill_Level_1_0"), 1);

    ASSERT_TRUE(Press("BuyToolButton_2"));
    EXPECT_EQ(prefs().GetInt("protective_skill_Level_1_2"), 0);
    EXPECT_TRUE(Shown("StarStore"));
    Advance(0.8f);
    ASSERT_TRUE(Press("CloseStarStoreButton"));
    Advance(0.8f);

    prefs().SetInt("Star", price);
    ASSERT_TRUE(Press("BuyToolButton_2"));
    EXPECT_EQ(prefs().GetInt("Star"), 0);
    EXPECT_EQ(prefs().GetInt("protective_skill_Level_1_2"), 1);
    EXPECT_TRUE(Shown("SelectToolButton_2"));
    EXPECT_FALSE(prefs().HasKey("ToolLevel_1")) << "buying does not equip";

    // Ids outside the page do nothing.
    page->Buy(99);
    page->Buy(-1);
    page->EquipTool(99);
    page->EquipTool(3);  // not owned
    StepFrames(1);
    EXPECT_FALSE(prefs().HasKey("ToolLevel_1"));
    EXPECT_EQ(prefs().GetInt("Star"), 0);

    ASSERT_TRUE(Press("SelectToolButton_2"));
    EXPECT_EQ(prefs().GetInt("ToolLevel_1"), 2);
    EXPECT_EQ(MeshOf("AxeTool"), rt().LoadModel("MiniTools/0/AxeMesh_2")->mesh);
    Advance(0.8f);
    EXPECT_FALSE(rt().FindObjectOfType<CurrentStorePanel>()) << "the store closed";

    // The next opening starts on the equipped tool.
    OpenStore();
    auto* pager = rt().FindObjectOfType<ScrollStore>();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->currentPage(), 2);
}

TEST_F(Menu, SwipesOpenAndCloseThePanelsWhereAPlayerSwipes) {
    Enter();
    auto swipe = [&](Vector2 fromFraction, float up) {
        Vector2 screen = rt().ui().screenSize();
        // Screen pixels run from the bottom left.
        DragPointer({fromFraction.x * screen.x, (1 - fromFraction.y) * screen.y},
                    std::vector<Vector2>(6, Vector2{0, up * screen.y / 6}));
    };
    swipe({0.5f, 0.7f}, 0.3f);
    Advance(0.8f);
    ASSERT_TRUE(Shown("IslandsPanel"));

    Select(3);  // locked: an upward swipe opens nothing
    swipe(kIslandsSwipePoint, 0.3f);
    Advance(0.8f);
    EXPECT_FALSE(rt().FindObjectOfType<CurrentStorePanel>());

    Select(1);
    swipe(kIslandsSwipePoint, 0.3f);
    Advance(0.8f);
    ASSERT_TRUE(rt().FindObjectOfType<CurrentStorePanel>());
    swipe(kStoreSwipePoint, -0.3f);
    Advance(0.8f);
    EXPECT_FALSE(rt().FindObjectOfType<CurrentStorePanel>());
    EXPECT_TRUE(Shown("IslandsPanel"));

    swipe(kIslandsSwipePoint, -0.3f);
    Advance(0.8f);
    EXPECT_FALSE(Shown("IslandsPanel"));
}

TEST_F(Menu, ExitMenuAsksForARatingFromTheThirdLaunchUntilAnswered) {
    for (int launch = 1; launch <= 3; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        prefs().SetInt("Launch", launch);
        Enter();
        ASSERT_TRUE(Press("ExitMenuButton"));
        EXPECT_EQ(Shown("RateUsTitle"), launch == 3);
        EXPECT_EQ(Shown("ExitTitle"), launch != 3);
        if (launch < 3) Relaunch();
    }
    // "Later" leads on to the exit menu itself; the prompt stays due for the next opening.
    ASSERT_TRUE(Press("LaterButton"));
    EXPECT_TRUE(Shown("ExitMenu"));
    EXPECT_TRUE(Shown("ExitButton"));
    EXPECT_TRUE(Shown("StayButton"));
    EXPECT_FALSE(Shown("RateButton"));
    EXPECT_EQ(prefs().GetInt("RateUs"), 0);
    ASSERT_TRUE(Press("StayButton"));
    EXPECT_FALSE(Shown("ExitMenu"));
    ASSERT_TRUE(Press("ExitMenuButton"));
    EXPECT_TRUE(Shown("RateUsTitle"));
    // Rating answers the prompt and leaves the way out as well.
    ASSERT_TRUE(Press("RateButton"));
    EXPECT_EQ(prefs().GetInt("RateUs"), 1);
    EXPECT_TRUE(Shown("ExitButton"));
    EXPECT_FALSE(Shown("LaterButton"));
    ASSERT_TRUE(Press("ExitButton"));
    EXPECT_TRUE(rt().quitRequested());
    Relaunch();
    ASSERT_TRUE(Press("ExitMenuButton"));
    EXPECT_TRUE(Shown("ExitTitle"));
    EXPECT_FALSE(Shown("RateUsTitle"));
}

TEST_F(Menu, StarStoreVideoCreditsFiftyStarsThroughTheCloudCopy) {
    prefs().SetInt("Star", 7);
    Enter();
    Advance(3.0f);  // the first video is asked for 2.5 s after the start
    ASSERT_TRUE(Press("GetStarsButton"));
    Advance(0.8f);
    ASSERT_TRUE(Press("WatchVideoButton"));
    StepFrames(5);
    EXPECT_EQ(prefs().GetInt("Star"), 57);
    EXPECT_FLOAT_EQ(prefs().GetFloat("local_savedCoins"), 50.0f);
    EXPECT_EQ(TextOf("AllStarsText"), "x 57");
    EXPECT_TRUE(Shown("FreeCoinsPanel"));
    EXPECT_TRUE(Shown("FreeCoinsPanel2"));
}

// The reward's two panels make one screen: one press of either close button ends it.
TEST_F(Menu, FreeStarsScreenClosesWithOnePressOfEitherButton) {
    for (const char* button : {"CloseFreeCoinsButton", "CloseFreeCoinsButton2"}) {
        SCOPED_TRACE(button);
        Boot();
        Enter();
        menu->Show_free_coins_panel();
        ASSERT_TRUE(Shown("FreeCoinsPanel") && Shown("FreeCoinsPanel2"));
        // Both close buttons are on screen and none hides behind the other panel.
        GameObject* hit = rt().ui().HitTest(Any(button)->GetComponent<RectTransform>()->ScreenRect().center());
        ASSERT_TRUE(hit);
        Transform* t = &hit->transform();
        while (t && t->gameObject().name != button) t = t->parent();
        EXPECT_TRUE(t) << "the tap lands on " << hit->name;
        ASSERT_TRUE(Press(button));
        EXPECT_FALSE(Shown("FreeCoinsPanel"));
        EXPECT_FALSE(Shown("FreeCoinsPanel2"));
        EXPECT_TRUE(Shown("StartPanel"));
    }
}

TEST_F(Menu, ConsentPanelStoresTheAdvertChoiceAndShowsItNextTime) {
    Enter();
    ASSERT_TRUE(Press("SettingsButton"));
    EXPECT_EQ(HostMethods().front(), "ShowSetting") << "then the host items ask whether to show";
    Toggle* toggle = rt().Find("AdsConsentToggle")->GetComponent<Toggle>();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn);
    toggle->SetIsOn(false);
    ASSERT_TRUE(Press("SubmitConsentButton"));
    EXPECT_EQ(prefs().GetInt("visiblToggleAdMob"), 1);
    Relaunch();
    ASSERT_TRUE(Press("SettingsButton"));
    EXPECT_FALSE(rt().Find("AdsConsentToggle")->GetComponent<Toggle>()->isOn);
}

// A quick drag across the cards: the glide alone carries the content to the next page,
// never past it, and lands in well under a second.
TEST_F(Menu, IslandsGlideAfterADragLandsOnThePageWithoutOvershooting) {
    prefs().SetInt("StartingPage", 2);
    Enter(false);
    Advance(0.8f);
    auto* pager = rt().FindObjectOfType<PageGlider>();
    ASSERT_TRUE(pager && pager->currentPage() == 2);
    RectTransform* content = Any("IslandsContent")->GetComponent<RectTransform>();
    const float from = content->anchoredPosition.x;
    // The cards' middle, 580 below the top; 270 units leftwards in 0.15 s.
    DragPointer({756, 1920 - 580}, std::vector<Vector2>(9, Vector2{-30, 0}));
    ASSERT_EQ(pager->currentPage(), 3);
    const float target = pager->pagePositions()[3].x;
    ASSERT_LT(target, from);
    float nearest = content->anchoredPosition.x;
    int frames = 0;
    while (pager->isGliding() && frames < 600) {
        StepFrames(1);
        ++frames;
        nearest = std::min(nearest, content->anchoredPosition.x);
    }
    EXPECT_GE(nearest, target - 0.01f) << "the content went past the page";
    EXPECT_LT(frames, 60) << "frames until the glide landed";
    EXPECT_EQ(content->anchoredPosition.x, target);
    StepFrames(30);
    EXPECT_EQ(content->anchoredPosition.x, target) << "nothing moves it once landed";
}

// On any screen width each island rests centred, the first and the last included, and
// a glide there ends.
TEST_F(Menu, EveryIslandRestsCentredOnAnyScreenWidth) {
    const Vector2 screens[] = {{1080, 1920}, {1440, 2560}, {720, 1280}, {1242, 2688}, {600, 1280}, {1200, 1920}};
    for (Vector2 screen : screens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + " x " + std::to_string(static_cast<int>(screen.y)));
        Boot();
        rt().ui().SetScreenSize(screen);
        prefs().SetInt("StartingPage", 0);
        Enter(false);
        Advance(0.8f);
        auto* pager = rt().FindObjectOfType<PageGlider>();
        ASSERT_TRUE(pager);
        auto centreOf = [&](int page) {
            GameObject* content = Any("IslandsContent");
            return content->transform().GetChild(page)->gameObject().GetComponent<RectTransform>()->ScreenRect().center().x;
        };
        EXPECT_NEAR(centreOf(0), screen.x / 2, 0.5f) << "the first island at rest";
        for (int page : {pager->pageCount() - 1, 0}) {
            SCOPED_TRACE("glide to page " + std::to_string(page));
            pager->LerpToPage(page);
            Advance(2.0f);
            EXPECT_FALSE(pager->isGliding());
            EXPECT_NEAR(centreOf(page), screen.x / 2, 0.5f);
        }
    }
}

// A star store whose slide the panel lock refuses shows nothing: shown without its
// slide it would sit where the last slide left it, with the panel swipes off.
TEST_F(Menu, RefusedPurchaseDuringASlideOpensNoStarStore) {
    prefs().SetInt("Star", 0);
    prefs().SetInt("StartingPage", 3);  // a locked island
    prefs().SetInt("GameMode", 3);
    Enter(false);
    Advance(0.8f);
    auto* islandsSwipe = Any("IslandsPanel")->GetComponent<SwipeController>();
    ASSERT_TRUE(Press("StarShopButton"));
    Advance(0.8f);
    ASSERT_TRUE(Press("CloseStarStoreButton"));
    Advance(0.4f);  // the store has slid away, its lock holds until 0.7 s
    h.host->TakeCalls();
    Heard();
    ASSERT_TRUE(Press("BuyIslandButton"));
    EXPECT_TRUE(HeardClip("errorSound"));
    EXPECT_EQ(HostMethods(), std::vector<std::string>{"ShowStarPage"});
    StepFrames(1);
    EXPECT_EQ(rt().Find("TopStarImage")->GetComponent<Animator>()->currentStateName(), "NoMoney");
    Advance(0.5f);
    EXPECT_FALSE(Shown("StarStore"));
    EXPECT_TRUE(islandsSwipe->enabled()) << "the islands keep their swipes";

    // Once the lock is free the same press opens it.
    ASSERT_TRUE(Press("BuyIslandButton"));
    Advance(0.8f);
    EXPECT_TRUE(Shown("StarStore"));
    EXPECT_FALSE(islandsSwipe->enabled());
    // A star button while it is up leaves it alone.
    h.host->TakeCalls();
    ASSERT_TRUE(Press("GetStarsButton"));
    EXPECT_TRUE(HostMethods().empty());
    Advance(0.8f);
    EXPECT_TRUE(Shown("StarStore"));
}

// Every part of the menu asks one lookup for the selected mode; with no holder it is
// the stored "GameMode".
TEST_F(Menu, WithoutTheModeHolderTheStoredModeIsSelectedEverywhere) {
    prefs().SetInt("GameMode", 1);
    prefs().SetInt("StartingPage", 1);
    InitController::isStart = false;
    LoadScene("MainMenu");
    Advance(0.8f);
    ASSERT_FALSE(GameModesController::Instanse);
    ASSERT_TRUE(Shown("IslandsPanel"));
    EXPECT_TRUE(Shown("HammersTool"));
    EXPECT_FALSE(Shown("AxeTool"));
    ASSERT_TRUE(Press("ToolStoreButton"));
    Advance(0.8f);
    auto* page = rt().FindObjectOfType<CurrentStorePanel>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->nameOfLevelForWhichTheElement, "Level_2");
    ASSERT_TRUE(Press("CloseStoreButton"));
    Advance(0.8f);
    ASSERT_TRUE(Press("PlayButton"));
    StepFrames(2);
    EXPECT_EQ(rt().activeSceneName(), "Level_2");
    EXPECT_EQ(prefs().GetInt("StartingPage"), 1);
}

}  // namespace
}  // namespace bs

namespace bs {
namespace {

// Dialogs that are shown and hidden outright still open and close with a motion, but
// only on screen: the panel is gone at the press, and what fades in its place takes no touch.
TEST_F(Menu, DialogsCloseAtThePressAndOnlyTheirPictureFadesAway) {
    struct Case {
        const char* open;   // how the dialog comes up
        const char* close;  // the button that closes it
        const char* panel;
        const char* card;
    };
    const Case cases[] = {
        {"ExitMenuButton", "StayButton", "ExitMenu", "ExitBox"},
        {nullptr, "CloseFreeCoinsButton", "FreeCoinsPanel", "FreeCoinsBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Boot();
        Enter();
        if (c.open) ASSERT_TRUE(Press(c.open));
        else menu->Show_free_coins_panel();
        StepFrames(2);
        auto* card = Any(c.card)->GetComponent<RectTransform>();
        EXPECT_LT(card->transform().localScale.x, 0.99f) << "the card pops in";
        Advance(0.5f);
        EXPECT_FLOAT_EQ(card->transform().localScale.x, 1.0f) << "and settles at its own size";

        ASSERT_TRUE(Press(c.close));
        EXPECT_FALSE(Shown(c.panel)) << "hidden at the press";
        StepFrames(1);
        GameObject* standIn = rt().Find(std::string(c.panel) + "MotionStandIn");
        ASSERT_TRUE(standIn) << "a fading picture is left in its place";
        const Vector2 middle = card->ScreenRect().center();
        GameObject* hit = rt().ui().HitTest(middle);
        for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
            EXPECT_NE(&t->gameObject(), standIn) << "the stand-in took a touch";
        Advance(0.4f);
        EXPECT_FALSE(rt().Find(std::string(c.panel) + "MotionStandIn")) << "and gone once faded";
    }
}

// A locked island is greyed under a lock while its price is up; buying it lifts the veil.
TEST_F(Menu, LockedIslandIsVeiledUntilBought) {
    prefs().SetInt("Star", menu_content::IslandPrice(3));
    Enter();
    OpenIslands();
    for (int m : {0, 1, 2}) EXPECT_FALSE(Any("IslandVeil_" + std::to_string(m))) << "island " << m << " is free";
    Select(3);
    StepFrames(1);
    EXPECT_TRUE(Shown("IslandVeil_3"));
    EXPECT_TRUE(Shown("IslandLock_3"));
    ASSERT_TRUE(Press("IslandPrice_3"));
    EXPECT_EQ(prefs().GetInt("Level3"), 1);
    StepFrames(1);
    EXPECT_FALSE(Shown("IslandVeil_3"));
    EXPECT_TRUE(Shown("IslandOwned_3"));
}

TEST_F(Menu, ToolStoreMarksOnlyTheEquippedTool) {
    prefs().SetInt("protective_skill_Level_1_2", 1);
    prefs().SetInt("ToolLevel_1", 2);
    Enter();
    OpenIslands();
    ASSERT_TRUE(OpenStore());
    for (int i = 0; i < menu_content::ToolCount(0); ++i)
        EXPECT_EQ(Shown("EquippedMark_" + std::to_string(i)), i == 2) << "tool " << i;
    ASSERT_TRUE(Press("SelectToolButton_0"));
    StepFrames(1);
    EXPECT_TRUE(Shown("EquippedMark_0")) << "the mark follows the equip at once";
    EXPECT_FALSE(Shown("EquippedMark_2"));
}

}  // namespace
}  // namespace bs
