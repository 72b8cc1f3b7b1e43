#pragma once
// The gun's laser: a line from laserPos along its negative right axis, ending on the
// first thing it meets.
#include "platform/render.h"
#include "platform/scene.h"

namespace bs {

class LaserAim : public Component {
public:
    Ref<LineRenderer> laserLine;  // two points
    Ref<GameObject> laserPos;     // the gun points along its -right

    static constexpr float kFreeLength = 20.0f;  // with nothing in line

    void Update() override;

private:
    bool warned_ = false;
};

}  // namespace bs
