/*
 * Spawns the items of a scene and speeds up its belt, in two endless loops started on activation.
 * On each round the spawn loop picks an entry from a counter-driven schedule, lets the state of
 * the scene override it, creates and places the item, then waits a random time. The speed loop
 * changes only the game manager. Slow motion reaches this code through TimeController's flag and
 * through the class-wide spawnOffset, which TimeController writes.
 */
#include "run/SpawnController.h"

#include <string>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/TimeController.h"
#include "services/SoundController.h"
#include "tools/ToolController.h"
#include "run/ModeScenes.h"

namespace bs {

namespace {

// Roles of the template entries.
constexpr int kClock = 0;
constexpr int kOrdinary = 1;
constexpr int kStar = 2;
constexpr int kHeart = 3;
constexpr int kDynamite = 4;
constexpr int kDynamiteAlt = 10;

bool SlowMoOn() { return TimeController::Instance && TimeController::Instance->isSlowMo; }

}  // namespace

void SpawnController::Awake() { currentSceneName = runtime().activeSceneName(); }

// Activation comes before the start step; both loops open with a wait, so the reset in
// Start always precedes the first spawn.
void SpawnController::OnEnable() {
    StartCoroutine(SpawnItem());
    StartCoroutine(IncreaseSpeed());
}

// The offset belongs to the class and not to this object, so a value left by an earlier spawner
// has to be zeroed here.
void SpawnController::Start() {
    startItemsCounter = 0;
    spawnOffset = 0.0f;
}

int SpawnController::GenerateRandomItem() {
    return runtime().random().Range(0, static_cast<int>(itemTemplates.size()));
}

// The counter advances before the choice, so c is the number of the current spawn. Spawns 0 to 3
// are ordinary, 5 and 19 are stars, 28 is the clock, 54 the heart, and the rest are drawn at
// random.
int SpawnController::ChooseEntry() {
    const int c = startItemsCounter;
    startItemsCounter = c + 1;
    int e;
    if (c >= 0 && c <= 3) {
        e = kOrdinary;
    } else if (c == 5 || c == 19) {
        e = kStar;
    } else if (c == 28) {
        e = kClock;
    } else if (c == 54) {
        e = kHeart;
    } else {
        const int r = GenerateRandomItem();
        // Clock, star and heart come from the schedule alone. A random draw of 0, 1, 2 or 3
        // therefore gives the ordinary item, which makes it likelier than any other entry.
        e = (r == kClock || r == kStar || r == kHeart) ? kOrdinary : r;
        // Spawn 60 is a random one, so the test can sit in this branch: the counter has just
        // become 61 and returns to 4. The opening spawns 0 to 3 are not repeated.
        if (startItemsCounter >= 61) startItemsCounter = 4;
    }

    // A clock, heart or (in the saw mode) dynamite ring still in the scene holds every
    // spawn to the ordinary item, scheduled ones included.
    Runtime& rt = runtime();
    if ((e == kClock && SlowMoOn()) || rt.FindWithTag("Clock")) e = kOrdinary;
    const bool heartHeld = GameManager::Instance && GameManager::Instance->isAddHeart;
    // A replaced heart is not postponed. The counter has already moved on, so the next chance is
    // spawn 54 of the following cycle.
    if ((e == kHeart && heartHeld) || rt.FindWithTag("Heart")) e = kOrdinary;
    if (scenes::IsSaw(currentSceneName) && rt.FindWithTag("DynamiteRing")) e = kOrdinary;
    return e;
}

void SpawnController::PlayWarning(int entry) {
    if (entry != kClock && entry != kDynamite && entry != kDynamiteAlt) return;
    // A frozen tool means the run is stopping; no warning then.
    if (!ToolController::toolAnim || ToolController::toolAnim->speed <= 0) return;
    if (scenes::IsSaw(currentSceneName) || scenes::IsCockroach(currentSceneName) || scenes::IsGun(currentSceneName)) return;
    if (!SoundController::Instance) return;
    SoundController::Instance->PlayAudio(entry == kClock ? SoundController::Instance->clockSound
                                                         : SoundController::Instance->dynamiteSound);
}

void SpawnController::PlaceItem(GameObject& item, int entry, bool slowMo) {
    Runtime& rt = runtime();
    Transform& t = item.transform();
    // With an empty list the range test below fails for whatever number is drawn, so no element is
    // read.
    const int k = rt.random().Range(0, static_cast<int>(itemsSpawnTransforms.size()));
    if (itemsSpawnTransform) {
        Vector3 p = itemsSpawnTransform->transform().position();
        // Slow motion moves the item 2 units further from z = 0 on its own side: 5 becomes 7 and
        // -5 becomes -7.
        if (slowMo) p.z = p.z < 0 ? p.z - 2 : p.z + 2;
        t.SetPosition(p);
    } else if (k >= 0 && k < static_cast<int>(itemsSpawnTransforms.size()) && itemsSpawnTransforms[k]) {
        t.SetPosition(itemsSpawnTransforms[k]->transform().position());
    } else {
        Log("SpawnController: нет точки появления, предмет остаётся на месте шаблона");
    }

    if (rotated && item.CompareTag("Rock")) {
        const float a = rt.random().Range(-90.0f, 90.0f);
        t.SetEulerAngles(entry == kOrdinary ? Vector3{0, a, 0} : Vector3{-90, a, 0});
    }

    // Entries 8 and 9 are placed again from the unshifted spawn point, which discards the
    // slow-motion shift. With the point at z = 5, both end at z = 3.8 either way.
    if (isFifthLevel && (entry == 8 || entry == 9)) {
        if (!itemsSpawnTransform) {
            Log("SpawnController: isFifthLevel без itemsSpawnTransform, предмет " + std::to_string(entry) +
                " не перемещён");
            return;
        }
        const Vector3 base = itemsSpawnTransform->transform().position();
        t.SetPosition(base + (entry == 8 ? Vector3{0, 0, -1.2f} : Vector3{0, 1, -1.2f}));
    }
}

Routine SpawnController::SpawnItem() {
    co_await WaitForSeconds{1};
    for (;;) {
        const int e = ChooseEntry();
        const bool slowMo = SlowMoOn();
        GameObject* item = nullptr;
        // The schedule uses fixed entry numbers, so a short template list may lack one. That round
        // spawns nothing, but it still waits and has used up its place in the schedule.
        if (e >= 0 && e < static_cast<int>(itemTemplates.size())) {
            item = runtime().Instantiate(itemTemplates[e]);
        } else {
            Log("SpawnController: нет шаблона предмета " + std::to_string(e));
        }
        if (item) {
            PlayWarning(e);
            PlaceItem(*item, e, slowMo);
        }
        Runtime& rt = runtime();
        // With minSpawnTime at 1 the wait is 1 to 2 seconds, or 2.2 to 3.2 with the slow-motion
        // offset of 1.2. A changed offset takes effect from the next wait, not the one under way.
        const float wait = rt.random().Range(minSpawnTime, minSpawnTime + 1) + spawnOffset.get();
        co_await WaitForSeconds{wait};
    }
}

Routine SpawnController::IncreaseSpeed() {
    co_await WaitForSeconds{5};
    for (;;) {
        if (GameManager* gm = GameManager::Instance.get()) {
            // tempSpeed is the full speed that the belt returns to after slow motion, so the gain
            // survives it. While slow motion runs, TimeController overwrites conveyorSpeed with
            // its halved value again on its next drain step.
            gm->tempSpeed += 0.1f;
            gm->conveyorSpeed = gm->tempSpeed;
        }
        co_await WaitForSeconds{15};
    }
}

void SpawnController::Fields(FieldVisitor& v) {
    v.Field("startItemsCounter", startItemsCounter);
    v.Field("rotated", rotated);
    v.Field("spawnOffset", spawnOffset.get());
    v.Field("minSpawnTime", minSpawnTime);
    v.Field("currentSceneName", currentSceneName);
    v.Field("isFifthLevel", isFifthLevel);
}

}  // namespace bs
