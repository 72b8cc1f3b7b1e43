/*
 * Each lifecycle method compares ShowTime with its own mode, so one path at most leads to
 * ADManager::ShowAD. The click listener is added in Awake, so re-enabling the object does not add
 * another.
 */
#include "ads/ADMaker.h"

#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

void ADMaker::Awake() {
    if (ShowTime != ADShowPoint::Click) return;
    if (auto* button = gameObject().GetComponent<Button>())
        button->onClick.AddListener([self = Ref<ADMaker>(this)] {
            // Tested because the button may outlive this component.
            if (self) self->Name();
        });
}

void ADMaker::OnEnable() {
    if (ShowTime == ADShowPoint::Enable) Name();
}

void ADMaker::Start() {
    if (ShowTime == ADShowPoint::SceneStart) Name();
}

// Never attaches an action: a maker's advert pays nothing.
void ADMaker::Name() { ADManager::ShowAD(runtime(), AD); }

void ADMaker::Fields(FieldVisitor& v) {
    v.Field("AD", static_cast<int>(AD));
    v.Field("ShowTime", static_cast<int>(ShowTime));
}

}  // namespace bs
