/*
 * Hangs the item on the conveyor piece it hits and destroys it on entering a collider of the
 * clearing layer.
 */
#include "tools/ItemController.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {
constexpr int kClearingLayer = 12;
}

void ItemController::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Conveyor")) return;
    // Touching another segment later moves the item over to that one.
    transform().SetParent(&collision.gameObject->transform());
    Log("11111");
}

void ItemController::OnTriggerEnter(Collider& other) {
    if (other.gameObject().layer != kClearingLayer) return;
    runtime().Destroy(&gameObject());
    Log("22222");
}

}  // namespace bs
