/*
 * Compares each mark's index with the stored number every frame, so a newly equipped tool shows
 * without a call.
 */
#include "menu/EquippedMark.h"

namespace bs {

void EquippedMark::Follow() {
    // With nothing stored, mark 0 shows; a number past the list hides them all.
    const int equipped = runtime().settings().GetInt(key, 0);
    for (size_t i = 0; i < marks.size(); ++i) {
        if (!marks[i]) continue;
        const bool shown = static_cast<int>(i) == equipped;
        if (marks[i]->activeSelf() != shown) marks[i]->SetActive(shown);
    }
}

}  // namespace bs
