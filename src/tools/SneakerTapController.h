#pragma once
// The sneaker sole's check point: at the stamp keyframe it looks for runners under the
// sole and crushes them; a stamp on nothing is the fatal event.
#include "platform/scene.h"

namespace bs {

class SneakerMoveController;

class SneakerTapController : public Component {
public:
    Ref<SneakerMoveController> sneakerMoveController;
    Ref<GameObject> besideFx;  // a stamp on nothing; stays shown
    Ref<GameObject> tapFx;     // every stamp; hidden 0.5 s later

    void Awake() override;

    void Tap();
    void DisableFx();
};

}  // namespace bs
