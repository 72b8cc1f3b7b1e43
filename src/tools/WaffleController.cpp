/*
 * Detaches the waffle when it touches the settle layer and, after a delay, makes its remaining
 * parts kinematic, skipping empty references.
 */
#include "tools/WaffleController.h"

#include "platform/runtime.h"

namespace bs {
namespace {
constexpr float kSettleDelay = 2.0f;
}

void WaffleController::OnTriggerEnter(Collider& other) {
    if (other.gameObject().layer != kSettleLayer) return;
    transform().SetParent(nullptr);
    Invoke("Settle", kSettleDelay, [this] {
        for (auto& rb : waffleRB)
            if (rb) rb->isKinematic = true;
    });
}

}  // namespace bs
