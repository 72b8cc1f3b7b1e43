#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "content/Content.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/LogCapture.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StoredKeys.h"
#include "tools/Bullet.h"
#include "tools/DestroyController.h"
#include "tools/GunController.h"
#include "tools/LaserAim.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

int CountFrom(const std::vector<std::string>& heard, const std::string& family) {
    return static_cast<int>(
        std::count_if(heard.begin(), heard.end(), [&](const std::string& c) { return c.rfind(family, 0) == 0; }));
}

// The real "Level_7" with its spawner off and the belt standing still, so only the
// items a test places are in the gun's line.
class Gun : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        log = std::make_unique<test::LogCapture>(dataDir + "/gun.log");
        Enter();
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }

    void Enter() {
        BuildPersistentServices(rt());
        LoadScene("Level_7");
        StepFrames(1);
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
        gm->spawnController->SetActive(false);
        gm->conveyorSpeed = 0;
        gun = rt().FindObjectOfType<GunController>();
        laser = rt().FindObjectOfType<LaserAim>();
        ASSERT_TRUE(gun && laser);
        ASSERT_EQ(gun->bullets.size(), 2u);
        ASSERT_EQ(gun->bulletSpawnTransforms.size(), 2u);
        StepFrames(2);
        Heard();
    }

    Vector3 Aim() const { return laser->laserPos->transform().position(); }
    // An item resting on the still belt, `across` units from the belt's middle towards the gun.
    GameObject* Place(const std::string& path, float across = 0) {
        GameObject* o = rt().Instantiate(path);
        EXPECT_TRUE(o) << path;
        if (!o) return nullptr;
        o->transform().SetPosition({across, 1.6f, Aim().z});
        return o;
    }
    void Settle() { Advance(0.6f); }
    GameObject* BulletObj(size_t i) { return gun->bullets[i].get(); }
    Vector3 Muzzle(size_t i) { return gun->bulletSpawnTransforms[i]->transform().position(); }
    bool Smashed(GameObject* item) {
        auto* dc = item->GetComponent<DestroyController>();
        return dc && dc->smashedCup && dc->smashedCup->activeSelf();
    }
    float LaserLength() const {
        const auto& p = laser->laserLine->positions;
        return (p[1] - p[0]).Length();
    }
    void HoldTrigger() {
        Ref<Button> b = rt().Find("KickButton")->GetComponent<Button>();
        b->Press();
        held = b;
    }
    void LetGo() {
        if (held) held->Release(true);
        held.reset();
    }

    std::unique_ptr<test::LogCapture> log;
    GameManager* gm = nullptr;
    GunController* gun = nullptr;
    LaserAim* laser = nullptr;
    Ref<Button> held;
};

TEST_F(Gun, AVolleyLaunchesPooledBulletsAndOnlyMovesOnesStillInFlight) {
    gun->Shoot();
    StepFrames(1);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        GameObject* b = BulletObj(i);
        EXPECT_TRUE(b->activeSelf());
        EXPECT_EQ(b->transform().parent(), nullptr) << "flies free of the gun";
        EXPECT_NEAR(b->GetComponent<Rigidbody>()->velocity().x, -Bullet::kForce * 0.02f / 10.0f, 0.5f);
        EXPECT_LT(b->transform().position().x, Muzzle(i).x) << "across the belt, along -x";
    }
    EXPECT_EQ(CountFrom(Heard(), "shootSong"), 1);

    // Bullet 0 is back in the pool; bullet 1 is in flight, slowed so a relaunch would show.
    Advance(0.2f);
    BulletObj(0)->SetActive(false);
    BulletObj(1)->GetComponent<Rigidbody>()->SetVelocity({-3, 0, 0});
    StepFrames(1);
    gun->Shoot();
    EXPECT_NEAR((BulletObj(1)->transform().position() - Muzzle(1)).Length(), 0, 1e-4f) << "moved back";
    StepFrames(2);
    EXPECT_NEAR(BulletObj(1)->GetComponent<Rigidbody>()->velocity().x, -3, 0.05f) << "keeps its velocity";
    EXPECT_NEAR(BulletObj(0)->GetComponent<Rigidbody>()->velocity().x, -20, 0.5f) << "launched anew";

    // The first flight's timer ends bullet 1; bullet 0 flies its full half second.
    Advance(0.3f);
    EXPECT_FALSE(BulletObj(1)->activeSelf());
    EXPECT_TRUE(BulletObj(0)->activeSelf());
    Advance(0.25f);
    EXPECT_FALSE(BulletObj(0)->activeSelf());
}

TEST_F(Gun, HoldingTheButtonFiresOneVolleyPerFiringClipUntilReleased) {
    HoldTrigger();
    Advance(1.0f);
    // Volleys at the clip's start and at every 0.3 s repeat.
    const int whileHeld = CountFrom(Heard(), "shootSong");
    EXPECT_GE(whileHeld, 3);
    EXPECT_LE(whileHeld, 4);
    EXPECT_TRUE(ToolController::toolAnim->GetBool("IsKick"));
    LetGo();
    Advance(1.0f);
    EXPECT_EQ(CountFrom(Heard(), "shootSong"), 0);
    EXPECT_EQ(ToolController::toolAnim->currentStateName(), "Idle");
}

// However fast the belt runs, a held trigger leaves no gap a target can ride through:
// the firing keeps pace with the belt.
TEST_F(Gun, AHeldTriggerBreaksEveryCanThatRidesThroughTheLineAtAnyBeltSpeed) {
    for (float speed : {2.0f, 4.0f, 7.0f}) {
        SCOPED_TRACE(speed);
        std::vector<GameObject*> cans;
        for (int i = 0; i < 6; ++i) {
            // Upstream of the line, spaced so that each crosses it at a different phase
            // of the firing.
            GameObject* can = Place("Items/Level_7/Can_1");
            ASSERT_TRUE(can);
            can->transform().SetPosition({0, 1.6f, Aim().z - 1.5f - 0.37f * static_cast<float>(i)});
            cans.push_back(can);
        }
        Settle();  // they land on the still belt and ride it from now on
        gm->conveyorSpeed = speed;
        HoldTrigger();
        Advance(5.0f / speed);
        LetGo();
        gm->conveyorSpeed = 0;
        for (size_t i = 0; i < cans.size(); ++i) EXPECT_TRUE(Smashed(cans[i])) << "can " << i;
        Advance(2.5f);  // the broken cans go
    }
}

TEST_F(Gun, ABulletThroughTwoItemsBreaksBoth) {
    GameObject* nearCan = Place("Items/Level_7/Can_1", 0.45f);
    GameObject* farCan = Place("Items/Level_7/Watermalon", -0.45f);
    Settle();
    const int score0 = ScoreController::Instance->RunScore();
    const int stars0 = StarController::Instance->starValueInSession;
    gun->Shoot();
    Advance(0.2f);
    EXPECT_TRUE(Smashed(nearCan));
    EXPECT_TRUE(Smashed(farCan));
    // Two bullets crossed both: each item scores once.
    EXPECT_EQ(ScoreController::Instance->RunScore() - score0, 2);
    EXPECT_EQ(StarController::Instance->starValueInSession - stars0, 2);
}

TEST_F(Gun, ABulletOnDynamiteIsTheFatalEventAndStillScores) {
    struct Row {
        bool heartHeld;
        bool over;
    };
    // Both barrels' bullets enter the dynamite in one step: a held heart still saves the run.
    const std::vector<Row> rows{{false, true}, {true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.heartHeld ? "heart held" : "no heart");
        Boot();
        Enter();
        gm->isAddHeart = row.heartHeld;
        GameObject* dynamite = Place("Items/Level_7/Dynamite");
        Settle();
        gun->Shoot();
        Advance(0.2f);
        EXPECT_TRUE(Smashed(dynamite));
        EXPECT_EQ(gm->isGameOver, row.over);
        EXPECT_FALSE(gm->isAddHeart);
        EXPECT_EQ(ScoreController::Instance->RunScore(), 1);
        EXPECT_EQ(StarController::Instance->starValueInSession, 1);
        EXPECT_EQ(CountFrom(Heard(), "explosionSound"), 1);
        EXPECT_EQ(RunRecord::Get().Count(LossCause::ShotDynamite,
                                         row.heartHeld ? FatalOutcome::HeartSpent : FatalOutcome::RunLost),
                  1);
    }
}

TEST_F(Gun, TheBreakSoundFollowsTheTemplateName) {
    struct Row {
        const char* path;
        const char* rename;  // null: the copy keeps its "(Clone)" name
        const char* family;
    };
    const std::vector<Row> rows{
        {"Items/Level_7/Can_1", nullptr, "banksSound"},
        {"Items/Level_7/Watermalon", nullptr, "watermelonSound"},
        {"Items/Level_7/Pumpkin2", nullptr, "watermelonSound"},
        {"Items/Level_7/Can_1", "Can_1", "dishesSoungs"},  // not a template copy
    };
    const std::vector<std::string> families{"banksSound", "watermelonSound", "dishesSoungs"};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.path) + (row.rename ? " renamed" : ""));
        GameObject* item = Place(row.path);
        if (row.rename) item->name = row.rename;
        Settle();
        Heard();
        gun->Shoot();
        Advance(0.2f);
        const auto heard = Heard();
        EXPECT_TRUE(Smashed(item));
        for (const std::string& f : families) EXPECT_EQ(CountFrom(heard, f), f == row.family ? 1 : 0) << f;
        Advance(0.5f);  // the bullets are back in the pool
    }
}

TEST_F(Gun, TheLaserEndsOnWhatIsInLineOrRunsTwentyUnits) {
    struct Row {
        float wall;  // distance of a wall along the aim; 0 for none
        float length;
    };
    const std::vector<Row> rows{{5, 5}, {0, 20}, {30, 30}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wall);
        Ref<GameObject> wall;
        if (row.wall > 0) {
            wall = rt().CreateObject("Wall");
            // Its near face at the distance; static, so nothing moves it.
            wall->transform().SetPosition(Aim() + Vector3{-(row.wall + 0.5f), 0, 0});
            wall->AddComponent<BoxCollider>()->size = {1, 1, 1};
        } else {
            gun->Shoot();  // the gun's own bullets fly along the line, out of its sight
        }
        StepFrames(3);
        EXPECT_NEAR(LaserLength(), row.length, 0.01f);
        EXPECT_NEAR(laser->laserLine->positions[0].x, Aim().x, 1e-4f);
        if (wall) rt().DestroyImmediate(wall.get());
        Advance(0.6f);
    }
}

TEST_F(Gun, AShotWhileTheRunIsOverFiresNothingAndStopsTheFiring) {
    HoldTrigger();
    Advance(0.1f);
    ASSERT_EQ(CountFrom(Heard(), "shootSong"), 1);
    gm->ActivateHeart();
    ASSERT_TRUE(gm->isGameOver);
    Advance(0.5f);  // the next firing keyframe comes and goes
    EXPECT_FALSE(ToolController::toolAnim->GetBool("IsKick"));
    EXPECT_EQ(CountFrom(Heard(), "shootSong"), 0);
    for (size_t i = 0; i < 2; ++i) EXPECT_FALSE(BulletObj(i)->activeSelf()) << "no bullet launched again " << i;
    LetGo();
}

TEST_F(Gun, TheGunFiresAgainAfterASpentHeartAndAfterAContinue) {
    gm->isAddHeart = true;
    gm->ActivateHeart();
    Advance(2.0f);
    ASSERT_FALSE(gm->isGameOver);
    HoldTrigger();
    Advance(0.4f);
    EXPECT_GE(CountFrom(Heard(), "shootSong"), 1) << "after the heart";
    LetGo();
    Advance(0.5f);

    gm->ActivateHeart();
    Advance(1.5f);
    rt().settings().SetInt("Star", 1000);
    gm->Continue();
    ASSERT_FALSE(gm->isGameOver);
    Advance(2.0f);
    Heard();
    HoldTrigger();
    Advance(0.4f);
    EXPECT_GE(CountFrom(Heard(), "shootSong"), 1) << "after the continue";
    LetGo();
}

TEST_F(Gun, MissingMuzzlesLeaveTheirBulletsInThePool) {
    gun->bulletSpawnTransforms.pop_back();
    gun->Shoot();
    StepFrames(2);
    EXPECT_TRUE(BulletObj(0)->activeSelf());
    EXPECT_FALSE(BulletObj(1)->activeSelf());
    EXPECT_EQ(log->RecentCount("GunController"), 1);
    gun->Shoot();
    EXPECT_EQ(log->RecentCount("GunController"), 1) << "said once";
}

// The simple player holds fire on targets and lets dynamite ride past.
class GunAutoplay : public test::RuntimeFixture {};

TEST_F(GunAutoplay, ScoresTenPointsInAMinute) {
    for (uint64_t seed : {1u, 7u}) {
        SCOPED_TRACE(seed);
        Boot(seed);
        BuildPersistentServices(rt());
        LoadScene("Level_7");
        ASSERT_TRUE(RunAutoplay(rt(), 60.0f));
        const int best = rt().settings().GetInt(keys::BestScoreA("Level_7")) +
                         rt().settings().GetInt(keys::BestScoreB("Level_7"));
        const int running = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
        EXPECT_GE(std::max(best, running), 10);
    }
}

}  // namespace
}  // namespace bs
