/*
 * Runs the saw's stroke as a timed cycle. Update turns the held press into seconds of contact,
 * which end in a miss or in the class-wide cut flag; FixedUpdate takes that flag and resolves the
 * cut by the tag under the aiming ray. CutTheLog slices the ring's parent log and hands what rides
 * on the far part to the loose piece. EndCuting closes the cycle, frees saw and aiming point from
 * the log, clears the stroke's state and starts the glide that brings the strike button back.
 */
#include "tools/SawController.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/RunFeedback.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "services/SoundController.h"
#include "tools/Layers.h"
#include "tools/ToolController.h"

namespace bs {

namespace {

constexpr float kCycle = 0.9f;
// Counted in contact, not in time since the press: to gather 0.7 s within a 0.9 s cycle, the ray
// must find something in about the first 0.2 s.
constexpr float kCutContact = 0.7f;
constexpr float kMissWindow = 0.2f;
// Float sums of frame times miss 0.9 by a little.
constexpr float kCycleSlack = 1e-4f;
constexpr int kRayMask = kAllLayers & ~(1 << layers::kIgnoreRaycast);
constexpr float kCarriedStepBack = 0.1f;

const Vector3 kDropPosition{1, 2.55f, -0.5f};
constexpr float kWorkHeight = 1.8f;
const Vector3 kAimRest{0.95f, 2, -0.5f};
const Vector3 kAimEuler{0, -90, 0};
constexpr float kRestHeight = 3;
constexpr float kRestZ = -0.5f;

// Taking a pointer to member lets callers name a clip without touching the instance, so the null
// check lives here alone.
void Play(ClipRef SoundController::*clip) {
    if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance.get()->*clip);
}

void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

void SawController::Awake() {
    DefineOperation("EndCuting", [this](std::string_view) { EndCuting(); });
    DefineOperation("BlowOnTheConveyor", [this](std::string_view) { BlowOnTheConveyor(); });
    DefineOperation("DisableFX", [this](std::string_view) { DisableFX(); });
    DefineOperation("BlowOnTheDynamite", [this](std::string_view) { BlowOnTheDynamite(); });
    DefineOperation("BlowOnTheCenter", [this](std::string_view) { BlowOnTheCenter(); });
}

void SawController::Start() {
    // Class-wide, so they outlive the scene that set them.
    isPressed = false;
    ToolController::isCut = false;
    isCuting = false;
    posFlag = false;
    tempCounter = 0;
    tempCut = false;
    sawSong = false;
    missed = false;
}

// Without a GameManager the run counts as inactive, which stops the press, the glide and the
// warning.
bool SawController::RunActive() const {
    const GameManager* gm = GameManager::Instance.get();
    return gm && !gm->isGameOver && !gm->isPaused && !gm->isPauseFlag;
}

bool SawController::Aim(RaycastHit& hit) {
    return runtime().physics().Raycast(transform().position(), transform().forward(), hit,
                                       std::numeric_limits<float>::infinity(), kRayMask);
}

// Game over does not hold the cycle, unlike in RunActive: the timer must still reach EndCuting and
// clear the stroke after a loss.
bool SawController::CycleHeld() const {
    const GameManager* gm = GameManager::Instance.get();
    return gm && (gm->isPaused || gm->isPauseFlag);
}

void SawController::Update() {
    // Counted from the frame after the press: the end's timer then finds exactly 0.9 s.
    if (isCuting && !CycleHeld()) cyclePlayed += runtime().time.deltaTime;
    const bool active = RunActive();
    if (isPressed && active) Press();
    if (isLerp && active) GlideBack();
    if (active) Warn();
}

// Runs on each active frame of the press. The cycle starts and the saw drops even if the ray meets
// nothing; everything after the aim needs a hit.
void SawController::Press() {
    if (!isCuting) {
        isCuting = true;
        // The cycle lasts from the first frame of the press, whatever the player does.
        cyclePlayed = 0;
        EndCycleAfter(kCycle);
    }
    if (!posFlag) {
        posFlag = true;
        if (saw) saw->transform().SetPosition(kDropPosition);
    }
    RaycastHit hit;
    if (!Aim(hit)) return;
    // The object met decides the outcome of the stroke, while its body is what the saw will ride
    // on.
    GameObject& met = *hit.gameObject;
    GameObject& body = *hit.bodyObject;

    if (!missed) {
        tempCounter += runtime().time.deltaTime;
        // On a bare log the first contact frame already loses: 0.016 s is below 0.2. Once 0.2 s
        // have been gathered on a ring, drifting onto another layer no longer counts as a miss
        // here.
        if (met.layer != layers::kDefault && tempCounter < kMissWindow) {
            BlowOnTheConveyor();
            missed = true;
        } else if (met.layer == layers::kDefault && met.CompareTag("DynamiteRing")) {
            Show(explosonParticle, true);
            runtime().Destroy(&met);
            BlowOnTheConveyor(LossCause::SawOnDynamite);
            Invoke("DisableFX", 1.5f, [this] { DisableFX(); });
            Play(&SoundController::explosionSound);
            missed = true;
        }
    }

    if (!sawSong) {
        sawSong = true;
        // Saw and aiming point ride with the log from the first contact on.
        if (saw) saw->transform().SetParent(&body.transform());
        transform().SetParent(&body.transform());
        const GameManager* gm = GameManager::Instance.get();
        if (gm && !gm->isGameOver) Play(&SoundController::sawSound);
    }

    // A missed stroke can't cut, and tempCut keeps the flag from being raised again while the
    // button stays held after 0.7 s.
    if (!missed && tempCounter >= kCutContact && !tempCut) {
        tempCut = true;
        ToolController::isCut = true;
    }

    if (saw) {
        Vector3 p = saw->transform().position();
        // Closes a twentieth of the remaining gap per frame: from 2.55 the first step is 0.0375,
        // to 2.5125.
        p.y += (kWorkHeight - p.y) * 0.05f;
        saw->transform().SetPosition(p);
    }
}

// Lifts the saw first and only then eases it back in z, so it clears the log before moving along
// it. The strike button returns when both are done.
void SawController::GlideBack() {
    if (!saw) {
        // With no saw to wait for, the button must still come back or no further strike could
        // start.
        isLerp = false;
        Show(kickButton, true);
        return;
    }
    Transform& t = saw->transform();
    Vector3 p = t.position();
    p.x = 1;
    p.y += (kRestHeight - p.y) * 0.4f;
    // Easing by a fraction never lands exactly on 3, so the height snaps once close. From 1.8 the
    // steps go 2.28, 2.568, 2.741 and so on, snapping on the ninth frame.
    if (p.y >= 2.98f) {
        p.y = kRestHeight;
        p.z += (kRestZ - p.z) * 0.4f;
    }
    t.SetPosition(p);
    if (p.y >= kRestHeight && p.z <= -0.48f) {
        isLerp = false;
        Show(kickButton, true);
    }
}

// Both counters grow by 2 per second. The first second of active play without a finished cycle
// shows nothing; then the red fades in over five more seconds, as gameOverTimer climbs to 10.
// EndCuting restarts both.
void SawController::Warn() {
    const float dt = runtime().time.deltaTime;
    tempTimer += 2 * dt;
    if (tempTimer < 2) return;
    gameOverTimer += 2 * dt;
    if (gameOverIndicator) gameOverIndicator->color = {1, 0, 0, std::min(1.0f, gameOverTimer / 10)};
}

void SawController::FixedUpdate() {
    if (!ToolController::isCut) return;
    // Lowered before the ray is cast, so each raised flag gives one attempt, even if the aim meets
    // nothing.
    ToolController::isCut = false;
    ResolveCut();
}

// Aims afresh, because the hit seen by Press belongs to an earlier frame. A tag not listed here
// changes nothing.
void SawController::ResolveCut() {
    RaycastHit hit;
    if (!Aim(hit)) return;
    const std::string tag = hit.gameObject->tag;
    if (tag == "PoinRing") {
        if (ScoreController::Instance) ScoreController::Instance->AddPoint();
        if (itemFx) itemFx->Play();
        CutTheLog(hit);
        if (StarController::Instance) StarController::Instance->AddStar();
    } else if (tag == "TimeRing") {
        Show(clockParticle, true);
        if (TimeController::Instance)
            TimeController::Instance->isSlowMo = true;
        else
            Log("SawController: нет TimeController, замедление не включено");
        Invoke("DisableFX", 0.5f, [this] { DisableFX(); });
        CutTheLog(hit);
        Play(&SoundController::centerBonusSound);
    } else if (tag == "StarRing") {
        Play(&SoundController::centerBonusSound);
        if (StarController::Instance) StarController::Instance->AddStar(10);
        // The effect's x and y are fixed; only z follows the point of the cut.
        if (!runtime().Instantiate(starParticle, {-0.76f, 2.08f, hit.point.z}, Quaternion::Euler(-90, 0, 0)))
            Log("SawController: эффект звезды '" + starParticle + "' не создан");
        CutTheLog(hit);
    } else if (tag == "Heart") {
        // The heart ring: the saw takes a spare heart as the hand tools do.
        if (GameManager* gm = GameManager::Instance.get()) gm->GiveHeart();
        Play(&SoundController::centerBonusSound);
        CutTheLog(hit);
    } else if (tag == "Stump") {
        // Contact lasted long enough to cut, but the ray now rests on bare log, so the stroke
        // costs a heart after all.
        BlowOnTheConveyor();
    }
}

// Expects the ring to be a direct child of its log, since the parent is what gets sliced. The log
// object itself lives on as the staying part, and piece1 is the part that falls.
void SawController::CutTheLog(const RaycastHit& hit) {
    GameObject* ring = hit.gameObject;
    Transform* parent = ring ? ring->transform().parent() : nullptr;
    if (!parent) {
        Log("SawController: кольцо не лежит на бревне, резать нечего");
        return;
    }
    GameObject& log = parent->gameObject();
    const Transform& aim = transform();
    const SliceResult pieces = MeshSlicer::Slice(log, aim.position(), aim.right(), capMaterial);
    Log("Split Mesh Left333");
    if (!pieces.cut()) {
        Log("SawController: бревно '" + log.name + "' не разрезано");
        return;
    }

    // Switched off first: removal waits for the frame's end, and the ray below must
    // not meet the old shape.
    if (auto* old = log.GetComponent<Collider>()) {
        old->SetEnabled(false);
        runtime().Destroy(old);
    }
    Log("Split Mesh Left4444");
    log.AddComponent<MeshCollider>()->convex = true;
    Log("Split Mesh Left45555");

    GameObject* piece = pieces.piece1;
    // A piece that already has a body skips the whole handover and just expires after 4 s.
    if (!piece->GetComponent<Rigidbody>()) {
        piece->AddComponent<Rigidbody>();
        runtime().Destroy(ring);
        StartCoroutine(DestroyRing(piece));
        const Vector3 at = aim.position();
        // The ray runs beside and below the aim: from an aim at (0.95, 2, -0.5) it starts at
        // (-0.05, 1.8, 0).
        const auto carried =
            runtime().physics().RaycastAll({at.x - 1, at.y - 0.2f, 0}, aim.right(), 100, kRayMask);
        for (const RaycastHit& h : carried) {
            GameObject* o = h.gameObject;
            // The ray starts inside the log that stays; it is not part of the fallen end.
            // Another log on the bench ahead rides on by itself: glued to the falling end it
            // would swing back over the saw's line with its rings.
            if (!o || o == &log || o->layer == layers::kClearing || o->layer == layers::kLog) continue;
            // A ring on the part that falls still hangs on the staying log's body until it
            // is handed over; the staying log (with the saw riding it) must not step back.
            GameObject* moved = h.bodyObject && h.bodyObject != &log ? h.bodyObject : o;
            moved->transform().Translate({0, 0, -kCarriedStepBack}, true);
            o->transform().SetParent(&piece->transform());
            // Without a body of its own the object follows the falling piece as its child; with
            // one, physics would move it separately.
            if (auto* rb = o->GetComponent<Rigidbody>()) runtime().Destroy(rb);
            if (o->layer == layers::kDefault) runtime().Destroy(o);
        }
    }
    runtime().Destroy(piece, 4);
    Log("Split Mesh Left666666");
}

// The reference is taken by value so that it outlives the wait; the piece may be destroyed during
// that half second, hence the check on resuming.
Routine SawController::DestroyRing(Ref<GameObject> piece) {
    co_await WaitForSeconds{0.5f};
    if (!piece) co_return;
    piece->AddComponent<MeshCollider>()->convex = true;
    Rigidbody* rb = piece->GetComponent<Rigidbody>();
    if (!rb) rb = piece->AddComponent<Rigidbody>();
    // The cut-off end tips away from the saw.
    rb->AddForce({0, 0, 50}, ForceMode::Force);
}

// Re-arms itself until 0.9 s have really been played. With a pause from 0.5 s to 1.0 s, the timer
// fires at 0.9 with 0.4 left, at 1.3 with 0.1 left, and ends the cycle at 1.4.
void SawController::EndCycleAfter(float delay) {
    Invoke("EndCuting", delay, [this] {
        // The clock runs on through a pause, the cycle does not: it ends after what it
        // had left once the run is back.
        const float left = kCycle - cyclePlayed;
        if (left > kCycleSlack) {
            EndCycleAfter(left);
            return;
        }
        EndCuting();
    });
}

void SawController::EndCuting() {
    isPressed = false;
    isCuting = false;
    if (ToolController::toolAnim) ToolController::toolAnim->SetBool("IsKick", false);
    gameOverTimer = 0;
    tempTimer = 0;
    if (gameOverIndicator) gameOverIndicator->color = {1, 0, 0, 0};
    // Hidden until GlideBack finishes, so that no strike begins while the saw is still returning.
    Show(kickButton, false);

    // Both leave the log before being posed; still parented, they would go on moving with it.
    if (saw) saw->transform().SetParent(nullptr);
    GameObject* controllers = runtime().Find("Controllers");
    if (!controllers) Log("SawController: нет объекта Controllers, прицел остаётся в корне сцены");
    transform().SetParent(controllers ? &controllers->transform() : nullptr);
    transform().SetPosition(kAimRest);
    transform().SetEulerAngles(kAimEuler);
    if (saw) saw->transform().SetEulerAngles(kAimEuler);

    tempCounter = 0;
    tempCut = false;
    posFlag = false;
    sawSong = false;
    missed = false;
    isLerp = true;
}

void SawController::BlowOnTheConveyor(LossCause cause) {
    if (cameraAnim) cameraAnim->SetTrigger("IsBeside");
    if (GameManager* gm = GameManager::Instance.get())
        gm->ActivateHeart(cause);
    else
        Log("SawController: нет GameManager, промах не засчитан");
    Play(&SoundController::stumpSound);
}

// Serves the explosion's 1.5 s timer and the clock's 0.5 s one alike, so it hides both effects.
void SawController::DisableFX() {
    Show(explosonParticle, false);
    Show(clockParticle, false);
}

// Shows the blast without costing a heart, unlike the dynamite branch in Press.
void SawController::BlowOnTheDynamite() {
    if (cameraAnim) cameraAnim->SetTrigger("IsBeside");
    Play(&SoundController::explosionSound);
    Show(explosonParticle, true);
    Invoke("DisableFX", 1.5f, [this] { DisableFX(); });
}

void SawController::BlowOnTheCenter() {
    if (ScoreController::Instance) ScoreController::Instance->AddPoint();
    Play(&SoundController::centerBonusSound);
    if (perfectAnim) perfectAnim->SetTrigger("IsPerfect");
    RunFeedback::Perfect(runtime());
}

void SawController::Fields(FieldVisitor& v) {
    v.Field("isPressed", isPressed.get());
    v.Field("isCuting", isCuting);
    v.Field("posFlag", posFlag);
    v.Field("tempCounter", tempCounter);
    v.Field("tempCut", tempCut);
    v.Field("sawSong", sawSong);
    v.Field("isLerp", isLerp);
    v.Field("tempTimer", tempTimer);
    v.Field("gameOverTimer", gameOverTimer);
}

}  // namespace bs
