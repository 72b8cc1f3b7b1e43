/*
 * Each frame turns the selected mode into model visibility, then spins the showcase and sets it on
 * the main camera's ray through the window's centre.
 */
#include "content/MenuShowcase.h"

#include <string>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "services/StoredKeys.h"

namespace bs {

int MenuToolShowcase::SelectedMode() {
    int m = GameModesController::SelectedMode(runtime());
    if (IsModeNumber(m) || m == kComingSoonPage) return m;
    // A valid mode in between doesn't reset toldMode_, so the same bad value coming back stays
    // silent, while two bad values taking turns log at each switch.
    if (m != toldMode_) Log("MenuToolShowcase: неизвестный режим " + std::to_string(m) + ", модели скрыты");
    toldMode_ = m;
    return -1;
}

// Checked every frame: the pager, a return from a mode and the store all change the mode.
void MenuToolShowcase::Update() {
    int m = SelectedMode();
    shown_ = IsModeNumber(m) ? m : -1;
    // When shown_ is -1 no index matches, so all models are hidden.
    for (size_t i = 0; i < modeModels.size(); ++i)
        for (const auto& model : modeModels[i])
            if (model && model->activeSelf() != (static_cast<int>(i) == shown_)) model->SetActive(!model->activeSelf());
    transform().Rotate({0, turnSpeed * runtime().time.deltaTime, 0}, true);
    // Without a window or a main camera the last position stays.
    if (Camera* cam = window ? Camera::main(runtime()) : nullptr) {
        const Ray ray = cam->ScreenPointToRay(window->ScreenRect().center());
        transform().SetPosition(ray.origin + ray.direction * distance);
    }
}

void MenuToolShowcase::Fields(FieldVisitor& v) {
    v.Field("turnSpeed", turnSpeed);
    v.Field("shownMode", shown_);
}

}  // namespace bs
