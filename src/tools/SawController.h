#pragma once
// The saw mode's strike, on the saw's aiming point: the held press drops the saw onto
// the log and rides with it, 0.7 s of contact cuts the log at the aiming line, and the
// cut-off end falls away with what rides on it. Also the glide back and the warning.
#include <string>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "run/RunRecord.h"

namespace bs {

class SawController : public Component {
public:
    // True while the strike button is held.
    static inline ClassWide<bool> isPressed{false};

    Ref<Animator> cameraAnim;
    Ref<GameObject> clockParticle;
    std::string starParticle;  // template path of the star-ring effect
    Ref<GameObject> explosonParticle;
    Ref<Animator> perfectAnim;  // may be absent
    Ref<ParticleSystem> itemFx;
    Ref<Image> gameOverIndicator;
    Ref<GameObject> saw;
    MaterialPtr capMaterial;
    Ref<GameObject> kickButton;

    bool isCuting = false;
    bool posFlag = false;
    float tempCounter = 0;  // seconds of contact in this cycle
    bool tempCut = false;
    bool sawSong = false;
    bool isLerp = false;
    float tempTimer = 0;
    float gameOverTimer = 0;

    void Awake() override;
    // A fresh saw run: no press or cut left over from an earlier scene.
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void Fields(FieldVisitor& v) override;

    void CutTheLog(const RaycastHit& hit);
    void EndCuting();
    // The saw's miss: the bare log, or a dynamite ring.
    void BlowOnTheConveyor(LossCause cause = LossCause::SawOnBareLog);
    void DisableFX();
    void BlowOnTheDynamite();
    void BlowOnTheCenter();

private:
    Routine DestroyRing(Ref<GameObject> piece);
    void EndCycleAfter(float delay);
    bool CycleHeld() const;
    void Press();
    void GlideBack();
    void Warn();
    void ResolveCut();
    bool Aim(RaycastHit& hit);
    bool RunActive() const;

    // A cycle whose blow already went wrong: a held heart must not be lost again by the
    // frames that follow in the same press.
    bool missed = false;
    float cyclePlayed = 0;  // seconds of this cycle outside pauses and resume graces
};

}  // namespace bs
