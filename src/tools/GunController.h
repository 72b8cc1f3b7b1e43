#pragma once
// The gun: each firing keyframe sends its pooled bullets from their muzzles.
#include <vector>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bs {

class GunController : public Component {
public:
    std::vector<Ref<GameObject>> bullets;                // one per muzzle, each with a Bullet
    std::vector<Ref<GameObject>> bulletSpawnTransforms;  // same order as bullets
    Ref<ParticleSystem> shootFX;
    ClipRef shootSong;
    // The firing clip's pace per unit of belt speed (never below its own pace), so that
    // however fast the belt runs no target rides between two volleys. 0 keeps the pace.
    float fireRatePerSpeed = 0;

    void Awake() override;
    void Update() override;

    // Called by the firing keyframe. A bullet still in flight is only moved back to its
    // muzzle: activating an active object does not launch it again.
    void Shoot();

    // The float parameter of the gun's state machine that paces its firing clip.
    static constexpr const char* kFireRateParameter = "FireRate";

private:
    bool warnedShortMuzzles_ = false;
};

}  // namespace bs
