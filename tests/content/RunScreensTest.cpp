// The run's screens as a player meets them in the real mode scenes: the continue's look,
// the star store's slide and its video, the doubled stars' landing, and the marks that
// fly after a strike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "backend/headless/AdsSdkHeadless.h"
#include "platform/render.h"
#include "run/GameManager.h"
#include "run/InitController.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

// Drives whole runs in real scenes. Time moves only through StepFrames and Advance, so each check
// states how far an animation has come at that moment.
class RunScreens : public test::RuntimeFixture {
protected:
    // A run of `scene` lost at `points` with `balance` stars stored beforehand.
    void Lose(const std::string& scene, int points, int balance) {
        // The persistent services are built before the scene loads, and the settings are written
        // before it too, so the run starts with the given star balance.
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        // The flag is static and belongs to no runtime, so it is set explicitly for each run.
        InitController::isStart = false;
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        rt().settings().SetInt("Star", balance);
        LoadScene(scene);
        StepFrames(2);
        // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
        ASSERT_TRUE(GameManager::Instance && ScoreController::Instance && StarController::Instance);
        // The points must be in before the run is lost, since the price of the continue depends on
        // them.
        ScoreController::Instance->AddPoint(points);
        GameManager::Instance->ActivateHeart();
        // Two seconds let the game-over panel finish rising, so its buttons can be pressed when
        // Lose returns.
        Advance(2.0f);
    }
    // The tests take a null result to mean that the object is not on screen.
    GameObject* Shown(const std::string& name) { return rt().Find(name); }
    RectTransform* RectOf(const std::string& name) {
        GameObject* o = rt().Find(name);
        return o ? o->GetComponent<RectTransform>() : nullptr;
    }
    // Unlike RectOf this does not check for a missing object, so assert that it is shown first.
    Color FaceOf(const std::string& name) { return rt().Find(name)->GetComponent<Image>()->color; }
};

TEST_F(RunScreens, AContinueTheStarsCannotPayLooksApartAndStillOpensTheStore) {
    struct Row {
        int balance;  // the price of an 11-point run without stars is 20
        bool pays;
    };
    // The two balances lie on either side of the price of 20: 19 is one star short, and 20 pays
    // exactly.
    const Row rows[] = {{19, false}, {20, true}};
    Color faces[2];
    for (int i = 0; i < 2; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.balance);
        // A fresh runtime for each row keeps the first run's balance and panels out of the second.
        // The colours are kept in faces because the buttons they came from do not last.
        Boot();
        Lose("Level_1", 11, row.balance);
        ASSERT_TRUE(Shown("ContinueButton"));
        StepFrames(1);
        faces[i] = FaceOf("ContinueButton");
        EXPECT_EQ(Shown("ContinueShortMark") != nullptr, !row.pays);
        ASSERT_TRUE(Press("ContinueButton"));
        // A paid continue clears the game over and opens no store; an unpaid one leaves the run
        // lost and opens the store.
        EXPECT_EQ(GameManager::Instance->isGameOver, !row.pays);
        EXPECT_EQ(Shown("StarStore") != nullptr, !row.pays);
    }
    EXPECT_NE(faces[0], faces[1]) << "an unaffordable continue looks like an affordable one";
}

TEST_F(RunScreens, TheStarStoreSlidesUpAndAwayAndItsVideoIsTheDoubling) {
    // With no stars stored the continue cannot be paid for, so pressing it leads to the store.
    Lose("Level_1", 11, 0);
    ASSERT_TRUE(Shown("X2StarsButton")) << "the x2 offer stands after the panel rose";
    ASSERT_TRUE(Press("ContinueButton"));
    RectTransform* store = RectOf("StarStore");
    ASSERT_TRUE(store);
    // Read straight after the press, before any frame has passed, so this is the starting point of
    // the slide.
    EXPECT_LT(store->anchoredPosition.y, -400) << "the store starts below its place";
    Advance(0.8f);
    EXPECT_FLOAT_EQ(store->anchoredPosition.y, 0);
    ASSERT_TRUE(Shown("WatchVideoButton")) << "the store that speaks of a video offers one";

    // The number of shows is taken before the press, so the check counts this video alone.
    const int shows = h.ads->video.shows;
    ASSERT_TRUE(Press("WatchVideoButton"));
    StepFrames(10);
    // Ten frames catch the slide part of the way; the store is gone only after the further second
    // below.
    EXPECT_LT(store->anchoredPosition.y, -10) << "the store steps aside for the video";
    EXPECT_EQ(h.ads->video.shows, shows + 1);
    EXPECT_FALSE(Shown("X2StarsButton")) << "one offer, taken once";
    Advance(1.0f);
    EXPECT_FALSE(Shown("StarStore"));
    // The video pays for the doubling and not for a continue, so the run stays lost.
    EXPECT_TRUE(GameManager::Instance->isGameOver);
}

TEST_F(RunScreens, TheDoubledStarLandsOnTheBalanceStarNotOnTheDoubledCount) {
    Lose("Level_1", 11, 0);
    StarController* stars = StarController::Instance.get();
    // The session's stars and the watched-ad flag are set by hand, which brings up the
    // doubled-stars panel without playing a video.
    stars->starValueInSession = 7;
    stars->adsIsShowed = true;
    stars->ShowStarInGameOver();
    StepFrames(1);
    GameObject* card = Shown("DoubleCard");
    ASSERT_TRUE(card);
    EXPECT_LT(card->transform().localScale.x, 1) << "the doubled-stars panel pops in";
    Advance(0.5f);
    EXPECT_FLOAT_EQ(card->transform().localScale.x, 1);

    // Position and balance are taken before the press, because the payout changes the balance at
    // once and the star must land where the counter stood.
    const Vector2 moneyAtStart = RectOf("Money")->ScreenRect().center();
    const int balance = stars->allStarValue;
    ASSERT_TRUE(Press("CloseDoubleCoinsButton"));
    EXPECT_TRUE(Shown("Panel_double_coinsMotionStandIn")) << "the panel shrinks away rather than vanishing";
    EXPECT_EQ(stars->allStarValue, balance + 7) << "the payout comes at the press";
    Advance(0.7f);
    EXPECT_FALSE(Shown("Panel_double_coinsMotionStandIn"));
    Advance(0.85f);  // the bounce in, then most of the flight
    // This samples the star 1.55 s after the press, still in flight; the landing is read at 1.85
    // s.
    const Vector2 flying = RectOf("Double_Money")->ScreenRect().center();
    Advance(0.3f);
    const Rect count = RectOf("RunStarsText")->ScreenRect();
    const Vector2 landed = RectOf("Double_Money")->ScreenRect().center();
    const Vector2 money = RectOf("Money")->ScreenRect().center();
    EXPECT_NE(flying.x, landed.x) << "the star flies";
    EXPECT_NEAR(landed.x, money.x, 1);
    EXPECT_NEAR(landed.y, money.y, 1);
    EXPECT_NEAR(money.x, moneyAtStart.x, 1) << "the balance's star keeps its place";
    // The balance's star and its number stand side by side, so a landing aimed at the number would
    // fall inside this rectangle.
    EXPECT_FALSE(count.Contains(landed));
}

TEST_F(RunScreens, AStrikesMarksFlyToTheirCountersAndAreGone) {
    rt().BeginConstruction();
    BuildPersistentServices(rt());
    rt().EndConstruction();
    InitController::isStart = false;
    rt().settings().SetInt(keys::Tutorial("Level_2"), 1);
    LoadScene("Level_2");
    StepFrames(2);
    // Counts by name over all the runtime's objects, so a mark that finished its flight but was
    // never destroyed would still be found.
    auto marks = [&] {
        int n = 0;
        for (GameObject* o : rt().AllObjects())
            if (o->name == "FlyingMark") ++n;
        return n;
    };
    ScoreController::Instance->AddPoint();
    // The number of flying stars does not follow the amount: 10 stars give three marks, which with
    // the one for the point makes 4.
    StarController::Instance->AddStar(10);
    StepFrames(1);
    EXPECT_EQ(marks(), 4) << "a \"+1\" and three stars for a star item";
    ViewEffects* fx = ViewEffects::On(rt());
    ASSERT_TRUE(fx);
    const Vector3 shake = fx->ShakeOffset();
    // The two axes are summed as absolute values, so a shake along either one is enough and
    // opposite signs cannot cancel out.
    EXPECT_GT(std::fabs(shake.x) + std::fabs(shake.y), 0) << "a strike shakes the view";
    EXPECT_GT(fx->FlashColor().a, 0);
    Advance(1.0f);
    EXPECT_EQ(marks(), 0);
}

// The sneaker waits where the player sees all of it, on the narrowest and widest screens,
// and hides no part of the belt, from its far end to the near edge of the picture.
TEST_F(RunScreens, TheRestingSneakerIsWhollyInViewAndOffTheBeltOnEveryScreen) {
    // Three sizes share the 9:16 shape at different resolutions, while 1080 x 2400 is the narrower
    // 9:20.
    const Vector2 screens[] = {{1080, 1920}, {720, 1280}, {1080, 2400}, {1440, 2560}};
    for (Vector2 screen : screens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
        Boot();
        // The size is set after Boot, which starts a new runtime, and before the scene loads, so
        // the scene is set up for this screen.
        rt().ui().SetScreenSize(screen);
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        InitController::isStart = false;
        rt().settings().SetInt(keys::Tutorial("Level_6"), 1);
        LoadScene("Level_6");
        StepFrames(2);
        GameObject* sneaker = rt().Find("Sneaker");
        Camera* cam = Camera::main(rt());
        ASSERT_TRUE(sneaker && cam);
        // The belt as far as its frame runs, to the near edge of the picture, up to a runner's back.
        GameObject* frame = rt().Find("BeltFrame");
        ASSERT_TRUE(frame && frame->GetComponent<MeshRenderer>());
        const float farEnd = frame->GetComponent<MeshRenderer>()->bounds().min().z;
        std::vector<Vector3> belt;
        // Samples the belt as screen points, 9 across (-1.1 to 1.1 in steps of 0.275) at two
        // heights for each half unit of z. The limits 3.01 and 1.11 lie slightly past the last
        // sample so that rounding in the float sums does not drop it.
        for (float z = farEnd; z <= 3.01f; z += 0.5f)
            for (float x = -1.1f; x <= 1.11f; x += 0.275f)
                for (float y : {1.0f, 1.35f}) belt.push_back(cam->WorldToScreenPoint({x, y, z}));
        int parts = 0;
        std::vector<GameObject*> open{sneaker};
        while (!open.empty()) {
            GameObject* o = open.back();
            open.pop_back();
            // Children are queued before the renderer is checked, so a node without a model of its
            // own still leads to the parts below it.
            for (Transform* c : o->transform().children()) open.push_back(&c->gameObject());
            auto* r = o->GetComponent<MeshRenderer>();
            if (!r || !r->enabled()) continue;
            ++parts;
            const Bounds b = r->bounds();
            Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
            for (int i = 0; i < 8; ++i) {
                // The three bits of i choose max or min on x, y and z: i = 5 takes max x, min y
                // and max z. Together the eight values give each corner of the box once.
                const Vector3 corner{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y,
                                     i & 4 ? b.max().z : b.min().z};
                const Vector3 p = cam->WorldToScreenPoint(corner);
                EXPECT_GE(p.x, 0) << o->name;
                EXPECT_LE(p.x, screen.x) << o->name;
                EXPECT_GE(p.y, 0) << o->name;
                EXPECT_LE(p.y, screen.y) << o->name;
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
            int hidden = 0;
            // The part is treated as the screen rectangle around its projected box, which is
            // larger than its outline. The test is therefore strict: a belt point inside an empty
            // corner of that rectangle also counts as hidden.
            for (const Vector3& p : belt) hidden += p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
            EXPECT_EQ(hidden, 0) << o->name << " covers that many points of the belt";
        }
        // Without this a sneaker with no enabled renderer would pass, as none of the checks in the
        // loop would run.
        EXPECT_GE(parts, 1) << "the shoe's model is there";
    }
}

}  // namespace
}  // namespace bs
