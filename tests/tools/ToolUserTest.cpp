/*
 * Checks what a single tool strike does to score, stars, slow motion, the held heart, sounds and
 * the struck item, using small hand-built scenes. Enter boots a fresh application, builds the
 * scene and fills the fixture's members; StrikeOnce raises a static request flag and steps frames
 * until physics has resolved it. The tests note values between those two calls and compare them
 * afterwards, so Enter has to come first. One large table covers combinations of mode and item
 * tag, and the remaining tests cover repeated strikes, a held heart, the game-over zone and how
 * the axe splits things.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ToolRoom.h"

namespace bs {
namespace {

using test::BuildItem;
using test::ItemParts;
using test::kBeltTop;
using test::Shape;
using test::ToolParts;

// Clips whose presence or absence a strike decides.
const std::vector<std::string> kWatchedSounds{"chopSoungs",   "pickersSoungs",     "dishesSoungs", "nailsSoungs",
                                              "axeMissSound", "besidePickerSound", "stumpSound",   "centerBonusSound",
                                              "explosionSound"};

// Fixture state belongs to the scene of the latest Enter. Tests that loop call Enter once per row,
// which refills these members, so nothing taken from one row's scene may be used in the next.
class Strike : public test::RuntimeFixture {
protected:
    // Set in the constructor so that the flag already holds when Enter calls Boot.
    Strike() { withContent = false; }

    // A fresh application in a mode scene with one item (none for an empty tag) under
    // the tool, settled on the belt.
    void Enter(const std::string& scene, const std::string& tag, Vector3 itemAt = {0, kBeltTop + 0.5f, 0.3f},
               Shape shape = Shape::Box, bool pinned = false) {
        Boot();
        // The arguments are captured by value, so the builder has its own copies whenever the
        // loader runs it. The fixture is captured through this, which is how gm, tool and item get
        // filled.
        rt().RegisterScene(scene, [&, scene, tag, itemAt, shape, pinned](Runtime& r) {
            gm = test::BuildRunKeepers(r, scene, "Stump");
            test::BuildBelt(r);
            tool = test::BuildTool(r);
            // With the default z of 0.3 a unit box spans z -0.2 to 0.8. The ray at z = 0 hits it,
            // but an axe cut keeps only 0.2 behind the plane, outside the perfect range, so table
            // rows score no bonus.
            item = tag.empty() ? ItemParts{} : BuildItem(r, tag, itemAt, shape);
            // A pinned item cannot settle or tilt, so its cut is exactly where it was placed.
            if (pinned && item.item) item.item->GetComponent<Rigidbody>()->isKinematic = true;
        });
        LoadScene(scene);
        // Lets the item come to rest before a test takes its starting values.
        StepFrames(3);
        // The ray needs the point to look straight down, and the cut lengths along z need its
        // right axis on +z. A failed ASSERT here leaves only Enter; the calling test carries on.
        ASSERT_NEAR(tool.user->transform().forward().y, -1, 1e-5f);
        ASSERT_NEAR(tool.user->transform().right().z, 1, 1e-5f);
        // Tests ask this reference whether the item still exists after a strike, which the raw
        // pointer in item cannot tell them.
        itemRef = item.item;
        // The result is dropped so that sounds from loading and settling are not counted as sounds
        // of the strike.
        Heard();
    }

    // Reads through the current Instance, so it is meaningful only after Enter has built the
    // keepers.
    int Score() const { return ScoreController::Instance->RunScore(); }
    int Stars() const { return StarController::Instance->starValueInSession; }

    // One strike request, resolved at the next physics step.
    void StrikeOnce() {
        // The flag is static, so no tool pointer is needed: the tool in the loaded scene picks it
        // up.
        ToolController::isCut = true;
        StepFrames(3);
    }

    // Raw pointers into the loaded scene, written by the builder in Enter.
    GameManager* gm = nullptr;
    ToolParts tool;
    ItemParts item;
    Ref<GameObject> itemRef;
};

TEST_F(Strike, EachTagInEachHandToolModeHasItsConsequences) {
    // Points and stars are changes caused by one strike, not totals. The sounds list is complete
    // for the watched clips: one that is not listed must stay silent.
    struct Row {
        const char* scene;
        const char* tag;  // "" is the bare belt
        int points;
        int stars;
        bool slowMo, heart, crush, miss, fatal;
        std::vector<std::string> sounds;
    };
    // points, stars, slow motion, heart held, crushed and pushed, miss (wood beside), run lost, sounds
    const std::vector<Row> rows{
        {"Level_1", "Stump", 1, 1, false, false, false, false, false, {"chopSoungs"}},
        {"Level_1", "Nail", 1, 1, false, false, false, false, false, {"nailsSoungs"}},
        {"Level_1", "Rock", 1, 1, false, false, false, false, false, {}},
        {"Level_1", "Star", 0, 10, false, false, false, false, false, {"centerBonusSound"}},
        {"Level_1", "Heart", 0, 0, false, true, false, false, false, {"centerBonusSound"}},
        {"Level_1", "Clock", 0, 0, true, false, false, false, false, {"centerBonusSound"}},
        {"Level_1", "Dynamite", 0, 0, false, false, false, false, true, {"explosionSound"}},
        {"Level_1", "Splinter", 0, 0, false, false, false, true, true, {"axeMissSound"}},
        {"Level_1", "Cup", 1, 1, false, false, false, false, false, {}},
        {"Level_1", "Untagged", 0, 0, false, false, false, false, false, {}},
        {"Level_1", "", 0, 0, false, false, false, true, true, {"axeMissSound"}},

        {"Level_2", "Stump", 1, 1, false, false, false, false, false, {}},
        {"Level_2", "Nail", 1, 1, false, false, false, false, false, {"nailsSoungs"}},
        {"Level_2", "Rock", 1, 1, false, false, true, false, false, {}},
        {"Level_2", "Star", 0, 10, false, false, true, false, false, {"centerBonusSound"}},
        {"Level_2", "Heart", 0, 0, false, true, true, false, false, {"centerBonusSound"}},
        {"Level_2", "Clock", 0, 0, true, false, true, false, false, {"centerBonusSound"}},
        {"Level_2", "Dynamite", 0, 0, false, false, false, false, true, {"explosionSound"}},
        {"Level_2", "Splinter", 0, 0, false, false, false, true, true, {"stumpSound"}},
        {"Level_2", "Cup", 1, 1, false, false, false, false, false, {}},
        {"Level_2", "Untagged", 0, 0, false, false, false, false, false, {}},
        {"Level_2", "", 0, 0, false, false, false, true, true, {"stumpSound"}},

        {"Level_3", "Stump", 1, 1, false, false, false, false, false, {}},
        {"Level_3", "Nail", 1, 1, false, false, false, false, false, {"nailsSoungs"}},
        {"Level_3", "Rock", 1, 1, false, false, true, false, false, {"pickersSoungs"}},
        {"Level_3", "Star", 0, 10, false, false, true, false, false, {"centerBonusSound"}},
        {"Level_3", "Heart", 0, 0, false, true, true, false, false, {"centerBonusSound"}},
        {"Level_3", "Clock", 0, 0, true, false, true, false, false, {"centerBonusSound"}},
        {"Level_3", "Dynamite", 0, 0, false, false, false, false, true, {"explosionSound"}},
        {"Level_3", "Splinter", 0, 0, false, false, false, true, true, {"besidePickerSound"}},
        {"Level_3", "Cup", 1, 1, false, false, false, false, false, {}},
        {"Level_3", "Untagged", 0, 0, false, false, false, false, false, {}},
        {"Level_3", "", 0, 0, false, false, false, true, true, {"besidePickerSound"}},

        {"Level_5", "Stump", 1, 1, false, false, false, false, false, {}},
        {"Level_5", "Nail", 1, 1, false, false, false, false, false, {"nailsSoungs"}},
        {"Level_5", "Rock", 1, 1, false, false, true, false, false, {"dishesSoungs"}},
        {"Level_5", "Star", 0, 10, false, false, true, false, false, {"centerBonusSound"}},
        {"Level_5", "Heart", 0, 0, false, true, true, false, false, {"centerBonusSound"}},
        {"Level_5", "Clock", 0, 0, true, false, true, false, false, {"centerBonusSound"}},
        {"Level_5", "Dynamite", 0, 0, false, false, false, false, true, {"explosionSound"}},
        {"Level_5", "Splinter", 0, 0, false, false, false, true, true, {"stumpSound"}},
        {"Level_5", "Cup", 1, 1, false, false, false, false, false, {}},
        {"Level_5", "Untagged", 0, 0, false, false, false, false, false, {}},
        {"Level_5", "", 0, 0, false, false, false, true, true, {"stumpSound"}},

        // The rows the cockroach and gun modes read from the same table.
        {"Level_6", "Star", 0, 10, false, false, false, false, false, {"centerBonusSound"}},
        {"Level_6", "Heart", 0, 0, false, true, true, false, false, {"centerBonusSound"}},
        {"Level_6", "Rock", 1, 1, false, false, false, false, false, {}},
        {"Level_7", "Rock", 1, 1, false, false, true, false, false, {}},
        {"Level_7", "Star", 0, 10, false, false, true, false, false, {"centerBonusSound"}},
    };
    // The Splinter rows match the bare belt rows of their mode, a miss that ends the run, while
    // Untagged rows expect no consequence at all.
    for (const Row& row : rows) {
        // The tag is a C string, so testing its first character tells the empty tag from a real
        // one.
        SCOPED_TRACE(std::string(row.scene) + " / " + (*row.tag ? row.tag : "bare belt"));
        Enter(row.scene, row.tag);
        const int score0 = Score();
        const int stars0 = Stars();
        StrikeOnce();
        // Fetched once and kept, because the loop below searches the same record for each watched
        // clip.
        const auto heard = Heard();

        EXPECT_FALSE(ToolController::isCut) << "the request is taken";
        EXPECT_EQ(Score() - score0, row.points);
        EXPECT_EQ(Stars() - stars0, row.stars);
        EXPECT_EQ(TimeController::Instance->isSlowMo, row.slowMo);
        EXPECT_EQ(gm->isAddHeart, row.heart);
        EXPECT_EQ(gm->heart->activeSelf(), row.heart) << "held-heart icon";
        EXPECT_EQ(tool.woodBeside->activeSelf(), row.miss);
        EXPECT_EQ(gm->isGameOver, row.fatal);
        EXPECT_EQ(tool.pusher->activeSelf(), row.crush) << "the pusher flies only after a crush";
        // The broken model is a child of the item, so it may be read only while the item exists;
        // nails and the bare belt have none.
        if (itemRef && item.smashed) {
            EXPECT_EQ(item.smashed->activeSelf(), row.crush) << "broken model shown";
        }
        // Checks both ways: listed clips must be heard and the others must not.
        for (const std::string& family : kWatchedSounds) {
            const bool expected = std::find(row.sounds.begin(), row.sounds.end(), family) != row.sounds.end();
            EXPECT_EQ(test::HeardFrom(heard, family), expected) << family;
        }
        const std::string tag = row.tag;
        if (tag == "Dynamite") {
            EXPECT_FALSE(itemRef) << "struck dynamite is removed";
        }
        if (tag == "Nail") {
            ASSERT_TRUE(itemRef);
            // Driven, and in the axe mode then split: a split piece is never an item.
            EXPECT_EQ(itemRef->tag, std::string(row.scene) == "Level_1" ? "Untagged" : "Player");
        }
        // The axe splits whatever it meets, dynamite aside.
        if (itemRef) {
            // Layer 11 marks split pieces. Comparing two booleans also proves that the other modes
            // leave the item off that layer.
            EXPECT_EQ(itemRef->layer == 11, std::string(row.scene) == "Level_1") << "split";
        }
    }
}

// The request is a flag, not a counter, so setting it twice leaves one request. Six frames give a
// wrongly kept second strike time to score, yet the cup must add just 1 point.
TEST_F(Strike, TwoRequestsBeforeAStepAreOneStrike) {
    Enter("Level_2", "Cup");
    const int score0 = Score();
    ToolController::isCut = true;
    ToolController::isCut = true;
    StepFrames(6);
    EXPECT_EQ(Score() - score0, 1);
}

// Driving the nail changes its tag to "Player" and its layer to 12. The second strike must then
// neither score again nor count as a miss.
TEST_F(Strike, ADrivenNailStruckAgainIsNoMiss) {
    Enter("Level_2", "Nail");
    StrikeOnce();
    ASSERT_TRUE(itemRef);
    Nail* nail = itemRef->GetComponent<Nail>();
    EXPECT_EQ(itemRef->tag, "Player");
    EXPECT_EQ(itemRef->layer, 12);
    EXPECT_TRUE(nail->nailColl->isTrigger);
    // Being kinematic, the nail is not moved by gravity or contacts and holds its driven height.
    EXPECT_TRUE(nail->nailRB->isKinematic);
    EXPECT_NEAR(itemRef->transform().position().y, Nail::kDrivenHeight, 1e-4f);
    // Taken after the first strike, so the nail's own point and star are already included.
    const int score = Score();
    const int stars = Stars();
    Heard();

    StrikeOnce();
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(Stars(), stars);
    EXPECT_FALSE(tool.woodBeside->activeSelf());
    EXPECT_FALSE(gm->isGameOver);
    // The table gives stumpSound as the miss sound of Level_2, so its silence shows that no miss
    // was registered.
    EXPECT_FALSE(test::HeardFrom(Heard(), "stumpSound"));
}

// Same scene and tag as a table row that loses the run; the held heart is the only difference.
TEST_F(Strike, DynamiteWithAHeldHeartSpendsTheHeartAndTheRunGoesOn) {
    Enter("Level_2", "Dynamite");
    gm->isAddHeart = true;
    StrikeOnce();
    EXPECT_FALSE(itemRef);
    EXPECT_FALSE(gm->isAddHeart);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_TRUE(tool.user->explosonParticle->activeSelf());
    // Comes on top of the three frames of StrikeOnce, so the 1.5 s mark has passed with a small
    // margin.
    Advance(1.6f);
    EXPECT_FALSE(tool.user->explosonParticle->activeSelf()) << "the blast is hidden 1.5 s later";
}

// The zone flag suppresses only the wood marker: the miss sound and the lost run stay as in the
// table's bare belt row.
TEST_F(Strike, MissAfterTheGameOverZoneShowsNoWoodBeside) {
    Enter("Level_1", "");
    gm->isGameOverZone = true;
    StrikeOnce();
    EXPECT_FALSE(tool.woodBeside->activeSelf());
    EXPECT_TRUE(test::HeardFrom(Heard(), "axeMissSound"));
    EXPECT_TRUE(gm->isGameOver);
}

// The stump is a unit box; the cut plane sits at z = 0, so the kept piece (behind the
// plane) is 0.5 - z long when the stump's centre is at z.
TEST_F(Strike, AxePerfectIsAKeptPieceFromPoint4ToPoint6AlongZ) {
    struct Row {
        float kept;
        bool perfect;
    };
    // Both ends of the range count as perfect, and 0.39 and 0.61 probe just outside it.
    for (Row row : {Row{0.4f, true}, Row{0.6f, true}, Row{0.5f, true}, Row{0.39f, false}, Row{0.61f, false}}) {
        SCOPED_TRACE("kept piece " + std::to_string(row.kept));
        // For a kept length of 0.4 the centre is at z = 0.1, so the box spans -0.4 to 0.6 and 0.4
        // lies behind the plane. Pinning matters because a drift of 0.01 would change the outcome.
        Enter("Level_1", "Stump", {0, kBeltTop + 0.5f, 0.5f - row.kept}, Shape::Box, true);
        const int score0 = Score();
        StrikeOnce();
        ASSERT_TRUE(itemRef);
        // Confirms the cut really gave the intended length before the score is judged.
        EXPECT_NEAR(itemRef->GetComponent<MeshRenderer>()->bounds().size().z, row.kept, 1e-4f);
        // The ordinary stump point plus one more for a perfect cut.
        EXPECT_EQ(Score() - score0, row.perfect ? 2 : 1);
        EXPECT_EQ(test::HeardFrom(Heard(), "centerBonusSound"), row.perfect);
        EXPECT_EQ(tool.perfect->currentStateName(), row.perfect ? "Perfect" : "Idle");
    }
}

TEST_F(Strike, AxeSplitGivesTwoPhysicalPiecesRemovedThreeSecondsLater) {
    Enter("Level_1", "Stump", {0, kBeltTop + 0.5f, 0.2f}, Shape::Cylinder);
    // Counted before the strike so that the split can be shown to add exactly one object: the
    // struck item itself becomes the other piece.
    const auto before = rt().AllObjects().size();
    StrikeOnce();
    ASSERT_TRUE(itemRef);
    auto all = rt().AllObjects();
    ASSERT_EQ(all.size(), before + 1) << "one new piece";
    // Relies on the newest object being listed last. A Ref is held so the piece's later removal
    // can be checked.
    Ref<GameObject> other = all.back();
    EXPECT_EQ(itemRef->layer, 11);
    EXPECT_EQ(other->layer, 11);
    EXPECT_FALSE(itemRef->GetComponent<CylinderCollider>()->enabled()) << "the whole shape no longer collides";
    EXPECT_NE(itemRef->GetComponent<MeshCollider>(), nullptr);
    ASSERT_NE(other->GetComponent<Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(other->GetComponent<Rigidbody>()->mass, 3);
    EXPECT_NE(other->GetComponent<MeshCollider>(), nullptr);
    // Each side keeps its half and a cap in the wood material.
    auto* mr = itemRef->GetComponent<MeshRenderer>();
    // The original object keeps the side behind the plane at z = 0, with a small tolerance for the
    // cut.
    EXPECT_LT(mr->bounds().max().z, 0.01f);
    EXPECT_EQ(mr->materials.back()->name, "wood");

    // The two advances end at 2.8 s and 3.2 s, bracketing the removal at 3 s.
    Advance(2.8f);
    EXPECT_TRUE(itemRef);
    EXPECT_TRUE(other);
    Advance(0.4f);
    EXPECT_FALSE(itemRef);
    EXPECT_FALSE(other);
}

TEST_F(Strike, AxeCutFacesShowTheLastBonusMaterial) {
    struct Row {
        const char* tag;
        const char* material;
    };
    for (Row row : {Row{"Star", "star"}, Row{"Heart", "heart"}, Row{"Clock", "clock"}}) {
        SCOPED_TRACE(row.tag);
        Enter("Level_1", row.tag);
        StrikeOnce();
        ASSERT_TRUE(itemRef);
        EXPECT_EQ(itemRef->GetComponent<MeshRenderer>()->materials.back()->name, row.material);
        EXPECT_EQ(item.smashed->activeSelf(), false) << "the axe splits a bonus, it does not crush it";

        // A cup split next keeps the bonus material; the first pieces leave the ray's way.
        for (GameObject* o : rt().AllObjects())
            if (o->layer == 11) rt().DestroyImmediate(o);
        // The cup spans z -0.8 to 0.2, so it lies under the ray and across the cut plane. It has
        // its own reference because itemRef still stands for the bonus item.
        Ref<GameObject> cup = BuildItem(rt(), "Cup", {0, kBeltTop + 0.5f, -0.3f}).item;
        StepFrames(3);
        StrikeOnce();
        ASSERT_TRUE(cup);
        // A cup has no bonus material of its own, so this one can only be left over from the
        // earlier strike.
        EXPECT_EQ(cup->GetComponent<MeshRenderer>()->materials.back()->name, row.material);
    }
}

}  // namespace
}  // namespace bs
