#pragma once
// A runner of the cockroach mode (cockroaches, and the stars and clocks that run the
// same way): runs along the belt by itself and is crushed by the sneaker's stamp.
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class CockroachController : public Component {
public:
    Ref<Collider> cockroachColl;
    Ref<Rigidbody> cockroachRB;
    std::vector<Ref<GameObject>> activeObjects;  // [0] the live model, [1] the squashed one
    bool isScaled = false;                       // a random uniform size at start
    float minScaleValue = 1;
    float maxScaleValue = 1;
    bool isFast = false;    // runs faster than the belt
    float directionZ = 1;   // +1 or -1, chosen at start
    float fastSpeed = 1.3f; // 0 while the run is halted

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void Fields(FieldVisitor& v) override;

    // Called by the stamp for each runner under the sole.
    void CockroachIsCrushed();
    void PlayFastSound();

private:
    bool crushed = false;
};

}  // namespace bs
