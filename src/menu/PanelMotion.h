#pragma once
// Opens and closes a panel with a motion, for the eye only: the panel is shown and hidden
// by its own rules at the moment they say. When it shows, its card pops in; when it hides
// (or is removed), a stand-in of its backdrop and card, which takes no touch, shrinks and
// fades away. Sits on an object that stays active while it watches.
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

// How far a stretched panel slides to rest wholly below the screen: its canvas's height in
// canvas units (a taller screen has a taller canvas), never less than the reference height.
float SlideDistance(const Canvas& canvas);

class PanelMotion : public Component {
public:
    Ref<GameObject> panel;
    Ref<RectTransform> card;   // inside the panel; scaled while it pops in
    float seconds = 0.22f;     // unscaled
    bool removeWhenDone = false;  // for watchers of panels that are removed, not hidden

    void Update() override;
    void OnDisable() override;

    // The panel's look as last drawn, copied into the stand-in.
    struct Look {
        Rect cardRect;  // canvas units
        Color cardColor, backColor;
        float cornerRadius = 0;
        int sortingOrder = 0;
        Vector2 reference{1080, 1920};
        float match = 0.5f;
    };

private:
    void Remember();
    void LeaveStandIn();

    bool wasShown_ = false;
    bool haveLook_ = false;
    float popped_ = -1;  // seconds into the pop, or < 0
    float fading_ = -1;  // seconds into the stand-in's fade, or < 0
    Look look_;
    Ref<GameObject> standIn_;
};

}  // namespace bs
