#pragma once
// The trigger at the far end of the belt: the mode's item arriving here loses the run.
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class GameOverZone : public Component {
public:
    void OnTriggerEnter(Collider& other) override;

private:
    // An item with several colliders (a waffle's body and its settle trigger) enters
    // once per collider; it got past the tool once.
    bool AlreadyPassed(GameObject& item);

    std::vector<Ref<GameObject>> passed_;
};

}  // namespace bs
