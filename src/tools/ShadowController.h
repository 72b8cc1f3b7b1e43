#pragma once
// The tool's shadow: hidden while the pointer is held and once the run is lost on a
// strike; the black ring stays hidden while the run is over.
#include "platform/scene.h"

namespace bs {

class ShadowController : public Component {
public:
    Ref<GameObject> shadow;
    Ref<GameObject> blackRing;
    bool gameOverFlag = false;

    static constexpr float kShowDelay = 0.3f;

    void Awake() override;
    void Start() override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

    void EnambeShadow();
};

}  // namespace bs
