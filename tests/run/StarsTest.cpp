/*
 * Checks how stars collected in a run reach the stored balance, what a continue costs and when a
 * video pays the run out again. Enter stores a balance, boots a new application and loads a small
 * hand-built scene; a test then adds stars and calls Lose, followed by PayContinue or by the x2
 * button and VideoPaysOut. The payouts and animations run on game time, so the helpers and tests
 * advance the clock before they look at the result. Balances are read back from the "Star" setting
 * and displayed amounts from the label objects, found by name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Fixture.h"
#include "content/Content.h"
#include "menu/UIController.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/LogCapture.h"
#include "run/StarController.h"

namespace bs {
namespace {

Ref<Text> AddLabel(Runtime& r, const char* name) { return r.CreateObject(name)->AddComponent<Text>(); }

// A mode scene with the run controller, the star keeper and its game-over panel parts.
void BuildStarScene(Runtime& r) {
    BuildPersistentServices(r);
    GameObject* panel = r.CreateObject("GameOverPanel");
    panel->SetActive(false);
    auto* gm = r.CreateObject("GameManager")->AddComponent<GameManager>();
    gm->sceneName = "Level_1";
    gm->conveyorSpeed = 1;
    gm->toolTemplatePath = "Tools/Axe_";
    gm->gameOverPanel = panel;
    gm->uiController = r.CreateObject("UIController")->AddComponent<UIController>();

    auto* st = r.CreateObject("StarController")->AddComponent<StarController>();
    st->starTextInGame = AddLabel(r, "StarText");
    st->starTextInGameOver = AddLabel(r, "RunStarsText");
    st->allStarTextInGameOver = AddLabel(r, "BalanceText");
    st->continueStarCostText = AddLabel(r, "ContinueLabel");
    st->double_money_count_text = AddLabel(r, "DoubleCountText");
    for (const char* name : {"AdsButton0", "AdsButton1"}) st->adsButtons.push_back(r.CreateObject(name));
    st->Panel_double_coins = r.CreateObject("Panel_double_coins");
    auto* money = r.CreateObject("Money")->AddComponent<RectTransform>();
    // Money and the badge both start away from (47, 222.6), where the flight test expects them to
    // end, so an animation that did not run would fail there.
    money->anchoredPosition = {300, 500};
    st->Money = money;
    GameObject* badge = r.CreateObject("Double_Money");
    // The badge starts hidden and at scale 0; the payout has to activate it before it can scale
    // in.
    badge->transform().localScale = Vector3::Zero();
    badge->SetActive(false);
    auto* badgeRect = badge->AddComponent<RectTransform>();
    badgeRect->anchoredPosition = {-200, 0};
    st->Double_Money = badgeRect;
}

class Stars : public test::RuntimeFixture {
protected:
    // The constructor runs before SetUp and before the Boot in Enter, so the flag is already in
    // place when either of them runs.
    Stars() { withContent = false; }

    // A fresh application with the given balance, in the scene.
    void Enter(int balance) {
        // Stored before Boot, so that the new application opens with this balance.
        rt().settings().SetInt("Star", balance);
        Boot();
        // The name is the manager's toolTemplatePath "Tools/Axe_" with 0 appended; the two have to
        // stay in step.
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        rt().RegisterScene("Level_1", BuildStarScene);
        LoadScene("Level_1");
        StepFrames(1);
        // Fetched again on each Enter, because tests that loop over cases load a new scene every
        // time and references from the previous one no longer apply.
        st = StarController::Instance.get();
        gm = GameManager::Instance.get();
        ui = rt().Find("UIController")->GetComponent<UIController>();
        // ASSERT_ macros compile only in functions returning void, so Enter hands its results over
        // through the members.
        ASSERT_TRUE(st);
        ASSERT_TRUE(gm);
    }
    // Waits 1.2 s after the heart is activated; callers read the banked balance and the labels
    // straight afterwards, so the wait must cover the whole game-over sequence.
    void Lose() {
        gm->ActivateHeart();
        Advance(1.2f);
    }
    void PayContinue() {
        ui->ContinueButton();
        Advance(2.0f);
    }
    // What the advert controller does when a video pays out in a mode scene.
    void VideoPaysOut() {
        // The flag must be set before the call. It is not enough for a payout: a press of
        // GetX2starsButton has to come first, and each press is good for one.
        st->adsIsShowed = true;
        st->ShowStarInGameOver();
    }
    std::string TextOf(const char* name) { return rt().Find(name)->GetComponent<Text>()->text; }
    // A missing object gives false just like a hidden one, so a misspelt name would satisfy
    // EXPECT_FALSE.
    bool Shown(const char* name) {
        for (GameObject* o : rt().AllObjects())
            if (o->name == name) return o->activeInHierarchy();
        return false;
    }
    int Balance() { return rt().settings().GetInt("Star"); }

    Ref<StarController> st;
    Ref<GameManager> gm;
    Ref<UIController> ui;
};

// In the first case 1 + 19 banks 20 and the price of 20 leaves 0; in the second 50 + 20 = 70 less
// 30 leaves 40; in the third 100 + 21 = 121 less 31 leaves 90.
TEST_F(Stars, GameOverBanksTheRunAndPricesTheContinueWhichThenChargesTheBalance) {
    struct Case {
        int runStars, balance;
        const char* label;
        int price;
    } cases[] = {
        {19, 1, "继续游戏  20", 20},    // below 20 the price is 20; leaves exactly 0
        {20, 50, "继续游戏  30", 30},   // from 20 on, one and a half times the run
        {21, 100, "继续游戏  31", 31},  // 31.5 is charged and shown as 31
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Enter(c.balance);
        // Single stars plus one batch of ten cover both forms of AddStar: 19 is 9 singles and 10.
        // A case therefore needs at least 10 run stars.
        for (int i = 0; i < c.runStars - 10; ++i) st->AddStar();
        st->AddStar(10);
        EXPECT_EQ(TextOf("StarText"), std::to_string(c.runStars));
        EXPECT_EQ(Balance(), c.balance) << "nothing is banked before the game over";

        Lose();
        const int banked = c.balance + c.runStars;
        EXPECT_EQ(Balance(), banked);
        EXPECT_EQ(TextOf("ContinueLabel"), c.label);
        EXPECT_EQ(TextOf("RunStarsText"), std::to_string(c.runStars));
        EXPECT_EQ(TextOf("DoubleCountText"), std::to_string(c.runStars));
        EXPECT_EQ(TextOf("BalanceText"), std::to_string(banked));
        // BuildStarScene does not hide the advert buttons, so finding them hidden here is the work
        // of the controllers.
        EXPECT_FALSE(Shown("AdsButton0"));
        EXPECT_FALSE(Shown("AdsButton1"));

        PayContinue();
        ASSERT_FALSE(gm->isGameOver) << "the balance covers the price";
        EXPECT_EQ(Balance(), banked - c.price);
        EXPECT_EQ(TextOf("BalanceText"), std::to_string(banked - c.price));
        EXPECT_EQ(TextOf("RunStarsText"), "0");
        EXPECT_EQ(TextOf("StarText"), "0");

        // The continued run counts from 0 and is banked at its own game over.
        st->AddStar(3);
        // Three stars fall under the 20 threshold, so the label shows 20 again, even in the first
        // case, where the balance is just 3.
        Lose();
        EXPECT_EQ(Balance(), banked - c.price + 3);
        EXPECT_EQ(TextOf("ContinueLabel"), "继续游戏  20");
    }
}

// Banking and charging must work on the balance stored at that moment, not on a remembered one:
// 500 + 4 = 504, then 1000 - 20 = 980, then 2000 + 7 + 7 = 2014.
TEST_F(Stars, StarsCreditedElsewhereDuringTheRunAreNeverOverwritten) {
    Enter(5);
    st->AddStar(4);
    rt().settings().SetInt("Star", 500);  // a cloud credit while playing
    Lose();
    EXPECT_EQ(Balance(), 504);
    rt().settings().SetInt("Star", 1000);  // another, on the game-over screen
    PayContinue();
    EXPECT_EQ(Balance(), 980);
    rt().settings().SetInt("Star", 2000);
    st->AddStar(7);
    Lose();
    ui->GetX2starsButton();
    VideoPaysOut();
    Advance(2.2f);
    EXPECT_EQ(Balance(), 2014) << "banked 7, then paid 7 again";
}

TEST_F(Stars, AVideoPaysTheRunAgainOnceAndFliesTheBadgeIntoTheBalance) {
    Enter(10);
    st->AddStar(6);
    Lose();
    ASSERT_EQ(Balance(), 16);
    ui->GetX2starsButton();
    VideoPaysOut();
    EXPECT_TRUE(Shown("Panel_double_coins"));
    // The two steps of 1.9 s and 0.2 s land on either side of the 2 s payout, pinning down its
    // time.
    Advance(1.9f);
    EXPECT_EQ(Balance(), 16) << "the panel pays after 2 s";
    Advance(0.2f);
    EXPECT_EQ(Balance(), 22);
    EXPECT_FALSE(Shown("Panel_double_coins"));
    EXPECT_TRUE(Shown("Double_Money"));

    VideoPaysOut();  // the same payout reported twice
    EXPECT_FALSE(Shown("Panel_double_coins")) << "a duplicate reward event opens nothing";

    // The three stages add up to 2.0 s, so 2.5 s leaves a margin.
    Advance(2.5f);  // scale-in 0.8 s, flight 0.8 s, then the 0.4 s bounce
    EXPECT_EQ(Balance(), 22);
    auto* money = rt().Find("Money")->GetComponent<RectTransform>();
    auto* badge = rt().Find("Double_Money")->GetComponent<RectTransform>();
    EXPECT_NEAR(money->transform().localScale.x, 1.2f, 1e-4);
    EXPECT_NEAR(badge->transform().localScale.x, 0, 1e-4);
    EXPECT_NEAR(money->anchoredPosition.x, 47, 1e-3);
    EXPECT_NEAR(money->anchoredPosition.y, 222.6f, 1e-3);
    EXPECT_NEAR(badge->anchoredPosition.x, 47, 1e-3);
    EXPECT_NEAR(badge->anchoredPosition.y, 222.6f, 1e-3);
    // The label shows the run doubled, 2 x 6 = 12, while the balance gained the 6 a second time:
    // 10 + 6 + 6 = 22.
    EXPECT_EQ(TextOf("RunStarsText"), "12");
    EXPECT_EQ(TextOf("BalanceText"), "22");
}

TEST_F(Stars, ClosingTheDoubledStarsPanelEarlyPaysOnceAndCancelsTheTimedPayout) {
    Enter(0);
    st->AddStar(9);
    Lose();
    ui->GetX2starsButton();
    VideoPaysOut();
    // Halfway to the 2 s payout, so the timer is still pending when the panel is closed and the
    // close itself has to pay: 9 + 9 = 18.
    Advance(1.0f);
    ui->Close_Panel_double_coins();
    EXPECT_EQ(Balance(), 18);
    EXPECT_FALSE(Shown("Panel_double_coins"));
    ui->Close_Panel_double_coins();
    // Goes well past the moment at which the cancelled timer would have fired.
    Advance(3.0f);
    EXPECT_EQ(Balance(), 18) << "neither a second close nor the 2 s step pays again";
}

// Both cases run 100 + 4 + 4 = 108, less 20 is 88, plus 5 is 93. With a new press the second video
// adds 5 for 98; without one the balance stays at 93.
TEST_F(Stars, EachPressOfTheX2ButtonLetsItsOwnVideoPayOnce) {
    struct Case {
        const char* why;
        bool pressAgain;
        int paidSecondTime;
    } cases[] = {
        {"the x2 button pressed again after a continue", true, 5},
        {"a reward event with no new press", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Enter(100);
        st->AddStar(4);
        Lose();
        ui->GetX2starsButton();
        VideoPaysOut();
        Advance(2.2f);
        ASSERT_EQ(Balance(), 108);

        ui->ContinueButton();  // clears the video flag and pays 20
        Advance(2.0f);
        ASSERT_EQ(Balance(), 88);
        st->AddStar(5);
        Lose();
        ASSERT_EQ(Balance(), 93);
        st->Status_RewContButton(true);  // the scene offers the videos again
        if (c.pressAgain) {
            ui->GetX2starsButton();
            // The press takes the buttons away again after they were offered just above.
            EXPECT_FALSE(Shown("AdsButton0"));
            EXPECT_FALSE(Shown("AdsButton1"));
        }
        VideoPaysOut();
        EXPECT_EQ(Shown("Panel_double_coins"), c.pressAgain);
        VideoPaysOut();  // and reported twice
        Advance(2.2f);
        EXPECT_EQ(Balance(), 93 + c.paidSecondTime);
        EXPECT_FALSE(Shown("Panel_double_coins"));
    }
}

TEST_F(Stars, SceneBoundOperationsDoubleTheRunAndCreditTheBalance) {
    test::LogCapture log(dataDir + "/log.txt");
    Enter(40);
    st->AddStar(6);
    Lose();
    ASSERT_EQ(Balance(), 46);
    EXPECT_TRUE(st->CallOperation("MultiplyStar", ""));
    EXPECT_EQ(TextOf("RunStarsText"), "12");
    EXPECT_EQ(Balance(), 46) << "doubling the run's count pays nothing by itself";

    EXPECT_TRUE(st->CallOperation("AddAllStar", "50"));
    EXPECT_EQ(Balance(), 96);
    EXPECT_EQ(TextOf("RunStarsText"), "62");
    EXPECT_EQ(TextOf("BalanceText"), "96");

    // Marked right before the bad call, so that the count below covers this call alone.
    log.Mark();
    // The result is true even for an argument that is not a number, so it does not report the
    // rejection; the unchanged balance and the single log line do.
    EXPECT_TRUE(st->CallOperation("AddAllStar", "lots"));
    EXPECT_EQ(Balance(), 96);
    EXPECT_EQ(log.RecentCount("AddAllStar с нечисловым аргументом 'lots'"), 1);
}

// Sums, price and doubling stop at INT_MAX instead of wrapping: INT_MAX - 5 plus 10 gives INT_MAX.
TEST_F(Stars, StarArithmeticStopsAtTheThirtyTwoBitLimits) {
    // Banking onto a balance near the top.
    Enter(INT_MAX - 5);
    st->AddStar(10);
    Lose();
    EXPECT_EQ(Balance(), INT_MAX);

    // A run too large to count, price or double.
    Enter(0);
    st->AddStar(INT_MAX);
    st->AddStar(INT_MAX);
    EXPECT_EQ(TextOf("StarText"), std::to_string(INT_MAX));
    Lose();
    EXPECT_EQ(Balance(), INT_MAX);
    // One and a half times INT_MAX does not fit in an int, so the price is held at INT_MAX, which
    // the balance just covers.
    EXPECT_EQ(st->ContinuePrice(), INT_MAX);
    EXPECT_EQ(TextOf("ContinueLabel"), "继续游戏  " + std::to_string(INT_MAX));
    PayContinue();
    EXPECT_EQ(Balance(), 0) << "a price equal to the balance leaves 0";
    st->AddStar(INT_MAX);
    st->MultiplyStar();
    EXPECT_EQ(TextOf("RunStarsText"), std::to_string(INT_MAX));

    // A broken store with a balance at the bottom: the ledger opens it at 0, the continue
    // is refused and nothing is charged.
    Enter(INT_MIN + 5);
    // An empty run banks nothing, so the balance of 0 cannot cover the minimum price of 20.
    Lose();
    EXPECT_FALSE(st->MinusStars());
    EXPECT_EQ(Balance(), 0);
}

}  // namespace
}  // namespace bs
