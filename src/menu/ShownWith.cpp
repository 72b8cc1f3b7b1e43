/*
 * Matches the target's active flag to the source's, writing only on change.
 */
#include "menu/ShownWith.h"

namespace bs {

void ShownWith::Follow() {
    if (!target) return;
    const bool shown = (source && source->activeSelf()) != inverted;
    if (target->activeSelf() != shown) target->SetActive(shown);
}

}  // namespace bs
