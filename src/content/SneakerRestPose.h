#pragma once
// Where the player sees the sneaker's shoe wait: off the belt, smaller and turned, so the
// whole belt is in view. Drawing only: the sneaker itself (its rest, flight, speed and
// stamp) is untouched. On the shoe's model, a child of the sneaker: the model is drawn on
// the straight line from this pose to the sneaker's target, as far along it as the sneaker
// is along its own flight, so it sets off, lands and comes back in step with the sneaker
// and lies exactly on it at the target.
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace bs {

class MeshRenderer;

struct RestPose {
    Vector3 at;     // world point the model's origin is drawn at
    Vector3 euler;  // its turn there
    float scale = 1;
    float bob = 0;  // height of its hover while it waits
};

class SneakerRestPose : public Component {
public:
    RestPose pose;

    void Start() override;
    void Update() override;

private:
    void Apply();

    float clock_ = 0;  // the hover's, stopped while paused
    std::vector<MeshRenderer*> renderers_;  // Apply's list, kept between frames
};

}  // namespace bs
