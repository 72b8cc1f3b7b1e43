/*
 * Checks how small scene components react to items, rays, bullets and pointer input, by letting a
 * real runtime step through hand-built scenes. Each test calls Enter with a lambda that adds its
 * objects beside the run keepers, then advances game time and compares flags, parents, sounds or
 * object lifetimes. Enter boots anew for every table row, so nothing from one row should be
 * carried into the next. Waits are chosen to fall on either side of a delay, which pins the delay
 * without depending on the exact frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ToolRoom.h"
#include "run/LogCapture.h"
#include "tools/GameOverZone.h"
#include "tools/GroundController.h"
#include "tools/ItemController.h"
#include "tools/ObjectDesabler.h"
#include "tools/RayChecking.h"
#include "tools/ShadowController.h"

namespace bs {
namespace {

using test::BuildItem;
using test::kBeltTop;

class Items : public test::RuntimeFixture {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the choice is already made
    // when the fixture starts its runtime.
    Items() { withContent = false; }

    // A fresh application in a mode scene with the run keepers and whatever `build` adds.
    void Enter(const std::string& itemTag, std::function<void(Runtime&)> build, const std::string& scene = "Level_2") {
        Boot();
        // The arguments are copied because the registered builder belongs to the runtime and may
        // outlive this call. The callers' own lambdas still refer to test locals, so a scene must
        // not be rebuilt after those have gone out of scope.
        rt().RegisterScene(scene, [&, itemTag, build, scene](Runtime& r) {
            // The keepers come first, so gm is already set when a test's lambda runs.
            gm = test::BuildRunKeepers(r, scene, itemTag);
            build(r);
        });
        LoadScene(scene);
        StepFrames(1);
        // The result is dropped on purpose: it clears out the sounds of entering, so a later
        // Heard() tells only what the test caused.
        Heard();
    }
    // `mark` is an earlier size of the event list, used as the index of the first newer event:
    // with mark 5 and 8 events, entries 5, 6 and 7 are looked at. It must not exceed the current
    // size.
    size_t StopsSince(size_t mark) const {
        const auto& ev = h.audio->events();
        return static_cast<size_t>(
            std::count_if(ev.begin() + static_cast<std::ptrdiff_t>(mark), ev.end(),
                          [](const AudioEvent& e) { return e.kind == AudioEvent::Kind::Stop; }));
    }

    // Null until the first Enter, and replaced by each further one; a copy kept from an earlier
    // row is stale.
    GameManager* gm = nullptr;
};

// A trigger volume on the layer rays ignore, as the far end of the belt is built.
GameObject* BuildZone(Runtime& rt) {
    GameObject* zone = rt.CreateObject("GameOverZone");
    zone->layer = kIgnoreRaycastLayer;
    zone->transform().localPosition = {0, 0.5f, 8};
    auto* box = zone->AddComponent<BoxCollider>();
    // Around the centre at y 0.5 and z 8 this spans y 0 to 1 and z 7 to 9. An item placed at y
    // 2.5, z 8 therefore starts above the zone and enters it by falling.
    box->size = {4, 1, 2};
    box->isTrigger = true;
    zone->AddComponent<GameOverZone>();
    return zone;
}

TEST_F(Items, OnlyTheModesItemInTheGameOverZoneLosesTheRun) {
    struct Row {
        const char* modeItem;
        const char* tag;
        bool lost;
        // True when at least one Stop event is expected in the second after entering the scene;
        // the number of stops does not matter.
        bool silenced;
    };
    const Row rows[]{
        {"Stump", "Stump", true, false},   // the mode's item got past the tool
        {"Stump", "Rock", false, false},   // anything else rides off harmlessly
        {"Stump", "Clock", false, true},   // a clock takes its ticking with it
        {"Nail", "Player", false, false},  // a driven nail is no longer the mode's item
        {"Clock", "Clock", true, true},    // both rules at once
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.modeItem) + " mode, " + row.tag + " enters");
        Enter(row.modeItem, [&](Runtime& r) {
            BuildZone(r);
            BuildItem(r, row.tag, {0, 2.5f, 8});
        });
        // Taken after Enter, so stops made while booting or loading are not counted.
        const size_t mark = h.audio->events().size();
        Advance(1.0f);
        EXPECT_EQ(gm->isGameOverZone, row.lost);
        EXPECT_EQ(gm->isGameOver, row.lost);
        EXPECT_EQ(StopsSince(mark) > 0, row.silenced);
    }
}

// Each kind of item is dropped from 1.5 above the belt, either straight onto it or through a
// trigger placed in its way. Layer 0 is the control for layer 12: the same obstacle there must
// neither remove the item nor keep it from reaching the belt.
TEST_F(Items, ItemsRideTheSegmentTheyLandOnAndClearThemselvesOnLayer12) {
    enum class Kind { Crushable, Plain, Nail };
    struct Row {
        Kind kind;
        int obstacleLayer;  // a trigger the item falls through; -1 none
        bool removed;
    };
    const Row rows[]{
        {Kind::Crushable, -1, false}, {Kind::Plain, -1, false}, {Kind::Nail, -1, false},  // onto the belt
        {Kind::Crushable, 12, true},  {Kind::Plain, 12, true},  {Kind::Nail, 12, true},   // onto a driven nail
        {Kind::Crushable, 0, false},  {Kind::Plain, 0, false},  {Kind::Nail, 0, false},   // through another trigger
    };
    test::LogCapture log(dataDir + "/items.log");
    for (const Row& row : rows) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(row.kind)) + ", obstacle layer " +
                     std::to_string(row.obstacleLayer));
        GameObject* belt = nullptr;
        // A Ref rather than a raw pointer, because it turns false once the object is destroyed,
        // and that is what the row checks.
        Ref<GameObject> item;
        Enter("Stump", [&](Runtime& r) {
            belt = test::BuildBelt(r, "Conveyor1", 0);
            // Zero is a real layer and needs its obstacle too, so only a negative value means
            // none.
            if (row.obstacleLayer >= 0) {
                GameObject* driven = r.CreateObject("DrivenNail");
                driven->layer = row.obstacleLayer;
                // Half the box's height above the belt, so the trigger fills the space from the
                // belt's top to 0.6 over it and the falling item has to cross it before landing.
                driven->transform().localPosition = {0, kBeltTop + 0.3f, 0};
                // Kinematic, so gravity does not carry the obstacle away before the item arrives.
                driven->AddComponent<Rigidbody>()->isKinematic = true;
                auto* c = driven->AddComponent<BoxCollider>();
                c->size = {0.6f, 0.6f, 0.6f};
                c->isTrigger = true;
            }
            const Vector3 above{0, kBeltTop + 1.5f, 0};
            if (row.kind == Kind::Crushable) {
                item = BuildItem(r, "Cup", above).item;
            } else if (row.kind == Kind::Nail) {
                item = BuildItem(r, "Nail", above).item;
            } else {
                item = BuildItem(r, "Rock", above).item;
                // The plain kind swaps the crushing component for ItemController. Disabling comes
                // before Destroy, which may remove the component only later, so that the two do
                // not both react in the meantime.
                item->GetComponent<DestroyController>()->SetEnabled(false);
                r.Destroy(item->GetComponent<DestroyController>());
                item->AddComponent<ItemController>();
            }
        });
        // One log serves all rows; the mark limits RecentCount to lines written from here on.
        log.Mark();
        Advance(1.5f);
        EXPECT_EQ(!item, row.removed);
        if (item) {
            EXPECT_EQ(item->transform().parent(), &belt->transform()) << "rides the segment";
        }
        if (row.kind == Kind::Plain) {
            // The two messages tell the outcomes apart: exactly one "22222" when layer 12 removes
            // the item, and at least one "11111" when it reaches the belt. Neither may appear in
            // the other's case.
            EXPECT_EQ(log.RecentCount("22222"), row.removed ? 1 : 0);
            EXPECT_EQ(log.RecentCount("11111") > 0, !row.removed);
        }
    }
}

TEST_F(Items, ASplinterOnTheGroundIsDetachedAndGoneTwoSecondsLater) {
    // The rock is the control: it lands on the same ground and must keep both its parent and its
    // life.
    for (const char* tag : {"Splinter", "Rock"}) {
        SCOPED_TRACE(tag);
        Ref<GameObject> chip;
        Ref<GameObject> holder;
        Enter("Stump", [&](Runtime& r) {
            GameObject* ground = r.CreateObject("Ground");
            // Half the box's height below zero, which puts the ground's surface at y 0, just under
            // the chip's start at 0.55.
            ground->transform().localPosition = {0, -0.5f, 0};
            ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
            ground->AddComponent<GroundController>();
            holder = r.CreateObject("Holder");
            chip = BuildItem(r, tag, {0, 0.55f, 0}).item;
            // Without a parent to begin with, the null parent checked below would prove nothing.
            chip->transform().SetParent(&holder->transform());
        });
        const bool splinter = std::string(tag) == "Splinter";
        Advance(0.3f);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->transform().parent() == nullptr, splinter);
        // This check falls 1.8 s after entering, before a removal due 2 s after landing can
        // happen. The next one falls at 2.3 s, which leaves room for a landing within the first
        // 0.3 s.
        Advance(1.5f);
        EXPECT_TRUE(chip);
        Advance(0.5f);
        EXPECT_EQ(!chip, splinter);
    }
}

TEST_F(Items, ALookAheadRemovesTheObjectOnlyWhenSomethingIsInFront) {
    struct Row {
        const char* what;
        float obstacleZ;  // 0: nothing
        bool removed;
    };
    for (Row row : {Row{"something ahead", 4, true}, Row{"nothing ahead", 0, false}, Row{"something behind", -4, false}}) {
        SCOPED_TRACE(row.what);
        Ref<GameObject> looker;
        Enter("Stump", [&](Runtime& r) {
            looker = r.CreateObject("Looker");
            looker->transform().localPosition = {0, 3, 0};
            // The looker has a collider of its own, so the "nothing ahead" row also shows that it
            // does not count itself as an obstacle.
            looker->AddComponent<BoxCollider>();
            looker->AddComponent<RayChecking>();
            // Zero stands for no obstacle, so a row cannot place one at the looker's own z.
            if (row.obstacleZ != 0) {
                GameObject* o = r.CreateObject("Obstacle");
                o->transform().localPosition = {0, 3, row.obstacleZ};
                o->AddComponent<BoxCollider>();
            }
        });
        EXPECT_TRUE(looker) << "it looks only after 0.1 s";
        Advance(0.2f);
        EXPECT_EQ(!looker, row.removed);
        Advance(1.0f);
        EXPECT_EQ(!looker, row.removed) << "the look happens once";
    }
}

TEST_F(Items, BulletHitsCrushScoreAndSoundByTagAndTemplate) {
    struct Row {
        const char* tag;
        const char* name;
        // The gain from one hit: 1 in every row, with 10 more for the star, which makes 11.
        int stars;
        bool heart, slowMo, lost;
        std::vector<std::string> sounds;
    };
    // The Rock rows share a tag and differ in name alone, so they show the sound being picked by
    // name. The last has the name of the first without "(Clone)" and gets the other sound.
    const std::vector<Row> rows{
        {"Dynamite", "Dynamite(Clone)", 1, false, false, true, {"explosionSound"}},
        {"Star", "Star(Clone)", 11, false, false, false, {"centerBonusSound"}},
        {"Heart", "Heart(Clone)", 1, true, false, false, {"centerBonusSound"}},
        {"Clock", "Clock(Clone)", 1, false, true, false, {"centerBonusSound"}},
        {"Rock", "Can_1(Clone)", 1, false, false, false, {"banksSound"}},
        {"Rock", "Watermalon(Clone)", 1, false, false, false, {"watermelonSound"}},
        {"Rock", "Pumpkin2new(Clone)", 1, false, false, false, {"watermelonSound"}},
        {"Rock", "Can_1", 1, false, false, false, {"dishesSoungs"}},  // not a template copy
    };
    const std::vector<std::string> watched{"explosionSound", "centerBonusSound", "banksSound", "watermelonSound",
                                           "dishesSoungs"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ItemParts item;
        Ref<GameObject> force;
        Enter("Rock", [&](Runtime& r) {
            test::BuildBelt(r);
            item = BuildItem(r, row.tag, {0, kBeltTop + 0.5f, 0});
            item.item->name = row.name;
            force = r.CreateObject("ItemForce");
            item.item->GetComponent<DestroyController>()->currentForce = force;
        }, "Level_7");
        Ref<GameObject> target = item.item;
        // Score and stars are compared as differences, so the totals the run starts with do not
        // matter.
        const int score0 = ScoreController::Instance->RunScore();
        const int stars0 = StarController::Instance->starValueInSession;

        GameObject* bullet = rt().CreateObject("Bullet");
        bullet->tag = "Bullet";
        // The bullet is created already overlapping the item, 0.1 to its side, so the hit needs no
        // flight and comes within the three frames below.
        bullet->transform().localPosition = {0.1f, kBeltTop + 0.5f, 0};
        bullet->AddComponent<Rigidbody>()->isKinematic = true;
        auto* ball = bullet->AddComponent<SphereCollider>();
        ball->radius = 0.1f;
        ball->isTrigger = true;
        StepFrames(3);
        // Taken once and kept, since the loop below asks about every watched family.
        const auto heard = Heard();

        EXPECT_EQ(ScoreController::Instance->RunScore() - score0, 1);
        EXPECT_EQ(StarController::Instance->starValueInSession - stars0, row.stars);
        EXPECT_EQ(gm->isAddHeart, row.heart);
        EXPECT_EQ(gm->heart->activeSelf(), row.heart);
        EXPECT_EQ(TimeController::Instance->isSlowMo, row.slowMo);
        EXPECT_EQ(gm->isGameOver, row.lost);
        // Checks both ways: the expected family must be heard and the other watched ones must not.
        for (const std::string& family : watched)
            EXPECT_EQ(test::HeardFrom(heard, family),
                      std::find(row.sounds.begin(), row.sounds.end(), family) != row.sounds.end())
                << family;
        EXPECT_TRUE(item.smashed->activeSelf()) << "crushed";
        // The bullet is at x 0.1 and the pusher is expected 0.2 further along, at 0.3.
        EXPECT_NEAR(force->transform().position().x, 0.3f, 1e-4f) << "the item's pusher is put beside the bullet";
        Advance(0.1f);
        EXPECT_FALSE(force->activeSelf()) << "and switched off 0.1 s later";
        // With the bullet gone, nothing can strike the item again during the wait.
        rt().Destroy(bullet);
        Advance(2.0f);
        EXPECT_FALSE(target) << "the broken item goes 2 s after the crush";
    }
}

TEST_F(Items, TheShadowHidesWhileThePointerIsHeldAndWhenARunIsLostOnAStrike) {
    for (bool lostInZone : {false, true}) {
        SCOPED_TRACE(lostInZone ? "lost in the zone" : "lost on a strike");
        GameObject* shadow = nullptr;
        GameObject* ring = nullptr;
        ShadowController* sc = nullptr;
        Enter("Stump", [&](Runtime& r) {
            shadow = r.CreateObject("Shadow");
            // Starts hidden, so finding it active later shows that the controller switched it on.
            shadow->SetActive(false);
            ring = r.CreateObject("BlackRing");
            sc = r.CreateObject("ShadowController")->AddComponent<ShadowController>();
            sc->shadow = shadow;
            sc->blackRing = ring;
        });
        EXPECT_FALSE(shadow->activeSelf());
        Advance(0.35f);
        EXPECT_TRUE(shadow->activeSelf()) << "shown 0.3 s after the start";

        rt().SetInput({.pointerHeld = true});
        StepFrames(2);
        EXPECT_FALSE(shadow->activeSelf());
        rt().SetInput({.pointerHeld = false});
        StepFrames(1);
        EXPECT_TRUE(shadow->activeSelf()) << "back on release";
        EXPECT_TRUE(ring->activeSelf());

        // Must be set before ActivateHeart, because it decides the outcome: with no heart held the
        // call ends the run, and the shadow then stays if the zone was the cause and hides
        // otherwise.
        gm->isGameOverZone = lostInZone;
        gm->ActivateHeart();
        StepFrames(1);
        EXPECT_EQ(shadow->activeSelf(), lostInZone);
        EXPECT_EQ(sc->gameOverFlag, !lostInZone);
        EXPECT_FALSE(ring->activeSelf());
        // Switched on by hand to show that the ring is hidden again on a later frame, not just
        // once at the moment of the loss.
        ring->SetActive(true);
        StepFrames(1);
        EXPECT_FALSE(ring->activeSelf()) << "kept hidden while the run is over";

        rt().SetInput({.pointerHeld = true});
        StepFrames(1);
        rt().SetInput({.pointerHeld = false});
        StepFrames(2);
        EXPECT_TRUE(shadow->activeSelf()) << "a release shows it even after the run is over";
    }
}

TEST_F(Items, ThePlayButtonEffectHandsOverToTheButtonAfterPoint3Seconds) {
    GameObject* screen = nullptr;
    GameObject* play = nullptr;
    GameObject* anim = nullptr;
    Enter("Stump", [&](Runtime& r) {
        screen = r.CreateObject("PlayEffect");
        play = r.CreateObject("PlayButton");
        // Both objects start inactive, so the checks after Enter show that the effect itself
        // turned the animation on and left the button alone.
        play->SetActive(false);
        anim = r.CreateObject("PlayButtonAnim");
        anim->SetActive(false);
        auto* d = screen->AddComponent<ObjectDesabler>();
        d->playButtonObject = play;
        d->playButtonAnimObject = anim;
    });
    EXPECT_TRUE(anim->activeSelf());
    EXPECT_FALSE(play->activeSelf());
    Advance(0.2f);
    EXPECT_TRUE(anim->activeSelf());
    EXPECT_TRUE(screen->activeSelf());
    // Brings the wait to 0.35 s, so the two sets of checks stand on either side of the 0.3 s
    // handover.
    Advance(0.15f);
    EXPECT_FALSE(anim->activeSelf());
    EXPECT_TRUE(play->activeSelf());
    EXPECT_FALSE(screen->activeSelf());
}

}  // namespace
}  // namespace bs
