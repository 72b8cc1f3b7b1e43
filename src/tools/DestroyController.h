#pragma once
// A crushable item: swaps to its broken model on a crush, rides the conveyor segment it
// lands on, clears itself on layer 12 and reacts to bullets.
#include <string>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bs {

class DestroyController : public Component {
public:
    Ref<GameObject> smashedCup;
    Ref<MeshRenderer> fullCupMesh;
    Ref<Collider> fullCupCollide;
    Ref<Rigidbody> cupRB;
    Ref<GameObject> currentForce;  // may be absent
    Ref<GameObject> fullElement;   // may be absent

    static constexpr float kRemoveDelay = 2.0f;
    static constexpr float kForceOffDelay = 0.1f;

    void Awake() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    void CrushItem();
    void DisableForce();

private:
    void BulletHit(GameObject& bullet);
    void BreakSound(const std::string& tag);
};

}  // namespace bs
