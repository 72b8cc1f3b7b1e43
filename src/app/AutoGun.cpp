#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/AutoModes.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "run/GameManager.h"
#include "tools/Bullet.h"
#include "tools/GunController.h"
#include "tools/Layers.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

// The press reaches the animator in the coming frame, and the firing clip's Shoot
// launches the volley at the end of the frame after it.
constexpr int kLaunchFrame = 1;
constexpr int kLookAhead = 6;    // frames a better-centred volley may be waited for
constexpr int kFlightSteps = 8;  // physics steps that take a bullet across the belt

bool IsTarget(const std::string& tag) {
    return tag == "Rock" || tag == "Star" || tag == "Clock" || tag == "Heart";
}

struct Box {
    GameObject* object;
    Vector3 lo, hi;
    bool rides, dynamite;
};

// Fires one volley per target, timed so that the bullets cross the belt with the target
// centred in their line, and never one that dynamite rides into.
class GunPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt, const BeltWatch& belt) override {
        auto* gun = rt.FindObjectOfType<GunController>();
        GameManager* gm = GameManager::Instance.get();
        Animator* anim = ToolController::toolAnim.get();
        if (!gun || !gm || !anim) return {AutoAction::Kind::Release};
        // One volley a press: the press has reached the gun, or the gun is still busy.
        if (anim->GetBool("IsKick") || anim->currentStateName() != "Idle") return {AutoAction::Kind::Release};
        // A bullet still in flight would only be moved back to its muzzle, and its first
        // timer would end it before it crossed the belt.
        for (const Ref<GameObject>& b : gun->bullets)
            if (b && b->activeSelf()) return {AutoAction::Kind::Release};
        if (!Aim(*gun, rt.time.fixedDeltaTime)) return {AutoAction::Kind::Release};

        boxes_.clear();
        for (GameObject* o : rt.AllObjects()) {
            if (!o->activeInHierarchy() || o->layer == layers::kIgnoreRaycast) continue;
            const bool dynamite = o->CompareTag("Dynamite");
            if (!dynamite && !IsTarget(o->tag)) continue;
            found_.clear();
            o->AppendComponents(found_);
            for (Collider* c : found_) {
                if (!c->isActiveAndEnabled()) continue;
                const Bounds b = c->bounds();
                boxes_.push_back({o, b.min(), b.max(), o->transform().parent() != nullptr, dynamite});
            }
        }
        const std::vector<BeltWatch::Frame> coming = belt.Forecast(rt, kLaunchFrame + kLookAhead + kFlightSteps + 2);
        const Volley now = Fire(coming, 0);
        if (!now.target || now.dynamite) return {AutoAction::Kind::Release};
        for (int wait = 1; wait <= kLookAhead; ++wait) {
            const Volley later = Fire(coming, wait);
            if (later.target != now.target || later.dynamite) break;
            if (later.offCentre < now.offCentre) return {AutoAction::Kind::Release};
        }
        return {AutoAction::Kind::Hold};
    }

private:
    struct Muzzle {
        Vector3 at;
        float radius;
        float step;  // bullet travel a physics step, along -x
    };
    struct Volley {
        GameObject* target = nullptr;  // the first target a bullet enters
        float offCentre = std::numeric_limits<float>::infinity();
        bool dynamite = false;         // some bullet enters dynamite
    };

    bool Aim(const GunController& gun, float dt) {
        muzzles_.clear();
        for (size_t i = 0; i < gun.bullets.size() && i < gun.bulletSpawnTransforms.size(); ++i) {
            const Ref<GameObject>& b = gun.bullets[i];
            const Ref<GameObject>& m = gun.bulletSpawnTransforms[i];
            if (!b || !m) continue;
            auto* ball = b->GetComponent<SphereCollider>();
            auto* rb = b->GetComponent<Rigidbody>();
            if (!ball || !rb || rb->mass <= 0) continue;
            // The launch force acts over one step: the speed it gives, times the step.
            muzzles_.push_back({m->transform().position(), ball->radius, Bullet::kForce / rb->mass * dt * dt});
        }
        return !muzzles_.empty();
    }

    // The volley of a press `wait` frames from now, step by step across the belt.
    Volley Fire(const std::vector<BeltWatch::Frame>& coming, int wait) const {
        Volley v;
        float travel = 0;
        int flown = 0;
        for (int k = 0; k < static_cast<int>(coming.size()) && flown < kFlightSteps; ++k) {
            const BeltWatch::Frame& f = coming[static_cast<size_t>(k)];
            const float perStep = f.steps > 0 ? f.travel / static_cast<float>(f.steps) : 0.0f;
            for (int s = 0; s < f.steps; ++s) {
                travel += perStep;
                if (k <= wait + kLaunchFrame) continue;  // not launched yet
                ++flown;
                for (const Muzzle& m : muzzles_) {
                    const Vector3 b{m.at.x - m.step * static_cast<float>(flown), m.at.y, m.at.z};
                    for (const Box& box : boxes_) {
                        const float dz = box.rides ? travel : 0.0f;
                        if (b.x < box.lo.x - m.radius || b.x > box.hi.x + m.radius) continue;
                        if (b.y < box.lo.y - m.radius || b.y > box.hi.y + m.radius) continue;
                        if (b.z < box.lo.z + dz - m.radius || b.z > box.hi.z + dz + m.radius) continue;
                        if (box.dynamite) {
                            v.dynamite = true;
                        } else if (!v.target) {
                            v.target = box.object;
                            v.offCentre = std::fabs((box.lo.z + box.hi.z) * 0.5f + dz - Band());
                        }
                    }
                }
            }
        }
        return v;
    }

    float Band() const {
        float z = 0;
        for (const Muzzle& m : muzzles_) z += m.at.z;
        return z / static_cast<float>(muzzles_.size());
    }

    std::vector<Muzzle> muzzles_;
    std::vector<Box> boxes_;
    std::vector<Collider*> found_;
};

}  // namespace

std::unique_ptr<ModePlayer> MakeGunPlayer() { return std::make_unique<GunPlayer>(); }

}  // namespace bs
