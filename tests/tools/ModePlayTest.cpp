// The mode scenes as a player meets them: what a strike leaves on the belt must not
// lose the run, and what breaks must visibly fall apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/physics.h"
#include "platform/math.h"
#include "platform/render.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "services/StoredKeys.h"
#include "tools/Layers.h"
#include "tools/ForceController.h"
#include "tools/SawController.h"
#include "tools/SneakerTapController.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs::test {
namespace {

class ModePlay : public RuntimeFixture {
protected:
    // A mode scene after its tutorial, with the spawner off so that only the items a
    // test drops ride the belt.
    void Enter(const std::string& scene) {
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        rt().settings().SetInt(keys::Tutorial(scene), 1);
        LoadScene(scene);
        StepFrames(2);
        gm = GameManager::Instance.get();
        ASSERT_NE(gm, nullptr);
        gm->spawnController->SetActive(false);
    }

    // An item dropped onto the still belt right under the tool, settled.
    Ref<GameObject> DropUnderTool(const std::string& path) {
        gm->conveyorSpeed = 0;
        Ref<GameObject> item = rt().Instantiate(path, {0, 1.55f, 0}, Quaternion::Identity());
        Advance(0.5f);
        return item;
    }

    void Strike() {
        ToolController::isCut = true;
        StepFrames(2);
    }

    std::vector<GameObject*> OnLayer(int layer) const {
        std::vector<GameObject*> out;
        for (GameObject* o : h.runtime->AllObjects())
            if (o->layer == layer && o->activeInHierarchy()) out.push_back(o);
        return out;
    }

    GameManager* gm = nullptr;
};

float CentreZ(GameObject* o) { return o->GetComponent<MeshRenderer>()->bounds().center.z; }

// The two halves of a chopped stump are debris: untagged, on the split layer, each a
// body with a hull, parting along the cut; riding past the game-over zone loses nothing.
TEST_F(ModePlay, AChoppedStumpFallsApartAndItsHalvesLoseNothing) {
    Enter("Level_1");
    DropUnderTool("Items/Stump");
    const int score0 = ScoreController::Instance->RunScore();
    Strike();
    ASSERT_GT(ScoreController::Instance->RunScore(), score0) << "the chop scored";
    std::vector<GameObject*> pieces = OnLayer(layers::kAxePieces);
    ASSERT_EQ(pieces.size(), 2u);
    std::vector<Ref<GameObject>> halves(pieces.begin(), pieces.end());
    for (GameObject* piece : pieces) {
        SCOPED_TRACE(piece->name);
        EXPECT_EQ(piece->tag, "Untagged");
        ASSERT_NE(piece->GetComponent<Rigidbody>(), nullptr);
        auto* hull = piece->GetComponent<MeshCollider>();
        ASSERT_NE(hull, nullptr);
        EXPECT_TRUE(hull->enabled());
        EXPECT_NE(piece->transform().parent(), nullptr) << "both halves ride the belt";
    }
    const float gap0 = std::fabs(CentreZ(pieces[0]) - CentreZ(pieces[1]));

    gm->conveyorSpeed = 2;
    Advance(0.5f);
    ASSERT_TRUE(halves[0] && halves[1]);
    EXPECT_GT(std::fabs(CentreZ(halves[0].get()) - CentreZ(halves[1].get())), gap0 + 0.1f) << "the halves part";

    // Both halves ride through the game-over zone (z 3.6) before their removal at 3 s.
    Advance(2.0f);
    ASSERT_TRUE(halves[0] && halves[1]);
    EXPECT_GT(CentreZ(halves[0].get()), 3.9f);
    EXPECT_GT(CentreZ(halves[1].get()), 3.9f);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_FALSE(gm->isGameOverZone);
}

// The strike's ray looks past the debris of a split: a next stump behind the halves is
// chopped, not the halves again.
TEST_F(ModePlay, TheNextBlowMeetsTheNextStumpNotTheHalves) {
    Enter("Level_1");
    DropUnderTool("Items/Stump");
    Strike();
    ASSERT_EQ(OnLayer(layers::kAxePieces).size(), 2u);
    // A second stump under the tool, beyond the halves along the blow, struck at once.
    Ref<GameObject> next = rt().Instantiate("Items/Stump", {-0.4f, 1.35f, 0}, Quaternion::Identity());
    const int score0 = ScoreController::Instance->RunScore();
    Strike();
    EXPECT_GT(ScoreController::Instance->RunScore(), score0);
    EXPECT_EQ(OnLayer(layers::kAxePieces).size(), 4u) << "the new stump split, the old halves not again";
    EXPECT_FALSE(gm->isGameOver);
}

// A crushed item is no item: broken, it rides into the game-over zone without losing the
// run, and its chunks fly under the tool's push.
TEST_F(ModePlay, CrushedItemsLoseNothingAndTheirChunksAreThrown) {
    struct Row {
        const char* scene;
        const char* item;
    };
    for (Row row : {Row{"Level_5", "Items/Waffle"}, Row{"Level_5", "Items/Plate"}, Row{"Level_3", "Items/Stone"},
                    Row{"Level_2", "Items/Star"}}) {
        SCOPED_TRACE(std::string(row.scene) + " " + row.item);
        Boot(3);
        Enter(row.scene);
        Ref<GameObject> item = DropUnderTool(row.item);
        ASSERT_TRUE(item);
        GameObject* broken = item->transform().Find("Broken") ? &item->transform().Find("Broken")->gameObject() : nullptr;
        ASSERT_NE(broken, nullptr);
        std::vector<Ref<GameObject>> chunks;
        std::vector<Vector3> rest;
        for (Transform* c : broken->transform().children()) {
            chunks.push_back(&c->gameObject());
            rest.push_back(c->localPosition);
        }
        ASSERT_FALSE(chunks.empty());
        Strike();
        ASSERT_TRUE(broken->activeSelf()) << "crushed";
        EXPECT_EQ(item->tag, "Untagged");

        gm->conveyorSpeed = 2;
        Advance(0.3f);
        float moved = 0;
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i]) moved = std::max(moved, (chunks[i]->transform().localPosition - rest[i]).Length());
        EXPECT_GT(moved, 0.2f) << "the push throws the chunks";
        for (auto& c : chunks) {
            ASSERT_TRUE(c);
            EXPECT_EQ(c->layer, layers::kIgnoreRaycast) << "no strike meets the debris";
        }

        // From z 0 to the zone at 3.6 takes 1.8 s of the 2 s before the removal.
        Advance(1.6f);
        EXPECT_FALSE(gm->isGameOver);
        EXPECT_FALSE(gm->isGameOverZone);
    }
}

// The dishes mode drops a waffle 1.2 behind the spawn point, one of them from 1 above
// it. Wherever the two belt segments stand in their cycle, the waffle lands on the belt
// and rides it upright, where the blow can reach it.
TEST_F(ModePlay, ADroppedWaffleLandsOnTheBeltWhereverTheSegmentsStand) {
    Enter("Level_5");
    const Vector3 drop = rt().Find("SpawnPoint")->transform().position() + Vector3{0, 1, -1.2f};
    // Belt positions a unit apart across one cycle of the segments (two segment lengths).
    const float cycle = 2 * std::fabs(rt().Find("Conveyor1")->transform().position().z -
                                      rt().Find("Conveyor2")->transform().position().z);
    const int phases = static_cast<int>(cycle);
    for (int i = 0; i < phases; ++i) {
        SCOPED_TRACE("belt phase " + std::to_string(i));
        gm->conveyorSpeed = (i == 0 ? 0.5f : 1.0f) / 0.5f;
        Advance(0.5f);
        gm->conveyorSpeed = 0;
        Ref<GameObject> waffle = rt().Instantiate("Items/Waffle", drop, Quaternion::Identity());
        Advance(1.0f);
        ASSERT_TRUE(waffle);
        const Bounds b = waffle->GetComponent<BoxCollider>()->bounds();
        EXPECT_GT(b.min().y, 0.97f) << "on the belt's top";
        EXPECT_LT(b.min().y, 1.05f);
        ASSERT_NE(waffle->transform().parent(), nullptr);
        EXPECT_EQ(waffle->transform().parent()->gameObject().tag, "Conveyor");
        rt().DestroyImmediate(waffle.get());
    }
}

// An item with two colliders (a waffle's body and its settle trigger) that rides past the
// tool got past it once: with a heart held, the heart is spent and the run goes on.
TEST_F(ModePlay, AWaffleRidingIntoTheZoneCostsTheHeldHeartOnly) {
    Enter("Level_5");
    gm->isAddHeart = true;
    gm->conveyorSpeed = 0;
    rt().Instantiate("Items/Waffle", {0, 1.4f, 2.4f}, Quaternion::Identity());
    Advance(0.5f);
    gm->conveyorSpeed = 2;
    Advance(1.5f);
    EXPECT_TRUE(gm->isGameOverZone) << "it reached the zone";
    EXPECT_FALSE(gm->isAddHeart) << "the heart is spent";
    EXPECT_FALSE(gm->isGameOver) << "and only the heart";
}

// A copy of a mode's tool takes its scene's own pusher, stamp check point or aiming point,
// as the scene hands them over, whatever else lives in the scene at the time.
TEST_F(ModePlay, AToolCopyIsWiredByItsSceneNotByWhatItFindsThere) {
    {
        SCOPED_TRACE("hammer");
        Enter("Level_2");
        auto* tool = rt().FindObjectOfType<ToolController>();
        ASSERT_NE(tool, nullptr);
        Ref<GameObject> pusher = tool->force;
        ASSERT_TRUE(pusher);
        // A second pusher that a search of the scene would meet as well.
        GameObject* decoy = rt().CreateObject("Pusher");
        decoy->AddComponent<ForceController>();
        decoy->SetActive(false);
        GameObject* copy = rt().Instantiate("Tools/Level_2/Hammer_1");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetComponent<ToolController>()->force.get(), pusher.get());
        EXPECT_EQ(rt().FindObjectOfType<ToolUser>()->toolController.get(), copy->GetComponent<ToolController>());
    }
    {
        SCOPED_TRACE("sneaker");
        Boot();
        Enter("Level_6");
        Ref<SneakerTapController> check = rt().FindObjectOfType<SneakerTapController>();
        ASSERT_TRUE(check);
        check->gameObject().SetActive(false);
        rt().CreateObject("OtherCheckPoint")->AddComponent<SneakerTapController>();
        GameObject* copy = rt().Instantiate("Tools/Level_6/Sneaker_1");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetComponent<ToolController>()->sneakerTapController.get(), check.get());
    }
    {
        SCOPED_TRACE("saw");
        Boot();
        Enter("Level_4");
        Ref<SawController> aim = rt().FindObjectOfType<SawController>();
        ASSERT_TRUE(aim);
        aim->gameObject().SetActive(false);
        auto* other = rt().CreateObject("OtherAim")->AddComponent<SawController>();
        GameObject* copy = rt().Instantiate("Tools/Level_4/Saw_1");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(aim->saw.get(), copy);
        EXPECT_FALSE(other->saw);
    }
}

}  // namespace
}  // namespace bs::test
