#include "ads/HostClickItem.h"

#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

void HostClickItem::OnEnable() {
    HostMenuItem::OnEnable();
    // Registered on the first enable only, so re-enabling never doubles the host call.
    if (FirstEnable) return;
    FirstEnable = true;
    if (auto* button = gameObject().GetComponent<Button>())
        button->onClick.AddListener([self = Ref<HostClickItem>(this)] {
            if (self) self->runtime().host().Call(self->clickMethod_, {});
        });
}

void HostClickItem::Fields(FieldVisitor& v) {
    HostMenuItem::Fields(v);
    v.Field("FirstEnable", FirstEnable);
}

}  // namespace bs
