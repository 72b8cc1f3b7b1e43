#pragma once
// A saw-mode ring: settles onto the log it is dropped on and rides with it; for its
// first second of physics it also steps back from a log's end marker. A ring that found
// no log in that second is removed.
#include "platform/physics.h"
#include "platform/scene.h"
#include "tools/Layers.h"

namespace bs {

class RingController : public Component {
public:
    static constexpr int kLogLayer = layers::kLog;

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void SettleAfter(float delay);
    void RideOn(GameObject& log);
    bool Over(const GameObject& log) const;

    float stepped = 0;  // physics time since the start
};

}  // namespace bs
