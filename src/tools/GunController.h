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

    void Awake() override;

    // Called by the firing keyframe. A bullet still in flight is only moved back to its
    // muzzle: activating an active object does not launch it again.
    void Shoot();

private:
    bool warnedShortMuzzles_ = false;
};

}  // namespace bs
