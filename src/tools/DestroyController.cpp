/*
 * Breaks an item, either through a direct CrushItem call or when a bullet enters its trigger, and
 * removes it two seconds later. CrushItem changes only the item itself; the points, stars and
 * sounds belong to BulletHit, which saves the tag, crushes, then rewards by the saved tag. The
 * collider that the crush switches off doubles as the mark by which later bullets know the item is
 * broken.
 */
#include "tools/DestroyController.h"

#include <array>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "services/SoundController.h"
#include "tools/Layers.h"

namespace bs {

namespace {

constexpr float kBulletForceShiftX = 0.2f;
// Matches none of the tags tested in this code, so a reward looked up after the crush would find
// nothing.
constexpr const char* kBrokenTag = "Untagged";

// Melon-like templates share one wet sound.
constexpr std::array kMelonNames{"Pumpkin(Clone)",      "Pumpkin2(Clone)",    "Pumpkin2new(Clone)",
                                 "Pumpkin3new(Clone)",  "Watemalon2new(Clone)", "Watermalon(Clone)",
                                 "Watermalon2(Clone)"};

// These items get their own sound in BulletHit, so BreakSound uses this to keep the dish sound off
// them.
bool IsBonusTag(const std::string& tag) {
    return tag == "Clock" || tag == "Heart" || tag == "Star" || tag == "Dynamite";
}

}  // namespace

void DestroyController::Awake() {
    DefineOperation("CrushItem", [this](std::string_view) { CrushItem(); });
    DefineOperation("DisableForce", [this](std::string_view) { DisableForce(); });
}

void DestroyController::OnCollisionEnter(const Collision& collision) {
    // Each new conveyor contact reparents the item, so it follows the segment it touched last.
    if (collision.gameObject && collision.gameObject->CompareTag("Conveyor"))
        transform().SetParent(&collision.gameObject->transform());
}

void DestroyController::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (o.layer == layers::kClearing) runtime().Destroy(&gameObject());
    // Bullets entering in the same step as the one that broke the item find its
    // collider already off: an item breaks and scores once.
    if (o.CompareTag("Bullet") && !(fullCupCollide && !fullCupCollide->enabled())) BulletHit(o);
}

void DestroyController::CrushItem() {
    if (smashedCup) smashedCup->SetActive(true);
    if (fullCupMesh) fullCupMesh->SetEnabled(false);
    // OnTriggerEnter reads this disabled state to turn away further bullets.
    if (fullCupCollide) fullCupCollide->SetEnabled(false);
    // The broken item is no longer the mode's item: none of its own colliders (a waffle's
    // settle trigger too) may reach the game-over zone, and its tag no longer names it.
    for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(false);
    gameObject().tag = kBrokenTag;
    // With its colliders off nothing would hold the item up; a kinematic body does not fall and
    // stays with its parent.
    if (cupRB) cupRB->isKinematic = true;
    runtime().Destroy(&gameObject(), kRemoveDelay);
    if (fullElement) fullElement->SetActive(false);
    // Off after 0.1 seconds, well before the removal at 2 seconds, so the push is brief.
    if (currentForce) Invoke("DisableForce", kForceOffDelay, [this] { DisableForce(); });
}

void DestroyController::DisableForce() {
    if (currentForce) currentForce->SetActive(false);
}

void DestroyController::BulletHit(GameObject& bullet) {
    // Placed before the crush, so it is already at the hit when the item breaks: a bullet at x = 1
    // puts it at x = 1.2.
    if (currentForce) currentForce->transform().SetPosition(bullet.transform().position() + Vector3{kBulletForceShiftX, 0, 0});
    // The crush retags the item: its reaction goes by the tag it rode in with.
    const std::string tag = gameObject().tag;
    // Removal is delayed, so the object and its name are still there for the steps below.
    CrushItem();

    SoundController* sound = SoundController::Instance.get();
    if (!sound) Log("DestroyController: нет SoundController, звук пропущен");
    GameManager* gm = GameManager::Instance.get();
    StarController* stars = StarController::Instance.get();
    // These rewards come on top of the point and star that every shot item earns below: a "Star"
    // brings 10 + 1 = 11 stars and one point.
    if (tag == "Clock") {
        if (TimeController::Instance)
            TimeController::Instance->isSlowMo = true;
        else
            Log("DestroyController: нет TimeController, замедление не включено");
        if (sound) sound->PlayAudio(sound->centerBonusSound);
    } else if (tag == "Heart") {
        if (gm) {
            gm->GiveHeart();
        } else {
            Log("DestroyController: нет GameManager, сердце потеряно");
        }
        if (sound) sound->PlayAudio(sound->centerBonusSound);
    } else if (tag == "Star") {
        // A missing StarController is passed over here because the common star below logs it.
        if (stars) stars->AddStar(10);
        if (sound) sound->PlayAudio(sound->centerBonusSound);
    } else if (tag == "Dynamite") {
        if (gm)
            gm->ActivateHeart(LossCause::ShotDynamite);
        else
            Log("DestroyController: нет GameManager, взрыв без последствий");
        if (sound) sound->PlayAudio(sound->explosionSound);
    }

    if (ScoreController::Instance)
        ScoreController::Instance->AddPoint();
    else
        Log("DestroyController: нет ScoreController, очко потеряно");
    if (stars)
        stars->AddStar();
    else
        Log("DestroyController: нет StarController, звезда потеряна");

    // Takes the saved tag, since the item's own is already replaced and would make a bonus sound
    // like a dish.
    BreakSound(tag);
}

void DestroyController::BreakSound(const std::string& tag) {
    SoundController* sound = SoundController::Instance.get();
    if (!sound) return;
    const std::string& name = gameObject().name;
    // Names are compared whole, "(Clone)" included, so a renamed template falls through to the
    // checks below. The first match returns, which keeps it to one break sound.
    if (name == "Can_1(Clone)") {
        sound->PlayAudio(sound->banksSound);
        return;
    }
    for (const char* melon : kMelonNames)
        if (name == melon) {
            sound->PlayAudio(sound->watermelonSound);
            return;
        }
    if (!IsBonusTag(tag)) sound->PlayAudio(sound->dishesSoungs);
}

}  // namespace bs
