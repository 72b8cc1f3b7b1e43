#pragma once
// Shows a decoration exactly while another object is shown by its own rules (a locked
// island's veil while its price tag is up). Drawing only: it never touches the source.
#include "platform/runtime.h"

namespace bs {

class ShownWith : public Component {
public:
    Ref<GameObject> source;
    Ref<GameObject> target;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
};

}  // namespace bs
