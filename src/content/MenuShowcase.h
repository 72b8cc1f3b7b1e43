#pragma once
// The menu's 3D tool showcase: shows only the model(s) of the selected mode and turns
// slowly about the world's up axis.
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class MenuToolShowcase : public Component {
public:
    // Per mode 0..6, the models shown for it (the cockroach mode has a pair of shoes).
    std::vector<std::vector<Ref<GameObject>>> modeModels;
    float turnSpeed = 25;  // degrees a second, game time
    // The interface's window the models show through: they sit `distance` out along the
    // main camera's ray through its middle, wherever the screen's shape puts it.
    Ref<RectTransform> window;
    float distance = 4;

    void Update() override;
    void Fields(FieldVisitor& v) override;

    // The mode whose models show; -1 when none do.
    int shownMode() const { return shown_; }

private:
    int SelectedMode();

    int shown_ = -1;
    int toldMode_ = -1;  // the last unknown mode logged, so a bad value is told once
};

}  // namespace bs
