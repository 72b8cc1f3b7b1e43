#include <algorithm>
#include <limits>
#include <string>

#include "app/AutoModes.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "tools/GunController.h"
#include "tools/LaserAim.h"

namespace bs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// From the press to the bullets crossing the belt: the press reaches the animator, the
// firing clip starts, its Shoot lands, and the bullets fly about a unit.
constexpr float kShotDelay = 3 * kFrame + 0.06f;
// Dynamite is kept clear of a little more: a held volley may repeat, and bullets
// still crossing the belt after a release hit whatever rides into them.
constexpr float kDynamiteMargin = 0.15f;

bool IsTarget(const std::string& tag) {
    return tag == "Rock" || tag == "Star" || tag == "Clock" || tag == "Heart";
}

// Holds the trigger while a target is in the gun's line and lets go before dynamite
// rides into it.
class GunPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt) override {
        auto* gun = rt.FindObjectOfType<GunController>();
        auto* laser = rt.FindObjectOfType<LaserAim>();
        GameManager* gm = GameManager::Instance.get();
        if (!gun || !laser || !laser->laserPos || !gm) return {AutoAction::Kind::Release};

        // The band the bullets sweep across the belt, along z and in height.
        Band band;
        for (const Ref<GameObject>& muzzle : gun->bulletSpawnTransforms)
            if (muzzle) band.Add(muzzle->transform().position());
        float radius = 0;
        for (const Ref<GameObject>& b : gun->bullets)
            if (b)
                if (auto* ball = b->GetComponent<SphereCollider>()) radius = std::max(radius, ball->radius);
        if (!band.valid) return {AutoAction::Kind::Release};
        const Vector3 p = laser->laserPos->transform().position();
        const float aimX = -laser->laserPos->transform().right().x;
        const float speed = std::max(0.0f, gm->conveyorSpeed);

        bool target = false;
        for (GameObject* o : rt.AllObjects()) {
            if (!o->activeInHierarchy() || o->layer == kIgnoreRaycastLayer) continue;
            const bool dynamite = o->CompareTag("Dynamite");
            if (!dynamite && !IsTarget(o->tag)) continue;
            for (Collider* c : o->GetComponents<Collider>()) {
                if (!c->isActiveAndEnabled()) continue;
                Bounds b = c->bounds();
                Vector3 lo = b.min(), hi = b.max();
                if (hi.y < band.loY - radius || lo.y > band.hiY + radius) continue;
                // In front of the gun only.
                if (aimX < 0 ? lo.x > p.x : hi.x < p.x) continue;
                const bool rides = o->transform().parent() != nullptr;
                const float ahead = dynamite ? kShotDelay + kDynamiteMargin : kShotDelay;
                // The item's z span over the coming moments, as the belt carries it.
                const float from = lo.z, to = hi.z + (rides ? speed * ahead : 0.0f);
                const float nearFrom = lo.z + (rides ? speed * kShotDelay : 0.0f);
                const float nearTo = hi.z + (rides ? speed * kShotDelay : 0.0f);
                if (dynamite) {
                    if (to >= band.loZ - radius && from <= band.hiZ + radius) return {AutoAction::Kind::Release};
                } else if (nearTo >= band.loZ - radius && nearFrom <= band.hiZ + radius) {
                    target = true;
                }
            }
        }
        return {target ? AutoAction::Kind::Hold : AutoAction::Kind::Release};
    }

private:
    struct Band {
        float loZ = std::numeric_limits<float>::infinity(), hiZ = -std::numeric_limits<float>::infinity();
        float loY = std::numeric_limits<float>::infinity(), hiY = -std::numeric_limits<float>::infinity();
        bool valid = false;
        void Add(Vector3 m) {
            loZ = std::min(loZ, m.z);
            hiZ = std::max(hiZ, m.z);
            loY = std::min(loY, m.y);
            hiY = std::max(hiY, m.y);
            valid = true;
        }
    };
};

}  // namespace

std::unique_ptr<ModePlayer> MakeGunPlayer() { return std::make_unique<GunPlayer>(); }

}  // namespace bs
