#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/Content.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/SawController.h"
#include "tools/StumpMove.h"

namespace bs {
namespace {

constexpr float kLogY = 1.85f;
constexpr float kAimZ = -0.5f;

bool HeardClip(const std::vector<std::string>& heard, const std::string& clip) {
    return std::find(heard.begin(), heard.end(), clip) != heard.end();
}

// The saw scene with no rings dropped by the spawner: each test lays its own.
class Saw : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        BuildPersistentServices(rt());
        LoadScene("Level_4");
        rt().Find("SpawnController")->SetActive(false);
        StepFrames(1);
        saw = rt().FindObjectOfType<SawController>();
        ASSERT_TRUE(saw);
        ASSERT_TRUE(saw->saw);
        gm = GameManager::Instance.get();
        kick = rt().Find("KickButton")->GetComponent<Button>();
        Heard();
    }

    // A ring of `path` on the log under the aiming line, centred at z.
    Ref<GameObject> RingAt(const std::string& path, float z) {
        GameObject* ring = rt().Instantiate(path);
        EXPECT_TRUE(ring) << path;
        if (!ring) return {};
        StepFrames(1);
        GameObject* log = nullptr;
        for (const RaycastHit& h : rt().physics().RaycastAll({0.95f, kLogY, z}, {-1, 0, 0}, 5))
            if (h.gameObject->CompareTag("Stump")) log = h.gameObject;
        EXPECT_TRUE(log) << "no log at z " << z;
        if (log) ring->transform().SetParent(&log->transform());
        ring->transform().SetPosition({0, kLogY, z});
        return ring;
    }

    GameObject* LogUnderSaw() {
        for (const RaycastHit& h : rt().physics().RaycastAll({0.95f, kLogY, kAimZ}, {-1, 0, 0}, 5))
            if (h.gameObject->CompareTag("Stump")) return h.gameObject;
        return nullptr;
    }

    void Hold() { kick->Press(); }
    void Let() { kick->Release(true); }

    // Steps frames until `done`, for at most `seconds`; the game time when it held.
    template <class Done>
    double Until(Done done, float seconds) {
        const double start = rt().gameTime();
        while (rt().gameTime() - start < seconds) {
            StepFrames(1);
            if (done()) return rt().gameTime();
        }
        return -1;
    }

    int Score() const { return ScoreController::Instance->RunScore(); }
    int Stars() const { return StarController::Instance->starValueInSession; }
    float Warning() const { return saw->gameOverIndicator->color.a; }
    int Pieces() {
        int n = 0;
        for (GameObject* o : rt().AllObjects())
            if (o->name.find("(piece)") != std::string::npos && o->activeInHierarchy()) ++n;
        return n;
    }

    SawController* saw = nullptr;
    GameManager* gm = nullptr;
    Ref<Button> kick;
};

TEST_F(Saw, AHeldCycleOnAPointRingCutsAtSevenTenthsAndEndsAtNineTenths) {
    Advance(1.0f);
    Ref<GameObject> ring = RingAt("Saw/PoinRing", kAimZ);
    const double pressed = rt().gameTime();
    Hold();
    const double cut = Until([&] { return Score() == 1; }, 1.0f);
    const double ended = Until([&] { return !saw->isCuting; }, 1.0f);
    Let();

    // The first contact frame ends one frame after the press; the cut needs a physics step.
    EXPECT_NEAR(cut - pressed, 0.7 + 1.0 / 60, 0.035);
    EXPECT_NEAR(ended - pressed, 0.9 + 1.0 / 60, 0.02);
    EXPECT_EQ(Score(), 1);
    EXPECT_EQ(Stars(), 1);
    EXPECT_FALSE(ring) << "the cut ring is removed";
    EXPECT_EQ(Pieces(), 1);
    EXPECT_TRUE(HeardClip(Heard(), "sawSound"));
    EXPECT_FALSE(gm->isGameOver);

    // The cycle's end: button hidden, aiming point back at rest under "Controllers", the
    // saw gliding home; then the button returns.
    EXPECT_FALSE(kick->gameObject().activeSelf());
    EXPECT_FALSE(SawController::isPressed);
    EXPECT_EQ(saw->transform().parent(), &rt().Find("Controllers")->transform());
    EXPECT_NEAR(Vector3::Distance(saw->transform().position(), {0.95f, 2, -0.5f}), 0, 1e-4f);
    EXPECT_EQ(saw->saw->transform().parent(), nullptr);
    EXPECT_GT(Until([&] { return kick->gameObject().activeSelf(); }, 1.0f), 0);
    EXPECT_NEAR(Vector3::Distance(saw->saw->transform().position(), {1, 3, -0.5f}), 0, 0.03f);
}

// The look of a cut: the teeth sink past the log's middle and sawdust flies while they
// bite; both stop with the cut.
TEST_F(Saw, TheBladeBitesDeepIntoTheLogWithSawdustWhileItCuts) {
    Advance(1.0f);
    RingAt("Saw/PoinRing", kAimZ);
    Hold();
    Until([&] { return saw->tempCounter >= 0.5f; }, 1.0f);
    GameObject* log = LogUnderSaw();
    GameObject* disc = rt().Find("Disc");
    ASSERT_TRUE(log && disc);
    const Bounds wood = log->GetComponent<MeshRenderer>()->bounds();
    const Bounds blade = disc->GetComponent<MeshRenderer>()->bounds();
    EXPECT_LT(blade.min().x, wood.center.x) << "the teeth reach past the log's middle";
    EXPECT_LT(blade.min().y, wood.max().y - 0.2f) << "and sink below its top";
    EXPECT_TRUE(rt().Find("SawDust"));
    Until([&] { return !saw->isCuting; }, 1.0f);
    Let();
    StepFrames(1);
    EXPECT_FALSE(rt().Find("SawDust"));
}

TEST_F(Saw, EachRingKindCutHasItsReward) {
    struct Row {
        const char* ring;
        int points, stars;
        bool slowMo, heart, starEffect;
    };
    const std::vector<Row> rows{
        {"Saw/PoinRing", 1, 1, false, false, false},
        {"Saw/TimeRing", 0, 0, true, false, false},
        {"Saw/StarRing", 0, 10, false, false, true},
        {"Saw/HeartRing", 0, 0, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ring);
        TearDown();
        SetUp();
        Advance(1.0f);
        RingAt(row.ring, kAimZ);
        Hold();
        Advance(1.0f);
        Let();
        EXPECT_EQ(Score(), row.points);
        EXPECT_EQ(Stars(), row.stars);
        EXPECT_EQ(TimeController::Instance->isSlowMo, row.slowMo);
        EXPECT_EQ(gm->isAddHeart, row.heart);
        EXPECT_EQ(rt().Find("HeartIcon") != nullptr, row.heart);
        EXPECT_EQ(Pieces(), 1) << "every reward ring is cut";
        GameObject* effect = rt().Find("SawStar(Clone)");
        EXPECT_EQ(effect != nullptr, row.starEffect);
        if (effect) {
            EXPECT_NEAR(effect->transform().position().x, -0.76f, 1e-4f);
            EXPECT_NEAR(effect->transform().position().y, 2.08f, 1e-4f);
        }
        if (row.slowMo) {
            EXPECT_FLOAT_EQ(StumpMove::stumpSpeed, 0.6f) << "the logs slow down";
        }
        EXPECT_FALSE(gm->isGameOver);
    }
}

TEST_F(Saw, PressingOverTheBareLogIsAMissThatSpendsTheHeartOnce) {
    for (bool heart : {false, true}) {
        SCOPED_TRACE(heart ? "heart held" : "no heart");
        TearDown();
        SetUp();
        Advance(1.0f);
        ASSERT_TRUE(LogUnderSaw());
        gm->isAddHeart = heart;
        Hold();
        StepFrames(2);
        EXPECT_TRUE(HeardClip(Heard(), "stumpSound"));
        EXPECT_FALSE(gm->isAddHeart);
        EXPECT_EQ(gm->isGameOver, !heart);
        // Held through the whole cycle: the frames after the miss must not take the run too.
        Advance(1.2f);
        Let();
        EXPECT_EQ(gm->isGameOver, !heart);
        EXPECT_EQ(Score(), 0);
        EXPECT_EQ(Pieces(), 0);
        EXPECT_EQ(RunRecord::Get().Count(LossCause::SawOnBareLog,
                                         heart ? FatalOutcome::HeartSpent : FatalOutcome::RunLost),
                  1);
        EXPECT_EQ(RunRecord::Get().events().size(), 1u);
    }
}

TEST_F(Saw, ReleasingAfterHalfASecondCutsNothingAndTheSawGlidesBack) {
    Advance(1.0f);
    Ref<GameObject> ring = RingAt("Saw/PoinRing", kAimZ);
    const double pressed = rt().gameTime();
    Hold();
    Advance(0.5f);
    Let();
    EXPECT_NEAR(saw->tempCounter, 0.5f, 0.02f);
    const double ended = Until([&] { return !saw->isCuting; }, 1.0f);
    EXPECT_NEAR(ended - pressed, 0.9, 0.03) << "the cycle still ends at 0.9 s";
    EXPECT_GT(Until([&] { return kick->gameObject().activeSelf(); }, 1.0f), 0);
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Pieces(), 0);
    EXPECT_TRUE(ring);
    EXPECT_FALSE(gm->isGameOver);
    EXPECT_NEAR(Vector3::Distance(saw->saw->transform().position(), {1, 3, -0.5f}), 0, 0.03f);
}

TEST_F(Saw, ADynamiteRingExplodesWheneverThePressMeetsIt) {
    // Met at once, or after a stretch of press over empty space before a log's head.
    for (float lead : {0.0f, 0.4f}) {
        SCOPED_TRACE(lead);
        TearDown();
        SetUp();
        for (GameObject* log : rt().FindGameObjectsWithTag("Stump")) rt().DestroyImmediate(log);
        // The log's head stops `lead` seconds of travel short of the aiming line.
        const float head = lead == 0 ? 1.0f : kAimZ - 0.2f - lead * StumpMove::stumpSpeed;
        rt().Instantiate("Saw/Log", {0, kLogY, head - 3}, Quaternion::Euler(90, 0, 0));
        StepFrames(1);
        Ref<GameObject> ring = RingAt("Saw/DynamiteRing", lead == 0 ? kAimZ : head - 0.1f);
        Hold();
        const double pressed = rt().gameTime();
        const double blown = Until([&] { return !ring; }, 1.0f);
        Let();
        ASSERT_GT(blown, 0);
        if (lead > 0) {
            EXPECT_GT(blown - pressed, 0.2) << "well past the first contact window";
        }
        EXPECT_TRUE(rt().Find("ExplosionParticle"));
        EXPECT_TRUE(HeardClip(Heard(), "explosionSound"));
        EXPECT_TRUE(gm->isGameOver);
        EXPECT_EQ(Pieces(), 0);
        EXPECT_EQ(RunRecord::Get().Count(LossCause::SawOnDynamite, FatalOutcome::RunLost), 1);
    }
}

TEST_F(Saw, TheCutOffEndFallsWithWhatRidesOnIt) {
    Advance(1.5f);
    Ref<GameObject> under = RingAt("Saw/PoinRing", kAimZ);
    Ref<GameObject> ahead = RingAt("Saw/StarRing", 0.6f);
    // A whole log in front of the cut rides on by itself (glued to the falling end it
    // would swing back over the saw); the clearing strip on layer 12 lies on the same
    // line and stays.
    Ref<GameObject> front = rt().Instantiate("Saw/Log", {0, kLogY, 4.5f}, Quaternion::Euler(90, 0, 0));
    Ref<GameObject> strip = rt().Find("LogEnd");
    Ref<GameObject> kept = LogUnderSaw();
    StepFrames(1);
    Hold();
    ASSERT_GT(Until([&] { return Pieces() == 1; }, 1.0f), 0);
    Let();
    GameObject* piece = nullptr;
    for (GameObject* o : rt().AllObjects())
        if (o->name.find("(piece)") != std::string::npos) piece = o;
    ASSERT_TRUE(piece);
    Ref<GameObject> pieceRef = piece;
    const float startY = piece->transform().position().y;
    StepFrames(1);

    EXPECT_FALSE(ahead) << "rings on the cut-off end go with it";
    EXPECT_EQ(Stars(), 1) << "and give nothing";
    ASSERT_TRUE(front);
    EXPECT_EQ(front->transform().parent(), nullptr);
    EXPECT_NE(front->GetComponent<Rigidbody>(), nullptr);
    const float frontZ = front->transform().position().z;
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->transform().parent(), nullptr);
    ASSERT_TRUE(kept) << "the log behind the cut stays";
    EXPECT_TRUE(kept->GetComponent<Rigidbody>());
    EXPECT_NE(kept->transform().parent(), &piece->transform());

    Advance(1.0f);
    EXPECT_LT(piece->transform().position().y, startY - 0.3f) << "the end falls";
    EXPECT_TRUE(piece->GetComponent<MeshCollider>()) << "and lands once it has a shape";
    EXPECT_GT(kept->transform().position().y, kLogY - 0.01f) << "the kept log does not";
    Advance(3.2f);
    EXPECT_FALSE(pieceRef) << "removed 4 s after the cut";
    ASSERT_TRUE(front);
    EXPECT_NEAR(front->transform().position().z, frontZ + 4.2f * 0.95f, 0.1f) << "the log ahead rides on";
    EXPECT_NEAR(front->transform().position().y, kLogY, 0.01f);
}

TEST_F(Saw, TheWarningFillsInSixSecondsAndClearsAtTheCycleEnd) {
    // From the start of the run: a second's lead-in, then five seconds of fade.
    EXPECT_FLOAT_EQ(Warning(), 0);
    Advance(0.9f);
    EXPECT_FLOAT_EQ(Warning(), 0);
    Advance(2.6f);
    EXPECT_NEAR(Warning(), 0.5f, 0.02f);
    Advance(2.4f);
    EXPECT_LT(Warning(), 1);
    Advance(0.15f);
    EXPECT_FLOAT_EQ(Warning(), 1);

    RingAt("Saw/PoinRing", kAimZ);
    Hold();
    Until([&] { return !saw->isCuting; }, 1.0f);
    Let();
    EXPECT_FLOAT_EQ(Warning(), 0);
    // And again from the cycle's end.
    Advance(5.8f);
    EXPECT_LT(Warning(), 1);
    EXPECT_GT(Warning(), 0.9f);
    Advance(0.3f);
    EXPECT_FLOAT_EQ(Warning(), 1);
}


// Rings beyond the cutting line hang on the staying log's body until they are handed to
// the falling end: their step back must not pull the staying log (and the saw on it).
TEST_F(Saw, TheLogThatStaysNeverStepsBackAtACut) {
    Advance(1.5f);
    RingAt("Saw/PoinRing", kAimZ);
    Ref<GameObject> ahead = RingAt("Saw/StarRing", 0.6f);
    Ref<GameObject> kept = LogUnderSaw();
    ASSERT_TRUE(kept);
    StepFrames(1);
    Hold();
    float last = kept->transform().position().z;
    float worst = 0;
    Until(
        [&] {
            const float z = kept->transform().position().z;
            worst = std::min(worst, z - last);
            last = z;
            return !saw->isCuting;
        },
        1.5f);
    Let();
    EXPECT_EQ(Pieces(), 1) << "the log was cut";
    EXPECT_FALSE(ahead) << "the ring beyond the line went with the end";
    EXPECT_GT(worst, -0.005f) << "the staying log only ever rides forward";
}

// A cut replaces the log's collider; when that happens just as the log's tail leaves the
// log trigger, no exit notice comes, and the next log must come all the same.
TEST_F(Saw, ALogCutAsItsTailLeavesTheTriggerStillBringsTheNext) {
    ASSERT_EQ(rt().FindGameObjectsWithTag("Stump").size(), 1u);
    Ref<GameObject> first = rt().FindWithTag("Stump");
    const Collider* trigger = rt().Find("LogTrigger")->GetComponent<Collider>();
    const float face = trigger->bounds().max().z;
    auto tail = [&] { return first->GetComponent<Collider>()->bounds().min().z; };
    // The cut lands 0.7 s of contact after the press, the log riding 0.95 a second: time
    // the press so that the tail has just passed the trigger's face at the cut.
    ASSERT_GT(Until([&] { return tail() >= face - 0.7f * 0.95f - 0.03f; }, 3.0f), 0);
    RingAt("Saw/PoinRing", kAimZ);
    StepFrames(1);
    Hold();
    ASSERT_GT(Until([&] { return Pieces() == 1; }, 1.0f), 0);
    Let();
    const float tailAtCut = tail();
    EXPECT_GT(tailAtCut, face) << "the tail has passed the face";
    EXPECT_LT(tailAtCut, face + 0.05f) << "but not yet the parting distance";
    Advance(1.0f);
    int logs = 0;
    for (GameObject* o : rt().FindGameObjectsWithTag("Stump"))
        if (o != first.get() && o->transform().position().z < -5) ++logs;
    EXPECT_EQ(logs, 1) << "the next log follows";
}

// Rings are dropped onto the log; one that finds no log to ride is taken away instead of
// hanging in the air for good. One that rides a log stays.
TEST_F(Saw, ARingWithNoLogUnderItIsRemovedAndOneOnALogStays) {
    Ref<GameObject> onLog = rt().Instantiate("Saw/PoinRing");
    Advance(1.2f);
    ASSERT_TRUE(onLog);
    ASSERT_NE(onLog->transform().parent(), nullptr);
    EXPECT_EQ(onLog->transform().parent()->gameObject().tag, "Stump");

    for (GameObject* o : rt().FindGameObjectsWithTag("Stump")) rt().DestroyImmediate(o);
    StepFrames(1);
    Ref<GameObject> floating = rt().Instantiate("Saw/PoinRing");
    Advance(0.5f);
    EXPECT_TRUE(floating) << "it gets its second to settle";
    Advance(0.7f);
    EXPECT_FALSE(floating);
}

}  // namespace
}  // namespace bs
