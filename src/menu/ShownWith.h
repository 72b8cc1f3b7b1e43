#pragma once
// Shows a decoration exactly while another object is shown by its own rules (a locked
// island's veil while its price tag is up), or, inverted, exactly while it is hidden (the
// pad's own hand steps aside while the tutorial's hand points at the pad). Drawing only:
// it never touches the source.
#include "platform/runtime.h"

namespace bs {

class ShownWith : public Component {
public:
    Ref<GameObject> source;
    Ref<GameObject> target;
    bool inverted = false;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
};

}  // namespace bs
