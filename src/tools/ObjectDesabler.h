#pragma once
// Play-button effect: the animated button shows for 0.3 s, then the real one takes over
// and this object goes away.
#include "platform/scene.h"

namespace bs {

class ObjectDesabler : public Component {
public:
    Ref<GameObject> playButtonObject;
    Ref<GameObject> playButtonAnimObject;

    static constexpr float kSwapDelay = 0.3f;

    void Start() override;

private:
    void Swap();
};

}  // namespace bs
