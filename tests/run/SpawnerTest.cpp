/*
 * Checks two halves of the conveyor: the spawner that puts items on it and the belt segments that
 * carry them. The spawner tests build a mode scene from a setup record, collect copies as they
 * appear, and compare names, times, positions and rotations with a schedule counted in spawns.
 * Collected items are removed at once, because a clock or heart left in the scene would change
 * what spawns next. The belt tests advance one physics step per frame, so the distance moved is
 * speed times 0.02 times the number of steps. The last test runs a real mode scene for thousands
 * of frames to catch drift between its two segments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fixture.h"
#include "content/Content.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/ConveyorMoveController.h"
#include "run/GameManager.h"
#include "run/LogCapture.h"
#include "run/SpawnController.h"
#include "run/TimeController.h"
#include "services/StoredKeys.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

// Entry roles of a mode's template array, with the tag each copy carries.
struct Role {
    const char* path;
    const char* name;
    const char* tag;
};
// The order is the contract: a scene takes the first N rows as its template array, so the index
// decides the role, with 0 the clock, 1 the ordinary item, 2 the star and 3 the heart. Several
// rows share a tag, so the tests tell items apart by name.
constexpr Role kRoles[] = {
    {"Items/Clock", "Clock", "Clock"},          {"Items/Stump", "Stump", "Stump"},
    {"Items/Star", "Star", "Star"},             {"Items/Heart", "Heart", "Heart"},
    {"Items/Dynamite", "Dynamite", "Dynamite"}, {"Items/Barrel", "Barrel", "Stump"},
    {"Items/Rock6", "Rock6", "Rock"},           {"Items/Rock7", "Rock7", "Rock"},
    {"Items/Plate", "Plate", "Plate"},          {"Items/Cup", "Cup", "Cup"},
};
constexpr int kRoleCount = static_cast<int>(sizeof(kRoles) / sizeof(kRoles[0]));

// Callers use designated initializers, which must follow the declaration order, so moving a field
// can stop them compiling.
struct SpawnSetup {
    std::string scene = "Level_1";
    // Four entries leave the random draw with nothing but the ordinary item, which makes the whole
    // spawn sequence predictable.
    int entries = 4;
    float minSpawnTime = 0;
    float conveyorSpeed = 1;
    bool singlePoint = true;
    Vector3 point{0, 1, -5};
    std::vector<Vector3> points;            // used when there is no single point
    std::vector<std::string> presentTags;   // objects already in the scene
    bool rotated = false;
    bool isFifthLevel = false;
    bool withSound = false;
    std::string ordinaryTag = "Stump";  // tag of entry 1
};

// Holds copies of the values, since the object itself is destroyed right after it is recorded.
struct SpawnedItem {
    std::string name;
    double at;
    Vector3 position;
    Quaternion rotation;
};

class Spawner : public test::RuntimeFixture {
protected:
    Spawner() { withContent = false; }

    void Build(const SpawnSetup& s) {
        for (int i = 0; i < kRoleCount; ++i) {
            const Role role = kRoles[i];
            // Changes the tag of entry 1 but keeps its name, so a test can turn the ordinary item
            // into a rock and still find it as "Stump".
            const std::string tag = i == 1 ? s.ordinaryTag : role.tag;
            rt().RegisterTemplate(role.path, [role, tag](Runtime& r) {
                GameObject* o = r.CreateObject(role.name);
                o->tag = tag;
                return o;
            });
        }
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        // The setup is captured by value because callers pass temporaries, while the registered
        // builder stays with the runtime.
        rt().RegisterScene(s.scene, [s](Runtime& r) {
            if (s.withSound) BuildPersistentServices(r);
            GameObject* spawnerObject = r.CreateObject("SpawnController");
            auto* sp = spawnerObject->AddComponent<SpawnController>();
            // Entries beyond the role table are cut off, so a setup can't index past its end.
            for (int i = 0; i < s.entries && i < kRoleCount; ++i) sp->itemTemplates.push_back(kRoles[i].path);
            sp->minSpawnTime = s.minSpawnTime;
            sp->rotated = s.rotated;
            sp->isFifthLevel = s.isFifthLevel;
            if (s.singlePoint) {
                GameObject* p = r.CreateObject("SpawnPoint");
                p->transform().SetPosition(s.point);
                sp->itemsSpawnTransform = p;
            }
            for (size_t i = 0; i < s.points.size(); ++i) {
                GameObject* p = r.CreateObject("SpawnPoint" + std::to_string(i));
                p->transform().SetPosition(s.points[i]);
                sp->itemsSpawnTransforms.push_back(p);
            }
            auto* gm = r.CreateObject("GameManager")->AddComponent<GameManager>();
            gm->sceneName = s.scene;
            gm->conveyorSpeed = s.conveyorSpeed;
            gm->toolTemplatePath = "Tools/Axe_";
            // The run controller gets the spawner object itself, which a resume after a pause
            // switches back on.
            gm->spawnController = spawnerObject;
            r.CreateObject("TimeController")->AddComponent<TimeController>();
            // These names lack the "(Clone)" ending, so Collect neither records nor removes them
            // and they stay for the whole run.
            for (auto& tag : s.presentTags) r.CreateObject("Present" + tag)->tag = tag;
        });
        // Taken before the load, so it marks the moment from which the speed raises are counted.
        loadedAt = rt().gameTime();
        LoadScene(s.scene);
        StepFrames(1);
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
        // Kept as a reference so a test can watch and switch the object while it is inactive.
        spawnerObject = rt().Find("SpawnController");
        ASSERT_TRUE(spawnerObject);
    }

    // Runs frames until n new items have appeared, recording and removing each so the
    // scene holds no clock or heart; stops after maxSeconds of game time.
    std::vector<SpawnedItem> Collect(int n, double maxSeconds = 600) {
        std::vector<SpawnedItem> out;
        const double until = rt().gameTime() + maxSeconds;
        // The count is checked between frames. A timeout returns fewer than n items, so callers
        // assert the size before indexing.
        while (static_cast<int>(out.size()) < n && rt().gameTime() < until) {
            StepFrames(1);
            for (GameObject* o : rt().AllObjects()) {
                const std::string& name = o->name;
                const std::string suffix = "(Clone)";
                // Skips inactive objects, the tool copy, and whatever doesn't end in "(Clone)";
                // the length test comes first so the offset below can't wrap around.
                if (!o->activeInHierarchy() || name == "Axe(Clone)" || name.size() <= suffix.size() ||
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                    continue;
                // Everything is copied out before the object is destroyed, because name refers to
                // a string inside it.
                out.push_back({name.substr(0, name.size() - suffix.size()), rt().gameTime(),
                               o->transform().position(), o->transform().rotation()});
                if (removeSpawns) rt().DestroyImmediate(o);
            }
        }
        return out;
    }

    void AdvanceTo(double t) {
        while (rt().gameTime() + 1e-6 < t) StepFrames(1);
    }

    Ref<GameManager> gm;
    Ref<GameObject> spawnerObject;
    double loadedAt = 0;
    bool removeSpawns = true;
};

TEST_F(Spawner, ScheduleBringsStarsClockAndHeartOnTheirSpawnsAndCyclesEveryFiftySeven) {
    // Spawn number (from 1) to the scheduled item, over the first 61 and the next cycle.
    const std::map<int, std::string> scheduled = {{6, "Star"},  {20, "Star"},  {29, "Clock"}, {55, "Heart"},
                                                  {63, "Star"}, {77, "Star"},  {86, "Clock"}, {112, "Heart"}};
    struct Case {
        int entries;
        std::set<std::string> fillIns;
    } cases[] = {
        {4, {"Stump"}},                       // the random draw only ever lands on the ordinary item
        {6, {"Stump", "Dynamite", "Barrel"}}, // entries 4 and 5 come from the draw, never 0, 2, 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries");
        Boot();
        Build({.entries = c.entries});
        // 118 spawns reach past the second heart at 112, where a wrong cycle length would show: 6
        // + 57 = 63 for the star, 55 + 57 = 112 for the heart.
        auto spawns = Collect(118);
        ASSERT_EQ(spawns.size(), 118u);
        // An absolute time is compared here, which relies on Boot having restarted the game clock.
        EXPECT_NEAR(spawns[0].at, 1.0, kFrame * 1.5) << "the loop opens with a 1 s wait";
        std::set<std::string> fills;
        for (int i = 1; i <= 118; ++i) {
            const std::string& got = spawns[i - 1].name;
            if (auto it = scheduled.find(i); it != scheduled.end()) {
                EXPECT_EQ(got, it->second) << "spawn " << i;
            } else if (i <= 4) {
                EXPECT_EQ(got, "Stump") << "spawn " << i;
            } else {
                fills.insert(got);
            }
        }
        // Set equality works both ways: no foreign item may come up, and each allowed one must
        // appear at least once among the 106 drawn spawns.
        EXPECT_EQ(fills, c.fillIns);
    }
}

TEST_F(Spawner, ItemsInTheSceneAndTheRunStateOverrideTheSchedule) {
    struct Case {
        const char* why;
        std::string scene;
        std::vector<std::string> present;
        bool slowMo, heartHeld;
        bool stars, clock29, heart55;  // whether the scheduled spawns survive (stars: 6 and 20)
    } cases[] = {
        {"a clock in the scene holds every spawn to the ordinary item", "Level_1", {"Clock"}, false, false,
         false, false, false},
        {"so does a heart", "Level_1", {"Heart"}, false, false, false, false, false},
        {"so does a dynamite ring in the saw mode", "Level_4", {"DynamiteRing"}, false, false, false, false, false},
        {"a dynamite ring elsewhere changes nothing", "Level_1", {"DynamiteRing"}, false, false, true, true, true},
        {"slow motion replaces only the clock", "Level_1", {}, true, false, true, false, true},
        {"a held heart replaces only the heart", "Level_1", {}, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot();
        // With the default four entries a drawn spawn can only be the ordinary item, so the 55
        // names can be compared exactly.
        Build({.scene = c.scene, .presentTags = c.present});
        if (c.slowMo) {
            // Held on without the gauge draining, so it lasts the whole schedule.
            TimeController::Instance->SetEnabled(false);
            TimeController::Instance->isSlowMo = true;
        }
        // Set after the scene is up and well before spawn 55, the one it affects.
        gm->isAddHeart = c.heartHeld;
        auto spawns = Collect(55);
        ASSERT_EQ(spawns.size(), 55u);
        // An overridden spawn still happens and still counts; it just brings the ordinary item, so
        // later positions don't shift.
        const std::map<int, std::string> expected = {{6, c.stars ? "Star" : "Stump"},
                                                     {20, c.stars ? "Star" : "Stump"},
                                                     {29, c.clock29 ? "Clock" : "Stump"},
                                                     {55, c.heart55 ? "Heart" : "Stump"}};
        for (int i = 1; i <= 55; ++i) {
            auto it = expected.find(i);
            EXPECT_EQ(spawns[i - 1].name, it == expected.end() ? "Stump" : it->second) << "spawn " << i;
        }
    }
}

TEST_F(Spawner, PausesDoNotRestartTheSchedule) {
    Build({.minSpawnTime = 0.5f});
    std::vector<std::string> names;
    // A pass records two spawns, one before and one after its pause, so the sixth comes in the
    // third pass and the loop leaves there. If a pause restarted the schedule, that spawn would be
    // an opening "Stump" instead of the star.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("pause " + std::to_string(k + 1));
        auto one = Collect(1);
        ASSERT_EQ(one.size(), 1u);
        names.push_back(one[0].name);
        gm->Pause();
        EXPECT_TRUE(Collect(1, 3.0).empty()) << "nothing spawns while paused";
        // Pause works as a toggle; this second call resumes the run.
        gm->Pause();
        // The resume switches the spawner back on after 1 s; its loop opens with a 1 s wait.
        double back = -1;
        // The frame limit keeps the test from hanging if the spawner stays off, and the negative
        // start value marks that case for the assertion below.
        for (int f = 0; f < 300 && back < 0; ++f) {
            StepFrames(1);
            if (spawnerObject->activeSelf()) back = rt().gameTime();
        }
        ASSERT_GT(back, 0) << "the spawner never came back";
        auto next = Collect(1);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_NEAR(next[0].at - back, 1.0, kFrame * 1.5);
        names.push_back(next[0].name);
        if (names.size() >= 6) break;
    }
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[5], "Star");
    // Covers the four fixed openers; spawn 5 belongs to the drawn ones and is left out.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(names[i], "Stump") << "spawn " << i + 1;
}

TEST_F(Spawner, SlowMotionSpacesSpawnsOutAndPushesTheSinglePointAlongZ) {
    struct Case {
        const char* why;
        bool slowMo;
        float pointZ, expectedZ;
        double minGap, maxGap;
    } cases[] = {
        {"normal play", false, -5, -5, 1.0, 2.0},
        {"slow motion, point behind zero", true, -5, -7, 2.2, 3.2},
        {"slow motion, point in front", true, 3, 5, 2.2, 3.2},
        {"slow motion, point at zero counts as in front", true, 0, 2, 2.2, 3.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot();
        // A minimum of 1 s gives gaps of 1 to 2 s in normal play; slow motion adds 1.2 s, hence
        // 2.2 to 3.2.
        Build({.minSpawnTime = 1.0f, .point = {0.5f, 1, c.pointZ}});
        // Raised during the opening wait, so the first spawn is already pushed out. The push is 2
        // units away from zero: -5 becomes -7 and 3 becomes 5.
        if (c.slowMo) TimeController::Instance->isSlowMo = true;
        // If the gauge ran out in between, later gaps would fall back to normal spacing. The
        // opening second and two gaps of at most 3.2 s need about 7.4 s.
        auto spawns = Collect(3, 9.5);  // inside one full gauge
        ASSERT_EQ(spawns.size(), 3u);
        for (size_t i = 0; i < spawns.size(); ++i) {
            EXPECT_FLOAT_EQ(spawns[i].position.z, c.expectedZ) << "spawn " << i + 1;
            EXPECT_FLOAT_EQ(spawns[i].position.x, 0.5f);
            // The first spawn has no predecessor to measure from, but its position was still
            // checked above.
            if (i == 0) continue;
            const double gap = spawns[i].at - spawns[i - 1].at;
            // Times are read at the end of a frame, so a gap may look up to one frame shorter or
            // longer than it was.
            EXPECT_GE(gap, c.minGap - kFrame) << "spawn " << i + 1;
            EXPECT_LE(gap, c.maxGap + kFrame) << "spawn " << i + 1;
        }
    }
}

TEST_F(Spawner, PlacementFollowsTheSpawnPointsTurnsRocksAndSetsTheDishesApart) {
    // Without a single point each spawn takes one of the listed points.
    {
        SCOPED_TRACE("spawn point list");
        const std::vector<Vector3> points = {{-1, 0, -6}, {0, 0, -6}, {1, 0, -6}};
        Build({.singlePoint = false, .points = points});
        std::set<float> xs;
        for (auto& s : Collect(30)) {
            EXPECT_EQ(s.position.z, -6.0f);
            xs.insert(s.position.x);
        }
        // Demands that all three points were used as well as that nothing spawned elsewhere.
        EXPECT_EQ(xs, (std::set<float>{-1, 0, 1}));
    }
    // A rock of entry 1 turns about y only, by at most 90 degrees either way; rocks of
    // other entries also lie on their side; other tags keep the template's rotation.
    {
        SCOPED_TRACE("rotated rocks");
        Boot();
        // Eight entries bring in both rock templates, and the changed tag makes entry 1 a rock
        // too.
        Build({.entries = 8, .rotated = true, .ordinaryTag = "Rock"});
        std::set<std::string> tilted;
        std::set<float> yaws;
        for (auto& s : Collect(80)) {
            const Vector3 up = s.rotation * Vector3::Up();
            const Vector3 fwd = s.rotation * Vector3::Forward();
            if (s.name == "Stump") {
                // An upright up vector means that the item turned about y alone.
                EXPECT_NEAR(up.y, 1, 1e-4);
                // fwd.z is the cosine of the yaw, which stays at or above zero up to 90 degrees
                // either way.
                EXPECT_GE(fwd.z, -1e-4) << "yaw beyond 90 degrees";
                // fwd.x is the sine of the yaw; within that range different turns give different
                // values, so counting them counts the turns.
                yaws.insert(fwd.x);
            } else if (s.name == "Rock6" || s.name == "Rock7") {
                // Lying on its side brings the up vector down to the horizontal, where its y is 0.
                EXPECT_NEAR(up.y, 0, 1e-4) << s.name;
                tilted.insert(s.name);
            } else {
                EXPECT_NEAR(up.y, 1, 1e-4) << s.name;
                // Up and forward both unchanged means that the template's rotation was kept, as
                // expected for tags other than the rock's.
                EXPECT_NEAR(fwd.z, 1, 1e-4) << s.name;
            }
        }
        EXPECT_EQ(tilted.size(), 2u);
        EXPECT_GT(yaws.size(), 10u) << "the turn is drawn per spawn";
    }
    // The dishes mode sets entries 8 and 9 just behind the single point.
    {
        SCOPED_TRACE("fifth level");
        Boot();
        // Both dishes go 1.2 behind the point, -5 to -6.2, and the cup also 1 higher, from y 1 to
        // 2.
        Build({.entries = 10, .point = {0, 1, -5}, .isFifthLevel = true});
        std::set<std::string> seen;
        for (auto& s : Collect(80)) {
            if (s.name == "Plate") {
                EXPECT_NEAR(s.position.y, 1.0f, 1e-5);
                EXPECT_NEAR(s.position.z, -6.2f, 1e-5);
            } else if (s.name == "Cup") {
                EXPECT_NEAR(s.position.y, 2.0f, 1e-5);
                EXPECT_NEAR(s.position.z, -6.2f, 1e-5);
            } else {
                EXPECT_NEAR(s.position.z, -5.0f, 1e-5) << s.name;
                // Keeps ordinary items out of the set, so its final size of 2 stands for the plate
                // and the cup.
                continue;
            }
            seen.insert(s.name);
        }
        EXPECT_EQ(seen.size(), 2u);
    }
}

TEST_F(Spawner, WarningSoundsOnlyWhileTheToolSwingsOutsideTheSawCockroachAndGunModes) {
    struct Case {
        const char* why;
        std::string scene;
        bool withTool;
        float toolSpeed;
        bool warns;
    } cases[] = {
        {"hand-tool mode, tool swinging", "Level_1", true, 1, true},
        {"tool frozen", "Level_1", true, 0, false},
        {"no tool animation", "Level_2", false, 1, false},
        {"saw mode", "Level_4", true, 1, false},
        {"cockroach mode", "Level_6", true, 1, false},
        {"gun mode", "Level_7", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot();
        Build({.scene = c.scene, .entries = 6, .withSound = true});
        // The animator reference is static and outlives a boot, so one from the previous case must
        // not reach the case without a tool.
        ToolController::toolAnim.reset();
        if (c.withTool) {
            // Created after Build, so the animator belongs to the runtime this case runs in.
            auto* anim = rt().CreateObject("ToolAnim")->AddComponent<Animator>();
            anim->speed = c.toolSpeed;
            ToolController::toolAnim = anim;
        }
        // Empties the list of clips played so far, leaving just those of the 30 spawns.
        Heard();
        auto spawns = Collect(30);
        ASSERT_EQ(spawns.size(), 30u);
        int clocks = 0, dynamites = 0;
        for (auto& s : spawns) {
            clocks += s.name == "Clock";
            dynamites += s.name == "Dynamite";
        }
        // Spawn 29 is the one clock within 30 spawns; the next is due at 86. Dynamites come from
        // the draw, so their number varies and the expected sounds are taken from what really
        // spawned.
        ASSERT_EQ(clocks, 1);
        ASSERT_GT(dynamites, 0);
        int clockSounds = 0, dynamiteSounds = 0;
        for (auto& clip : Heard()) {
            clockSounds += clip == "clockSound";
            dynamiteSounds += clip == "dynamiteSound";
        }
        EXPECT_EQ(clockSounds, c.warns ? clocks : 0);
        EXPECT_EQ(dynamiteSounds, c.warns ? dynamites : 0);
    }
    // Drops the last case's animator so that it doesn't carry over into other tests.
    ToolController::toolAnim.reset();
}

TEST_F(Spawner, AShortTemplateArraySkipsTheMissingRoleWithALogLineAndKeepsSpawning) {
    test::LogCapture log(dataDir + "/log.txt");
    // Two entries cover the clock and the ordinary item; the star would be index 2, one past the
    // end.
    Build({.entries = 2});
    auto spawns = Collect(7);
    ASSERT_EQ(spawns.size(), 7u);
    // Spawn 6 (the star) has no template: the seventh copy is spawn 8.
    for (auto& s : spawns) EXPECT_EQ(s.name, "Stump");
    EXPECT_EQ(log.RecentCount("SpawnController: нет шаблона предмета 2"), 1);
    // The skipped turn is counted like the others: seven copies plus one missing star make 8.
    EXPECT_EQ(spawnerObject->GetComponent<SpawnController>()->StartItemsCounter(), 8);
}

// Raises of 0.1 are due 5 s after the spawner becomes active and every 15 s from then on, so at 5,
// 20 and 35 s. Checks sit 0.1 s to either side of a raise to fix its time.
TEST_F(Spawner, BeltSpeedRisesEveryFifteenSecondsAndFiveSecondsAfterEachActivation) {
    Build({.minSpawnTime = 0.5f, .conveyorSpeed = 1});
    struct Check {
        double at;
        float target, belt;
    };
    // Times within a list must ascend, because AdvanceTo can only move the clock forward.
    auto expectSpeeds = [&](double base, std::initializer_list<Check> checks) {
        for (const Check& c : checks) {
            AdvanceTo(base + c.at);
            SCOPED_TRACE("at " + std::to_string(c.at) + " s");
            EXPECT_NEAR(gm->tempSpeed, c.target, 1e-5);
            EXPECT_NEAR(gm->conveyorSpeed, c.belt, 1e-5);
        }
    };
    // The spawner became active with the scene.
    expectSpeeds(loadedAt, {{4.9, 1.0f, 1.0f}, {5.1, 1.1f, 1.1f}, {19.9, 1.1f, 1.1f}, {20.1, 1.2f, 1.2f}});

    // A raise sets the belt to the target even when something else lowered it meanwhile.
    gm->conveyorSpeed = 0.3f;
    expectSpeeds(loadedAt, {{34.9, 1.2f, 0.3f}, {35.1, 1.3f, 1.3f}});

    spawnerObject->SetActive(false);
    expectSpeeds(loadedAt, {{60.0, 1.3f, 1.3f}});  // none while inactive, though one was due at 50
    spawnerObject->SetActive(true);
    // Activation starts the timing over, so the next raises are counted from here. The one missed
    // while inactive is not made up: the target goes on from 1.3 to 1.4.
    const double back = rt().gameTime();
    expectSpeeds(back, {{4.9, 1.3f, 1.3f}, {5.1, 1.4f, 1.4f}, {19.9, 1.4f, 1.4f}, {20.1, 1.5f, 1.5f}});
}

// ---- belt segments ---------------------------------------------------------------

class Belt : public test::RuntimeFixture {
protected:
    Belt() { withContent = false; }

    struct Segment {
        const char* name;
        Vector3 start;
        bool reversed;
        float yaw;
        bool body = false;  // a kinematic body and a box, as the mode scenes give a segment
    };

    // The default limit of 100 lies far beyond what the plain movement test covers, so no jump
    // disturbs it.
    void Build(std::vector<Segment> segments, float speed, float limit = 100, float pod = 4) {
        rt().RegisterTemplate("Tools/Axe_0", [](Runtime& r) { return r.CreateObject("Axe"); });
        rt().RegisterScene("Level_1", [=](Runtime& r) {
            auto* g = r.CreateObject("GameManager")->AddComponent<GameManager>();
            g->sceneName = "Level_1";
            g->conveyorSpeed = speed;
            g->toolTemplatePath = "Tools/Axe_";
            GameObject* restart = r.CreateObject("RestartPos");
            // x and y differ from those of the segments on purpose: a jump that copied more than z
            // from this object would be noticed.
            restart->transform().SetPosition({5, 7, -10});
            for (const Segment& s : segments) {
                GameObject* seg = r.CreateObject(s.name);
                seg->tag = "Conveyor";
                seg->transform().SetPosition(s.start);
                seg->transform().SetEulerAngles({0, s.yaw, 0});
                if (s.body) {
                    seg->AddComponent<BoxCollider>()->size = {2, 0.2f, 6};
                    auto* rb = seg->AddComponent<Rigidbody>();
                    // A kinematic body is moved by its transform and not by forces, so the belt
                    // component stays the one source of motion.
                    rb->isKinematic = true;
                    rb->useGravity = false;
                }
                auto* c = seg->AddComponent<ConveyorMoveController>();
                c->restartPos = restart;
                c->isReversed = s.reversed;
                c->zMoveLimit = limit;
                c->zRestartPod = pod;
                GameObject* item = r.CreateObject(std::string(s.name) + "Item", seg);
                // As a child of the segment the item needs no code to move; at 0.5 above a segment
                // at y 0.25 it should stay at 0.75.
                item->transform().localPosition = {0, 0.5f, 0};
            }
        });
        LoadScene("Level_1");
        gm = GameManager::Instance.get();
        ASSERT_TRUE(gm);
    }
    // One physics step per frame.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt().Frame(0.02f);
    }
    Vector3 Pos(const std::string& name) { return rt().Find(name)->transform().position(); }

    Ref<GameManager> gm;
};

TEST_F(Belt, SegmentsCarryTheirItemsAlongZAtTheBeltSpeedAndStandStillAtZero) {
    Build({{"Conveyor1", {1, 0.25f, 0}, false, 0},
           {"Conveyor2", {-1, 0.25f, 0}, true, 0},
           {"Turned", {3, 0.25f, 0}, false, 180},
           {"WithBody", {6, 0.25f, 0}, false, 0, true}},
          2.0f);
    // 50 steps of 0.02 s at speed 2 make 2 units, the size of each dz below.
    Steps(50);  // one second of steps at speed 2
    struct Case {
        const char* segment;
        float dz;
    } cases[] = {
        {"Conveyor1", 2},
        {"Conveyor2", -2},
        {"Turned", -2},   // its own forward points to -z
        {"WithBody", 2},  // the physics step does not add motion of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        Vector3 seg = Pos(c.segment);
        Vector3 item = Pos(std::string(c.segment) + "Item");
        // The segments start at z 0, so their position is also the distance they moved.
        EXPECT_NEAR(seg.z, c.dz, 1e-4);
        EXPECT_NEAR(item.z, c.dz, 1e-4) << "the item rides with its segment";
        EXPECT_NEAR(item.y, 0.75f, 1e-5);
    }
    const Vector3 before = Pos("Conveyor1");
    gm->conveyorSpeed = 0;
    Steps(50);
    // Exact equality, because a belt at speed 0 must not creep even by a rounding error.
    EXPECT_EQ(Pos("Conveyor1").z, before.z);
}

TEST_F(Belt, SegmentsJumpBackPastTheirLimitChangingOnlyZ) {
    // At speed 50 one step moves exactly 1 unit; the limit is 3, restart z -10, distance 4.
    // A jump keeps what the step carried past the limit.
    struct Case {
        const char* why;
        bool reversed;
        float startZ;
        std::vector<float> zAfterEachStep;
    } cases[] = {
        {"forward reaching the limit exactly jumps", false, 2, {-14}},
        {"forward below the limit carries on", false, 0, {1, 2, -14}},
        {"forward past the limit keeps the overshoot", false, 2.5f, {-13.5f}},
        {"reversed at exactly minus the limit stays", true, -2, {-3, -7}},  // 1 past: restart + 4 - 1
    };
    // A forward jump lands at restart - distance + overshoot: 2.5 + 1 = 3.5 is 0.5 past the limit,
    // giving -10 - 4 + 0.5 = -13.5. A reversed one mirrors this, -10 + 4 - 1 = -7. Reaching the
    // limit exactly triggers the forward jump but not the reversed one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Boot();
        Build({{"Conveyor1", {1.5f, 0.25f, c.startZ}, c.reversed, 0}}, 50.0f, 3.0f, 4.0f);
        for (size_t i = 0; i < c.zAfterEachStep.size(); ++i) {
            Steps(1);
            Vector3 p = Pos("Conveyor1");
            EXPECT_FLOAT_EQ(p.z, c.zAfterEachStep[i]) << "step " << i + 1;
            EXPECT_FLOAT_EQ(p.x, 1.5f);
            EXPECT_FLOAT_EQ(p.y, 0.25f);
        }
    }
}

// The two segments of a real mode scene keep their spacing however many times they jump.
class BeltScene : public test::RuntimeFixture {};

TEST_F(BeltScene, SegmentsKeepTheirSpacingOverMinutesOfJumps) {
    // Stored before the load, so the scene already finds its tutorial key set when it starts.
    rt().settings().SetInt(keys::Tutorial("Level_1"), 1);
    LoadScene("Level_1");
    StepFrames(1);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_TRUE(gm);
    // An inactive spawner raises no speeds, so the belt keeps the values set in the loop below.
    gm->spawnController->SetActive(false);
    Transform& one = rt().Find("Conveyor1")->transform();
    Transform& two = rt().Find("Conveyor2")->transform();
    const float spacing = std::fabs(one.position().z - two.position().z);
    // Speeds whose steps never land on the limit, as the rising belt's do not.
    int jumps = 0;
    float last = one.position().z;
    for (float speed : {2.3f, 3.7f, 5.1f}) {
        gm->conveyorSpeed = speed;
        for (int i = 0; i < 60 * 40; ++i) {
            StepFrames(1);
            // This segment travels towards +z, so a drop in z can only be a jump.
            if (one.position().z < last) ++jumps;
            last = one.position().z;
            // The segments take turns being in front, hence the absolute distance.
            const float d = std::fabs(one.position().z - two.position().z);
            // Compared with the spacing at the start and not with the previous frame, so small
            // errors that add up over many jumps are caught too.
            ASSERT_NEAR(d, spacing, 1e-3f) << "after " << jumps << " jumps at speed " << speed;
        }
    }
    // Without enough jumps the spacing would hold trivially and the test would prove nothing.
    EXPECT_GE(jumps, 10);
}

}  // namespace
}  // namespace bs
