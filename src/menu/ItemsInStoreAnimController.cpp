/*
 * Clears the flag on all listed animators, then sets it on the current page's one.
 */
#include "menu/ItemsInStoreAnimController.h"

#include "menu/ScrollStore.h"

namespace bs {

void ItemsInStoreAnimController::ChangeAnim() {
    for (auto& a : itemsAnim)
        if (a) a->SetBool("IsChange", false);
    // Without a scroll store no item stays marked.
    if (!scrollStore) return;
    int page = scrollStore->currentPage();
    if (page >= 0 && page < static_cast<int>(itemsAnim.size()) && itemsAnim[page]) itemsAnim[page]->SetBool("IsChange", true);
}

}  // namespace bs
