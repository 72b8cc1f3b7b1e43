/*
 * Casts one delayed ray along the object's forward axis and destroys the object if the ray meets
 * anything that is not part of itself.
 */
#include "tools/RayChecking.h"

#include <limits>

#include "platform/physics.h"
#include "platform/runtime.h"

namespace bs {

void RayChecking::Awake() {
    DefineOperation("Look", [this](std::string_view) { Look(); });
    Invoke("Look", kLookDelay, [this] { Look(); });
}

void RayChecking::Look() {
    const Transform& self = transform();
    auto hits = runtime().physics().RaycastAll(self.position(), self.forward(),
                                               std::numeric_limits<float>::infinity(),
                                               ~(1 << kIgnoreRaycastLayer));
    // The object itself and its descendants both count as self. Collider and body are tested
    // separately, since a hit may name a child for one and its parent for the other.
    auto isSelf = [&](const GameObject* g) { return g && (g == &gameObject() || g->transform().IsChildOf(self)); };
    // The object's own colliders are not something ahead of it.
    for (const RaycastHit& hit : hits) {
        if (isSelf(hit.gameObject) || isSelf(hit.bodyObject)) continue;
        runtime().Destroy(&gameObject());
        return;
    }
}

}  // namespace bs
