#pragma once
// The hand-tool strike resolver on the tool's striking point: one ray per strike
// request, consequences by the tag met and the mode scene, and the axe split.
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "run/RunRecord.h"

namespace bs {

class ToolController;

class ToolUser : public Component {
public:
    Ref<GameObject> clockParticle;
    Ref<GameObject> starParticle;
    Ref<GameObject> heartParticle;
    Ref<GameObject> explosonParticle;
    Ref<Animator> perfectAnim;  // may be absent
    Ref<GameObject> woodBeside;
    Ref<ToolController> toolController;
    Ref<ParticleSystem> itemFx;
    // Cut-face materials: 0 wood, 1 heart, 2 clock, 3 star.
    std::vector<MaterialPtr> capMaterial;
    int materialIndex = 0;

    // The active scene's name as the scene's objects are created.
    static inline ClassWide<std::string> currentSceneName{std::string()};

    // The kept piece of an axe split is perfect when its world z extent lies in this range.
    static constexpr float kPerfectMin = 0.4f;
    static constexpr float kPerfectMax = 0.6f;

    void Awake() override;
    // Resolves a pending strike request, once per physics step.
    void FixedUpdate() override;
    void Fields(FieldVisitor& v) override;

    // The miss; a blow on a splinter is one too.
    void BlowOnTheConveyor(LossCause cause = LossCause::StrikeOnNothing);
    void BlowOnTheDynamite();
    void BlowOnTheCenter();
    void DisableFX();

private:
    void Resolve();
    void ActOnTag(GameObject& struck);
    void OrdinaryHit();
    void CrushAndPush(GameObject& struck);
    void AxeSplit(GameObject& struck);
    void ShowFx(const Ref<GameObject>& fx);
    void DisableFXAfter(float delay);
    bool InMode(bool (*mode)(std::string_view)) const;
};

}  // namespace bs
