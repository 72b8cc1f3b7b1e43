/*
 * Carries the nail on the conveyor segment it touches, clears it on the clearing layer, and
 * switches it to its driven state when NailIsDown is called.
 */
#include "tools/Nail.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {
constexpr int kClearingLayer = 12;
}

void Nail::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject && collision.gameObject->CompareTag("Conveyor"))
        transform().SetParent(&collision.gameObject->transform());
}

void Nail::OnTriggerEnter(Collider& other) {
    if (other.gameObject().layer == kClearingLayer) runtime().Destroy(&gameObject());
}

void Nail::NailIsDown() {
    if (nailColl)
        nailColl->isTrigger = true;
    else
        Log("Nail: нет nailColl у '" + gameObject().name + "'");
    if (nailRB)
        nailRB->isKinematic = true;
    else
        Log("Nail: нет nailRB у '" + gameObject().name + "'");
    gameObject().tag = "Player";
    // Only the height changes; x and z stay, so the nail remains where it was struck.
    Vector3 p = transform().position();
    p.y = kDrivenHeight;
    transform().SetPosition(p);
}

}  // namespace bs
