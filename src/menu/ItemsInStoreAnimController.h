#pragma once
// Marks the tool on the store's centred page with its animation.
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"

namespace bs {

class ScrollStore;

class ItemsInStoreAnimController : public Component {
public:
    std::vector<Ref<Animator>> itemsAnim;  // per tool page, in page order
    Ref<ScrollStore> scrollStore;

    void ChangeAnim();
};

}  // namespace bs
