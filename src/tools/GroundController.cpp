#include "tools/GroundController.h"

#include "platform/runtime.h"

namespace bs {

void GroundController::OnCollisionEnter(const Collision& collision) {
    // A chip may carry its collider on a child of its body; whichever side is tagged goes.
    GameObject* splinter = nullptr;
    if (collision.gameObject && collision.gameObject->CompareTag("Splinter"))
        splinter = collision.gameObject;
    else if (collision.bodyObject && collision.bodyObject->CompareTag("Splinter"))
        splinter = collision.bodyObject;
    if (!splinter) return;
    splinter->transform().SetParent(nullptr);
    runtime().Destroy(splinter, kSplinterRemoveDelay);
}

}  // namespace bs
