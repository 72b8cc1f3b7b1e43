/*
 * Resolves the hand tool's strikes in the physics step. FixedUpdate takes the shared request and
 * Resolve casts one ray forward from this object: no hit is a miss, otherwise ActOnTag deals out
 * points, stars, sounds, effects or a loss by the tag met. In axe mode AxeSplit then cuts the
 * struck object, using the materialIndex left by the tag branch, so that order must stay. Score,
 * star, time, sound and run controllers are looked up at each use; a missing one is logged and
 * only its own consequence is lost.
 */
#include "tools/ToolUser.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "run/RunFeedback.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "services/SoundController.h"
#include "tools/DestroyController.h"
#include "tools/Layers.h"
#include "tools/Nail.h"
#include "tools/ToolController.h"

namespace bs {

namespace {

// The strike looks past the pieces of earlier splits: they are no item, and a blow on
// one would neither score nor miss while the next item rides past.
constexpr int kStrikeMask = kAllLayers & ~(1 << layers::kIgnoreRaycast) & ~(1 << layers::kAxePieces);
constexpr float kSplitPieceMass = 3.0f;
constexpr const char* kUntagged = "Untagged";
// The halves part along the cut normal, so the split shows.
constexpr float kSplitPartSpeed = 0.8f;
constexpr float kSplitRemoveDelay = 3.0f;
// The slicer's float arithmetic must not push a cut of exactly 0.4 or 0.6 outside.
constexpr float kPerfectTolerance = 1e-4f;

SoundController* Sound() {
    if (!SoundController::Instance) Log("ToolUser: нет SoundController, звук пропущен");
    return SoundController::Instance.get();
}

// The clip is named by a pointer to member, so callers need no instance: it is read only after
// Sound() has returned one.
void Play(ClipRef SoundController::*clip) {
    if (auto* s = Sound()) s->PlayAudio(s->*clip);
}

void PlayFamily(std::vector<ClipRef> SoundController::*family) {
    if (auto* s = Sound()) s->PlayAudio(s->*family);
}

void AddPoint(int value = 1) {
    if (!ScoreController::Instance) {
        Log("ToolUser: нет ScoreController, очко потеряно");
        return;
    }
    ScoreController::Instance->AddPoint(value);
}

void AddStar(int value = 1) {
    if (!StarController::Instance) {
        Log("ToolUser: нет StarController, звезда потеряна");
        return;
    }
    StarController::Instance->AddStar(value);
}

// Logs a missing controller and still returns null, so each caller has to test the result.
GameManager* Run() {
    if (!GameManager::Instance) Log("ToolUser: нет GameManager");
    return GameManager::Instance.get();
}

void ActivateHeart(LossCause cause) {
    if (auto* gm = Run()) gm->ActivateHeart(cause);
}

}  // namespace

void ToolUser::Awake() {
    currentSceneName = runtime().activeSceneName();
    DefineOperation("BlowOnTheConveyor", [this](std::string_view) { BlowOnTheConveyor(); });
    DefineOperation("BlowOnTheDynamite", [this](std::string_view) { BlowOnTheDynamite(); });
    DefineOperation("BlowOnTheCenter", [this](std::string_view) { BlowOnTheCenter(); });
    DefineOperation("DisableFX", [this](std::string_view) { DisableFX(); });
}

void ToolUser::Fields(FieldVisitor& v) {
    v.Field("materialIndex", materialIndex);
    v.Field("currentSceneName", currentSceneName.get());
}

// Hands the shared name to a predicate such as scenes::IsAxe. The name is written in Awake, so the
// mode is that of the scene active when a ToolUser last awoke.
bool ToolUser::InMode(bool (*mode)(std::string_view)) const { return mode(currentSceneName.get()); }

void ToolUser::FixedUpdate() {
    if (!ToolController::isCut) return;
    // Cleared first: however often it was set since the last step, one strike.
    ToolController::isCut = false;
    Resolve();
}

void ToolUser::Resolve() {
    RaycastHit hit;
    const Vector3 origin = transform().position();
    const Vector3 direction = transform().forward();
    // The ray has no length limit, so a miss means that nothing on the strike layers lies ahead at
    // any distance. A hit without an object is treated as a miss too.
    if (!runtime().physics().Raycast(origin, direction, hit, std::numeric_limits<float>::infinity(), kStrikeMask) ||
        !hit.gameObject) {
        BlowOnTheConveyor();
        return;
    }
    // Held by Ref because ActOnTag may destroy the object; the test below checks it before reading
    // its tag.
    Ref<GameObject> struck = hit.gameObject;
    ActOnTag(*struck);
    // The tag is read again: a struck nail is "Player" by now and is split all the same.
    if (InMode(scenes::IsAxe) && struck && struck->tag != "Dynamite") AxeSplit(*struck);
}

void ToolUser::ActOnTag(GameObject& struck) {
    // A copy, because a branch may change the object's tag, as a struck nail's does, or destroy
    // the object.
    const std::string tag = struck.tag;
    if (tag == "Nail") {
        AddPoint();
        struck.layer = layers::kClearing;
        if (auto* nail = struck.GetComponent<Nail>())
            nail->NailIsDown();
        else
            Log("ToolUser: у гвоздя '" + struck.name + "' нет компонента Nail");
        if (itemFx) itemFx->Play();
        PlayFamily(&SoundController::nailsSoungs);
        AddStar();
    } else if (tag == "Star") {
        // In axe mode the star is not crushed here but left whole for the split that follows.
        if (!InMode(scenes::IsAxe) && !InMode(scenes::IsCockroach)) CrushAndPush(struck);
        Play(&SoundController::centerBonusSound);
        // Chooses the cut face for an axe split in this same strike.
        materialIndex = 3;
        AddStar(10);
        ShowFx(starParticle);
        DisableFXAfter(1.5f);
    } else if (tag == "Cup") {
        AddPoint();
        AddStar();
    } else if (tag == "Dynamite") {
        runtime().Destroy(&struck);
        BlowOnTheDynamite();
        ActivateHeart(LossCause::StruckDynamite);
    } else if (tag == "Stump") {
        materialIndex = 0;
        AddPoint();
        if (itemFx) itemFx->Play();
        if (InMode(scenes::IsAxe)) PlayFamily(&SoundController::chopSoungs);
        AddStar();
    } else if (tag == "Splinter") {
        // Marker and sound are those of a strike on nothing; only the cause differs. In axe mode
        // the splinter is still split afterwards.
        BlowOnTheConveyor(LossCause::StrikeOnSplinter);
    } else if (tag == "Heart") {
        if (!InMode(scenes::IsAxe)) CrushAndPush(struck);
        materialIndex = 1;
        ShowFx(heartParticle);
        if (auto* gm = Run()) gm->GiveHeart();
        DisableFXAfter(1.5f);
        Play(&SoundController::centerBonusSound);
    } else if (tag == "Rock") {
        // In a mode outside these four the rock is not crushed, yet it still scores through
        // OrdinaryHit below.
        if (InMode(scenes::IsHammer) || InMode(scenes::IsGun)) {
            CrushAndPush(struck);
        } else if (InMode(scenes::IsPickaxe)) {
            CrushAndPush(struck);
            PlayFamily(&SoundController::pickersSoungs);
        } else if (InMode(scenes::IsDishes)) {
            CrushAndPush(struck);
            PlayFamily(&SoundController::dishesSoungs);
        }
        OrdinaryHit();
    } else if (tag == "Clock") {
        if (!InMode(scenes::IsAxe)) CrushAndPush(struck);
        materialIndex = 2;
        ShowFx(clockParticle);
        if (TimeController::Instance)
            TimeController::Instance->isSlowMo = true;
        else
            Log("ToolUser: нет TimeController, замедление не включено");
        DisableFXAfter(1.0f);
        Play(&SoundController::centerBonusSound);
    }
    // Any other tag: the ray met something, so the blow is no miss, and nothing follows.
}

void ToolUser::OrdinaryHit() {
    AddPoint();
    if (itemFx) itemFx->Play();
    AddStar();
}

// The two steps are independent: an item without a DestroyController still gets the push, and one
// is still crushed when toolController is not set.
void ToolUser::CrushAndPush(GameObject& struck) {
    if (auto* item = struck.GetComponent<DestroyController>())
        item->CrushItem();
    else
        Log("ToolUser: у '" + struck.name + "' нет DestroyController, разбить нечего");
    if (toolController)
        toolController->AddToolForce();
    else
        Log("ToolUser: нет toolController, толчка не будет");
}

// The marker is decided before the loss is reported, so isGameOverZone is read as it was before
// this blow. With no GameManager the marker and sound still come and only the loss is dropped.
void ToolUser::BlowOnTheConveyor(LossCause cause) {
    auto* gm = Run();
    if (woodBeside && !(gm && gm->isGameOverZone)) woodBeside->SetActive(true);
    if (InMode(scenes::IsAxe))
        Play(&SoundController::axeMissSound);
    else if (InMode(scenes::IsPickaxe))
        Play(&SoundController::besidePickerSound);
    else
        Play(&SoundController::stumpSound);
    if (gm) gm->ActivateHeart(cause);
}

// Sound and effect only. The Dynamite branch reports the loss itself, so calling this operation by
// name brings none.
void ToolUser::BlowOnTheDynamite() {
    Play(&SoundController::explosionSound);
    ShowFx(explosonParticle);
    DisableFXAfter(1.5f);
}

// This point comes on top of the one from the Stump branch: a perfect cut adds two points and one
// star.
void ToolUser::BlowOnTheCenter() {
    AddPoint(1);
    Play(&SoundController::centerBonusSound);
    if (perfectAnim) perfectAnim->SetTrigger("IsPerfect");
    RunFeedback::Perfect(runtime());
}

// Hides all four effects, whichever timer calls it. A clock struck at 0 s therefore ends at 1.0 s
// a star effect shown at 0.5 s, which alone would have lasted until 2.0 s.
void ToolUser::DisableFX() {
    for (auto* fx : {&explosonParticle, &heartParticle, &clockParticle, &starParticle})
        if (*fx) (*fx)->SetActive(false);
}

void ToolUser::ShowFx(const Ref<GameObject>& fx) {
    if (fx) fx->SetActive(true);
}

void ToolUser::DisableFXAfter(float delay) {
    // Timers never cancel each other: an earlier one may end a later effect early.
    Invoke("DisableFX", delay, [this] { DisableFX(); });
}

// Cuts the object along the plane through this point whose normal is the tool's right, pushes the
// halves apart and schedules their removal. When no cut comes about it returns early, and the
// points already given by ActOnTag stay.
void ToolUser::AxeSplit(GameObject& struck) {
    MaterialPtr cap;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An index out of range only leaves the cap empty; the cut goes ahead.
    if (materialIndex >= 0 && static_cast<size_t>(materialIndex) < capMaterial.size())
        cap = capMaterial[static_cast<size_t>(materialIndex)];
    else
        Log("ToolUser: нет материала среза " + std::to_string(materialIndex) + ", срез без материала");

    SliceResult pieces = MeshSlicer::Slice(struck, transform().position(), transform().right(), cap);
    if (!pieces.cut()) {
        Log("ToolUser: '" + struck.name + "' не разрезан (нет меша или плоскость мимо)");
        return;
    }
    GameObject& kept = *pieces.piece0;
    GameObject& other = *pieces.piece1;
    // Noted before kept.tag is overwritten below: if the kept half is the struck object itself,
    // its tag would be lost by the time of the perfect check.
    const bool stump = struck.tag == "Stump";

    // Neither half is the mode's item any more: the game-over zone and the spawner's
    // bonus checks must not take a piece for one.
    for (auto* c : kept.GetComponents<Collider>()) c->SetEnabled(false);
    // Added after the loop above, which would otherwise switch it off as well. It takes the mesh
    // left by the cut, while the disabled colliders belonged to the item before it.
    auto* keptHull = kept.AddComponent<MeshCollider>();
    if (auto* mf = kept.GetComponent<MeshFilter>()) keptHull->sharedMesh = mf->mesh;
    kept.layer = layers::kAxePieces;
    kept.tag = kUntagged;

    Rigidbody* otherBody = other.GetComponent<Rigidbody>();
    // A second half that already has a body is taken as set up: its colliders, mass, layer and tag
    // stay as they came.
    if (!otherBody) {
        otherBody = other.AddComponent<Rigidbody>();
        auto* hull = other.AddComponent<MeshCollider>();
        if (auto* mf = other.GetComponent<MeshFilter>()) hull->sharedMesh = mf->mesh;
        otherBody->mass = kSplitPieceMass;
        other.layer = layers::kAxePieces;
        other.tag = kUntagged;
    }

    // The new half rides what carried the item, as the kept half does.
    if (Transform* carrier = kept.transform().parent()) other.transform().SetParent(carrier);

    // Piece 0 lies behind the plane, piece 1 in front of it.
    const Vector3 normal = transform().right();
    // The kept half is pushed only if it has a body. When both move, each gains 0.8 in opposite
    // directions, so they part at 1.6 units per second.
    if (auto* keptBody = kept.GetComponent<Rigidbody>())
        keptBody->AddForce(normal * -kSplitPartSpeed, ForceMode::VelocityChange);
    otherBody->AddForce(normal * kSplitPartSpeed, ForceMode::VelocityChange);

    if (auto* renderer = kept.GetComponent<MeshRenderer>()) {
        const float length = renderer->bounds().size().z;
        // With the tolerance an extent of 0.60005 still counts as perfect and 0.6002 does not.
        // Only a piece cut from a stump qualifies.
        if (length >= kPerfectMin - kPerfectTolerance && length <= kPerfectMax + kPerfectTolerance && stump)
            BlowOnTheCenter();
    }

    runtime().Destroy(&kept, kSplitRemoveDelay);
    runtime().Destroy(&other, kSplitRemoveDelay);
}

}  // namespace bs
