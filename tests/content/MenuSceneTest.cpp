/*
 * Loads the main menu scene in the test runtime and checks it from the outside: which objects
 * exist, which references the controllers hold, who receives a drag, and where panels and models
 * lie on screen. Objects are found by name, so the names in the scene are part of what is tested.
 * The behaviour tests press buttons or drag, advance time past the slide, and then read screen
 * rectangles, active flags or enabled flags. Order matters throughout: a check made before the
 * time is advanced would see a panel still on its way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/Content.h"
#include "content/MenuShowcase.h"
#include "menu/ButtonsObjects.h"
#include "menu/BuyIslandsController.h"
#include "menu/MainMenuController.h"
#include "menu/MainMenuPanelController.h"
#include "menu/PageGlider.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/RateUsController.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "run/GameModesController.h"
#include "run/InitController.h"

namespace bs {
namespace {

// The model window in screen pixels of the default 1080 x 1920 screen (origin bottom left).
const Rect kWindow{0, 1920 - 1455, 1080, 1455 - 975};

class MenuScene : public test::RuntimeFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because the lines below already use the runtime that rt()
        // returns.
        RuntimeFixture::SetUp();
        // The first menu after a launch: the start panel, not the islands.
        InitController::isStart = true;
        // The flag above and these services are in place before the scene loads, and two frames
        // then run so that the tests meet a menu that has already been updated.
        BuildPersistentServices(rt());
        LoadScene("MainMenu");
        StepFrames(2);
    }

    // Inactive objects too, unlike Find.
    GameObject* Any(const std::string& name) {
        // Walks the whole object list and returns the first match, so with two objects of one name
        // the later one is never seen here.
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) return o;
        return nullptr;
    }
    template <class T>
    T* On(const std::string& name) {
        // Null means either that no object has the name or that the object lacks the component; a
        // caller that must tell them apart asks Any as well.
        GameObject* o = Any(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    static std::string NameOf(const Ref<GameObject>& o) { return o ? o->name : "<none>"; }
    template <class T>
    static std::string NameOf(const Ref<T>& c) {
        return c ? c->gameObject().name : "<none>";
    }
    template <class T>
    static std::vector<std::string> Names(const std::vector<Ref<T>>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(NameOf(r));
        return out;
    }
    // True only if the object and its parents are active. A missing object also counts as not
    // shown, so a bare EXPECT_FALSE on this does not prove that the object exists.
    bool Shown(const std::string& name) {
        GameObject* o = Any(name);
        return o && o->activeInHierarchy();
    }
    // A missing object or one without a RectTransform gives a default Rect, which is why callers
    // compare the size too and not just an edge.
    Rect ScreenRectOf(const std::string& name) {
        auto* r = On<RectTransform>(name);
        return r ? r->ScreenRect() : Rect{};
    }
    // The object that takes a drag starting at a screen point given in fractions.
    std::string DragTargetAt(Vector2 fraction) {
        // The fractions are scaled by the default 1080 x 1920, so this helper fits tests that
        // leave the screen size alone: {0.5, 0.37} becomes the pixel (540, 710.4).
        GameObject* hit = rt().ui().HitTest({fraction.x * 1080, fraction.y * 1920});
        for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
            for (auto& c : t->gameObject().Components())
                if ((c->InterfaceEvents() & kBeginDrag) && c->isActiveAndEnabled()) return t->gameObject().name;
        return "<none>";
    }
    // Writes the mode directly instead of paging to it, which also allows numbers that no page
    // has. The frame afterwards lets the scene follow the change. A failed assert leaves this
    // helper but not the calling test.
    void Select(int mode) {
        ASSERT_TRUE(GameModesController::Instanse);
        GameModesController::Instanse->currentGameMode = mode;
        StepFrames(1);
    }
};

// Compares position and size, each to within one pixel, so a panel of the right size that stopped
// short of its place fails as well as one of the wrong size.
void ExpectCovers(const Rect& r, const Rect& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(r.x, want.x, 1);
    EXPECT_NEAR(r.y, want.y, 1);
    EXPECT_NEAR(r.width, want.width, 1);
    EXPECT_NEAR(r.height, want.height, 1);
}

// Checks the scene against the controllers' fields. A renamed object, an unset reference or a list
// in another order shows up here by name, before it appears as a button that does nothing.
TEST_F(MenuScene, EveryPartIsThereAndWiredToItsKeeper) {
    for (const char* name :
         {"Main Camera", "Light", "MenuTools", "Canvas", "AllStarsText", "TopStarImage", "GetStarsButton",
          "StarShopButton", "StartPanel", "StartButton", "SettingsButton", "ExitMenuButton", "Panels", "IslandsPanel",
          "IslandsScroll", "IslandsContent", "ComingSoon", "PreviousIslandButton", "NextIslandButton", "PlayButton",
          "ToolStoreButton", "ComingSoonText", "BuyIslandButton", "LockedHint", "BackButton", "SettingsPanel",
          "SoundButton", "MusicButton", "LeaderboardButton", "ConsentPanel", "AdsConsentToggle", "SubmitConsentButton",
          "PrivacyPolicyButton", "PolicyItem", "MoreGamesItem", "CancelAccountItem", "ServiceMailItem",
          "CloseSettingsButton", "Stores", "ToolStores", "StarStore", "CloseStarStoreButton", "StorePanelController",
          "FreeCoinsPanel", "FreeCoinsPanel2", "CloseFreeCoinsButton", "CloseFreeCoinsButton2", "ExitMenu", "ExitTitle",
          "ExitButton", "StayButton", "RateUsTitle", "RateButton", "LaterButton", "GamesList", "MainMenuController",
          "MainMenuPanelController", "BuyIslandsController", "UIController", "RateUsController",
          "PressedSwipeDisabler"}) {
        EXPECT_NE(Any(name), nullptr) << name;
    }
    // The camera must be found by its tag as well as by its name, and both lookups must lead to
    // the same object.
    EXPECT_EQ(rt().FindWithTag("MainCamera"), Any("Main Camera"));

    auto* menu = On<MainMenuController>("MainMenuController");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(NameOf(menu->allStarsText), "AllStarsText");
    // The position in this list is the mode number: Axe is 0, Dishes 4, Cockroach 5 and Gun 6.
    // Reordering the rows would compare the fields with the texts of other modes.
    const std::vector<std::pair<Ref<Text>*, Ref<Text>*>> scores = {
        {&menu->bestScoreText_Axe, &menu->lastScoreText_Axe},
        {&menu->bestScoreText_Hammer, &menu->lastScoreText_Hammer},
        {&menu->bestScoreText_Picker, &menu->lastScoreText_Picker},
        {&menu->bestScoreText_Saw, &menu->lastScoreText_Saw},
        {&menu->bestScoreText_Dishes, &menu->lastScoreText_Dishes},
        {&menu->bestScoreText_Cockroach, &menu->lastScoreText_Cockroach},
        {&menu->bestScoreText_Gun, &menu->lastScoreText_Gun}};
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE("mode " + std::to_string(m));
        EXPECT_EQ(NameOf(*scores[m].first), "BestScoreText_" + std::to_string(m));
        EXPECT_EQ(NameOf(*scores[m].second), "LastScoreText_" + std::to_string(m));
        // The score texts sit on their own mode's page.
        if (*scores[m].first) {
            // Guarded, since an unset reference has already been reported above and has no parent
            // to ask for.
            EXPECT_EQ((*scores[m].first)->transform().parent()->gameObject().name, "Island_" + std::to_string(m));
        }
    }
    EXPECT_EQ(NameOf(menu->soundImage), "SoundButton");
    EXPECT_EQ(NameOf(menu->musicImage), "MusicButton");
    EXPECT_EQ((std::vector<std::string>{NameOf(menu->axeTool), NameOf(menu->hammersTool), NameOf(menu->pickersTool),
                                        NameOf(menu->sawsTool), NameOf(menu->bitsTool), NameOf(menu->gunTool)}),
              (std::vector<std::string>{"AxeTool", "HammersTool", "PickersTool", "SawsTool", "BitsTool", "GunTool"}));
    EXPECT_EQ(Names(menu->sneakersTool), (std::vector<std::string>{"SneakersTool_0", "SneakersTool_1"}));
    EXPECT_EQ(Names(menu->islandsUI), (std::vector<std::string>{"PlayButton", "ToolStoreButton", "MenuTools"}));
    EXPECT_EQ(Names(menu->comingSoomUI), (std::vector<std::string>{"ComingSoonText"}));
    EXPECT_EQ(Names(menu->buyButtons), (std::vector<std::string>{"BuyIslandButton", "LockedHint"}));
    EXPECT_EQ(NameOf(menu->topStarImageAnim), "TopStarImage");
    EXPECT_EQ(Names(menu->starButtonImageAnim), (std::vector<std::string>{"GetStarsButton", "StarShopButton"}));
    EXPECT_EQ(NameOf(menu->free_coins_panel), "FreeCoinsPanel");
    EXPECT_EQ(NameOf(menu->free_coins_panel2), "FreeCoinsPanel2");
    EXPECT_EQ(NameOf(menu->mainMenuPanelController), "MainMenuPanelController");
    // The main menu holds the start panel's swipe, while the store controller further down holds
    // the islands panel's.
    EXPECT_EQ(NameOf(menu->swipeController), "StartPanel");
    // The parameter is looked up by name, so an animator without "NoMoney" must fail here, as must
    // an unset reference.
    for (const auto& a : menu->starButtonImageAnim) EXPECT_TRUE(a && a->HasParameter("NoMoney"));
    EXPECT_TRUE(menu->topStarImageAnim && menu->topStarImageAnim->HasParameter("NoMoney"));

    auto* panels = On<MainMenuPanelController>("MainMenuPanelController");
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(NameOf(panels->BuyIslandsController), "BuyIslandsController");
    EXPECT_EQ(Names(panels->currentPanels), (std::vector<std::string>{"IslandsPanel", "SettingsPanel"}));
    EXPECT_EQ(NameOf(panels->islandsAnim), "Panels");
    EXPECT_EQ(NameOf(panels->mainMenuController), "MainMenuController");

    auto* seller = On<BuyIslandsController>("BuyIslandsController");
    ASSERT_NE(seller, nullptr);
    EXPECT_EQ(NameOf(seller->menuController), "MainMenuController");
    EXPECT_EQ(NameOf(seller->playButtonObject), "PlayButton");
    // Indexed by island: the first three cost 0, island 3 costs 150 and island 6 costs 600.
    EXPECT_EQ(seller->toolCcost, (std::vector<int>{0, 0, 0, 150, 250, 400, 600}));
    EXPECT_EQ(seller->nameOfLevelForWhichTheElement, "NewLevels");
    // The sizes are asserted, not just expected, because the loop below indexes all three lists up
    // to 6.
    ASSERT_EQ(seller->buyToolButton.size(), 7u);
    ASSERT_EQ(seller->selectToolButton.size(), 7u);
    ASSERT_EQ(seller->lockAnimObject.size(), 7u);
    for (int m = 0; m < 7; ++m) {
        SCOPED_TRACE("island " + std::to_string(m));
        EXPECT_TRUE(seller->buyToolButton[m] && seller->selectToolButton[m] && seller->lockAnimObject[m]);
        // Islands 0 to 2 have a price of 0, so for them it is enough that the references are set;
        // the names of price, owned and unlock objects are checked from island 3 on.
        if (m < 3) continue;
        const std::string n = std::to_string(m);
        EXPECT_EQ(NameOf(seller->buyToolButton[m]), "IslandPrice_" + n);
        EXPECT_EQ(NameOf(seller->selectToolButton[m]), "IslandOwned_" + n);
        EXPECT_EQ(NameOf(seller->lockAnimObject[m]), "IslandUnlock_" + n);
        EXPECT_NE(seller->buyToolButton[m]->GetComponent<Button>(), nullptr);
        EXPECT_NE(seller->lockAnimObject[m]->GetComponent<Animator>(), nullptr);
    }

    auto* store = On<StorePanelController>("StorePanelController");
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->storeTransform.size(), 7u);
    for (int m = 0; m < 7; ++m) EXPECT_EQ(NameOf(store->storeTransform[m]), "StoreParent_" + std::to_string(m));
    EXPECT_EQ(NameOf(store->islandsAnim), "Stores");
    EXPECT_EQ(NameOf(store->islandsScroll), "IslandsScroll");
    EXPECT_EQ(NameOf(store->starStore), "StarStore");
    EXPECT_EQ(NameOf(store->swipeController), "IslandsPanel");
    // Two pairs of up and down triggers are needed on the one animator that moves the stores.
    for (const char* trigger : {"IsUp", "IsDown", "IsUp2", "IsDown2"})
        EXPECT_TRUE(store->islandsAnim && store->islandsAnim->HasParameter(trigger)) << trigger;

    auto* glider = On<PageGlider>("IslandsScroll");
    ASSERT_NE(glider, nullptr);
    EXPECT_EQ(Names(glider->Arrows), (std::vector<std::string>{"PreviousIslandButton", "NextIslandButton"}));
    EXPECT_EQ(NameOf(glider->menuController), "MainMenuController");
    // The page index is the mode number.
    GameObject* content = Any("IslandsContent");
    ASSERT_NE(content, nullptr);
    std::vector<std::string> pages;
    // Collects the children in sibling order, since that order is what makes a page's index.
    // Island_5 must come sixth to be page 5, and ComingSoon takes index 7, after the last mode.
    for (Transform* t : content->transform().children()) pages.push_back(t->gameObject().name);
    EXPECT_EQ(pages, (std::vector<std::string>{"Island_0", "Island_1", "Island_2", "Island_3", "Island_4", "Island_5",
                                               "Island_6", "ComingSoon"}));

    auto* disabler = On<PressedSwipeDisabler>("PressedSwipeDisabler");
    ASSERT_NE(disabler, nullptr);
    EXPECT_EQ(Names(disabler->swipeControllers), (std::vector<std::string>{"StartPanel", "IslandsPanel"}));
    for (const char* panel : {"StartPanel", "IslandsPanel"}) {
        auto* swipe = On<SwipeController>(panel);
        ASSERT_NE(swipe, nullptr) << panel;
        // The reference back from each panel's swipe to the panel controller is checked per panel,
        // as the two components are wired separately.
        EXPECT_EQ(NameOf(swipe->mainMenuPanelController), "MainMenuPanelController") << panel;
    }

    auto* rateUs = On<RateUsController>("RateUsController");
    ASSERT_NE(rateUs, nullptr);
    EXPECT_EQ(Names(rateUs->exitObjects), (std::vector<std::string>{"ExitTitle", "ExitButton", "StayButton"}));
    EXPECT_EQ(Names(rateUs->rateUsObjects), (std::vector<std::string>{"RateUsTitle", "RateButton", "LaterButton"}));
    EXPECT_EQ(Names(rateUs->gamesList), (std::vector<std::string>{"GameEntry_0", "GameEntry_1", "GameEntry_2"}));
}

// Holding any menu button keeps both panel swipes off until it is let go.
TEST_F(MenuScene, EveryButtonHoldsTheSwipesOffWhilePressed) {
    // Both pointers are taken once and reused, so each button in the walk is judged by the same
    // two swipe components.
    auto* start = On<SwipeController>("StartPanel");
    auto* islands = On<SwipeController>("IslandsPanel");
    ASSERT_TRUE(start && islands);
    bool sawStart = false;
    // The walk includes buttons on closed panels. Their press and release events are invoked
    // directly, so a button need not be visible or reachable by the pointer to be checked.
    for (GameObject* o : rt().AllObjects()) {
        auto* b = o->GetComponent<Button>();
        // Buttons whose topmost parent is not the Canvas are left out.
        if (!b || o->transform().root()->gameObject().name != "Canvas") continue;
        SCOPED_TRACE(o->name);
        sawStart = sawStart || o->name == "StartButton";
        b->onPress.Invoke();
        EXPECT_FALSE(start->enabled());
        EXPECT_FALSE(islands->enabled());
        // The release must restore both swipes before the next button is tried; otherwise that
        // button's press check would pass without the button doing anything.
        b->onRelease.Invoke();
        EXPECT_TRUE(start->enabled());
        EXPECT_TRUE(islands->enabled());
    }
    // Without this the test would pass on an empty walk, for example if the Canvas were renamed
    // and the filter skipped every button.
    EXPECT_TRUE(sawStart) << "the walk missed the menu's buttons";
}

// Presses the real buttons and looks once the time allowed for the slide has passed: 0.7 for
// opening and 0.8 for closing. A slower slide animation fails here, and the other tests count on
// the same times.
TEST_F(MenuScene, StartOpensTheIslandsAndBackClosesThemWithinTheSlide) {
    EXPECT_FALSE(Shown("IslandsPanel"));
    ASSERT_TRUE(Press("StartButton"));
    Advance(0.7f);
    EXPECT_TRUE(Shown("IslandsPanel"));
    // Being active is not enough, as the panel could be active while still below the screen; its
    // rectangle must have arrived.
    ExpectCovers(ScreenRectOf("IslandsPanel"), {0, 0, 1080, 1920}, "the risen islands panel");

    ASSERT_TRUE(Press("BackButton"));
    Advance(0.8f);
    EXPECT_FALSE(Shown("IslandsPanel"));
}

// A vertical swipe on the start panel opens the islands; on the islands panel the model
// window is its swipe area, the cards belong to the pager.
TEST_F(MenuScene, DragsLandWhereTheMenuSaysTheyDo) {
    // The point lies near the middle of the model window: 0.37 * 1920 = 710, and the window's
    // centre is at 465 + 480 / 2 = 705.
    EXPECT_EQ(DragTargetAt({0.5f, 0.37f}), "StartPanel");
    // Eight steps of 60 carry the pointer 480 pixels up, from y = 500 to 980, with no sideways
    // movement.
    DragPointer({540, 500}, std::vector<Vector2>(8, Vector2{0, 60}));
    Advance(0.7f);
    ASSERT_TRUE(Shown("IslandsPanel"));
    struct Case {
        const char* what;
        Vector2 at;  // fractions from the bottom left
        const char* target;
    } cases[] = {
        {"the model window", {0.5f, 0.37f}, "IslandsPanel"},
        {"between the play button and the store buttons", {0.5f, 0.12f}, "IslandsPanel"},
        {"the island card", {0.5f, 0.70f}, "IslandsScroll"},
        {"the pager beside the card", {0.06f, 0.70f}, "IslandsScroll"},
    };
    // With the window spanning y = 465 to 945, 0.12 is y = 230 below it and 0.70 is y = 1344 above
    // it, so the cases cover both sides of the window as well as its inside.
    for (const auto& c : cases) EXPECT_EQ(DragTargetAt(c.at), c.target) << c.what;
}

TEST_F(MenuScene, TheModelWindowStaysClearAndHoldsTheModel) {
    // Names the active images that are practically opaque (alpha 0.99 or more) and reach into the
    // model window. Returning names rather than a flag lets a failure say which image is in the
    // way.
    auto opaqueInWindow = [&] {
        std::vector<std::string> found;
        for (GameObject* o : rt().AllObjects()) {
            auto* img = o->GetComponent<Image>();
            auto* rect = o->GetComponent<RectTransform>();
            if (!img || !rect || !o->activeInHierarchy() || img->color.a < 0.99f) continue;
            Rect r = rect->ScreenRect();
            // The one-pixel margin lets neighbours touch the window: an image whose top edge is at
            // y = 466 does not count, while one reaching 467 does.
            bool overlaps = r.x < kWindow.x + kWindow.width - 1 && r.x + r.width > kWindow.x + 1 &&
                            r.y < kWindow.y + kWindow.height - 1 && r.y + r.height > kWindow.y + 1;
            if (overlaps) found.push_back(o->name);
        }
        return found;
    };
    const std::vector<std::string> none;
    EXPECT_EQ(opaqueInWindow(), none) << "start panel";
    ASSERT_TRUE(Press("StartButton"));
    Advance(0.7f);
    for (int page = 0; page < 8; ++page) {
        SCOPED_TRACE("islands page " + std::to_string(page));
        EXPECT_EQ(opaqueInWindow(), none);
        // The press comes first in the condition, so it is tried on page 7 too, but there its
        // result does not matter because no page follows. Seven successful presses lead through
        // the eight pages.
        ASSERT_TRUE(Press("NextIslandButton") || page == 7);
        Advance(0.8f);
    }
    ASSERT_TRUE(Press("BackButton"));
    Advance(0.8f);
    ASSERT_TRUE(Press("SettingsButton"));
    Advance(0.7f);
    ASSERT_TRUE(Shown("SettingsPanel"));
    // The settings are a dialog of their own: their backdrop hides the showcase.
    const std::vector<std::string> settingsInWindow = opaqueInWindow();
    // Here the window must be covered. This also shows that the search above can find something,
    // so its empty results on the other panels mean something.
    EXPECT_NE(std::find(settingsInWindow.begin(), settingsInWindow.end(), "SettingsPanel"), settingsInWindow.end())
        << "settings panel";

    // The showcase sits on the ray through the window's middle.
    Camera* cam = Camera::main(rt());
    ASSERT_NE(cam, nullptr);
    Ray ray = cam->ScreenPointToRay(kWindow.center());
    Vector3 to = Any("MenuTools")->transform().position() - ray.origin;
    // Takes away the part of the offset that runs along the ray, leaving the sideways distance
    // from it. With a ray along z and an offset of (0.03, 0, 5), what remains is (0.03, 0, 0),
    // whose length 0.03 is within the limit. The projection relies on a direction of unit length.
    Vector3 off = to - ray.direction * Vector3::Dot(to, ray.direction);
    EXPECT_LT(off.Length(), 0.05f);
}

// Goes through modes with one model, with two and with none. All eight models are compared in each
// case, so one left over from the previous mode fails just like a missing one.
TEST_F(MenuScene, TheShowcaseShowsOnlyTheSelectedModesModels) {
    const std::vector<std::string> models = {"AxeTool", "HammersTool", "PickersTool", "SawsTool",
                                             "BitsTool", "SneakersTool_0", "SneakersTool_1", "GunTool"};
    struct Case {
        int mode;
        std::vector<std::string> shown;
    } cases[] = {
        {0, {"AxeTool"}},
        {4, {"BitsTool"}},
        {5, {"SneakersTool_0", "SneakersTool_1"}},  // the pair of shoes
        {6, {"GunTool"}},
        {7, {}},   // the coming-soon page
        {42, {}},  // an unknown mode shows nothing
        {-1, {}},
    };
    auto* showcase = On<MenuToolShowcase>("MenuTools");
    ASSERT_NE(showcase, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Select(c.mode);
        for (const auto& name : models) {
            bool want = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            // Reads the model's own active flag, so the result does not depend on whether its
            // parents are active.
            EXPECT_EQ(Any(name)->activeSelf(), want) << name;
        }
    }
    // The last case left no model on show, so a real mode is selected again before the turning is
    // measured.
    Select(0);
    Quaternion before = Any("MenuTools")->transform().rotation();
    Advance(1);
    Quaternion after = Any("MenuTools")->transform().rotation();
    EXPECT_GT(std::fabs(Quaternion::Angle(before, after)), 10.0f) << "the showcase turns";
}

// The tool store's page is made 2850 below its parent; the slide lifts it over the screen.
TEST_F(MenuScene, StoresSlideOverTheWholeScreen) {
    ASSERT_TRUE(Press("StartButton"));
    Advance(0.7f);
    ASSERT_TRUE(Press("ToolStoreButton"));
    Advance(0.7f);
    // Which page slides in is read from the controller rather than named here, as there is one
    // store page per mode.
    auto* store = On<StorePanelController>("StorePanelController");
    ASSERT_TRUE(store && store->openStore());
    ExpectCovers(store->openStore()->GetComponent<RectTransform>()->ScreenRect(), {0, 0, 1080, 1920},
                 "the tool store page");
    ASSERT_TRUE(Press("CloseStoreButton"));
    Advance(0.8f);
    // Checked after the slide has had its time; by then the controller must have let go of the
    // page.
    EXPECT_EQ(store->openStore(), nullptr);

    ASSERT_TRUE(Press("StarShopButton"));
    Advance(0.7f);
    EXPECT_TRUE(Shown("StarStore"));
    ExpectCovers(ScreenRectOf("StarStore"), {0, 0, 1080, 1920}, "the star store");
    // The islands panel's swipe must be off while the star store lies over it, or a drag on the
    // store could move the panel beneath.
    EXPECT_FALSE(On<SwipeController>("IslandsPanel")->enabled());
    ASSERT_TRUE(Press("CloseStarStoreButton"));
    Advance(0.8f);
    EXPECT_FALSE(Shown("StarStore"));
}

// On a taller screen than the reference the panels below must still rest out of sight
// and rise over the whole screen, in the same time.
TEST_F(MenuScene, PanelsRestWhollyBelowEveryScreenAndRiseOverIt) {
    // 1080 x 2400 is the taller shape; 720 x 1280 and 1440 x 2560 keep the 9:16 shape of the
    // reference at other sizes, which catches offsets that were left in fixed pixels.
    for (Vector2 screen : {Vector2{1080, 1920}, Vector2{1080, 2400}, Vector2{720, 1280}, Vector2{1440, 2560}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
        // The size is set before the scene is loaded again, so each round starts from a menu built
        // for that screen. The start flag is also set anew for each load.
        rt().ui().SetScreenSize(screen);
        InitController::isStart = true;
        LoadScene("MainMenu");
        StepFrames(2);
        const Rect resting = ScreenRectOf("Panels");
        // The origin is at the bottom, so y + height is the top edge: on a 2400 high screen,
        // panels resting at y = -2400 have it at 0. The height check that follows keeps a
        // collapsed or missing rectangle from passing.
        EXPECT_LE(resting.y + resting.height, 0.5f) << "the closed panels peek in at the bottom";
        EXPECT_NEAR(resting.height, screen.y, 1);
        ASSERT_TRUE(Press("StartButton"));
        Advance(0.7f);
        ExpectCovers(ScreenRectOf("IslandsPanel"), {0, 0, screen.x, screen.y}, "the risen islands panel");
        ASSERT_TRUE(Press("BackButton"));
        Advance(0.8f);
        // Measured again after a full rise and fall, since the closing slide has to end as low as
        // the place where the scene first put the panels.
        const Rect fallen = ScreenRectOf("Panels");
        EXPECT_LE(fallen.y + fallen.height, 0.5f) << "the panels fall short of the bottom";
    }
}

}  // namespace
}  // namespace bs
