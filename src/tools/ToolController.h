#pragma once
// Receiver of the tool animation's keyframe callbacks, owner of the strike request and
// of the tool's pusher.
#include "platform/animation.h"
#include "platform/scene.h"

namespace bs {

class SneakerTapController;

class ToolController : public Component {
public:
    // The tool's state machine ("IsKick"); the gun's in the gun mode.
    static inline Ref<Animator> toolAnim;
    // The strike request: set by the impact keyframe and the tap button, cleared by the
    // scene's resolver when it takes the request.
    static inline ClassWide<bool> isCut{false};

    Ref<Animator> gunAnim;  // gun mode only
    Ref<GameObject> force;  // the pusher, carries a ForceController
    // The sneaker's landing check; sneaker modes only.
    Ref<SneakerTapController> sneakerTapController;

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    // Keyframe callbacks.
    void PlayWaitAudio();
    void PlayKickAudio();
    void Cut();
    void SneakerTap();

    // Activates the pusher for 0.2 s.
    void AddToolForce();
    void DisableForce();

private:
    void PickAnimator(bool report);
};

}  // namespace bs
