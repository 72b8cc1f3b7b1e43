#pragma once
// One belt segment: slides along z at the run's belt speed each physics step and jumps
// back when it passes its limit, carrying the items parented to it.
#include "platform/math.h"
#include "platform/scene.h"

namespace bs {

class ConveyorMoveController : public Component {
private:
    Vector3 direction{0, 0, 1};  // in the segment's own axes

public:
    Ref<GameObject> restartPos;
    bool isReversed = false;
    float zMoveLimit = 0;   // world z of the jump: +limit forwards, -limit reversed
    float zRestartPod = 0;  // restart distance from restartPos along z

    void FixedUpdate() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace bs
