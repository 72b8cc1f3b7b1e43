#pragma once
// The trigger at the far end of the belt: the mode's item arriving here loses the run.
#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class GameOverZone : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace bs
