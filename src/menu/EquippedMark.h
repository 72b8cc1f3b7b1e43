#pragma once
// Marks the equipped tool on a store page: of `marks`, only the one whose index is stored
// under the page's equipped-tool key is shown. Reads the key, never writes it.
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace bs {

class EquippedMark : public Component {
public:
    std::string key;  // "Tool" + the page's scene name
    std::vector<Ref<GameObject>> marks;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
};

}  // namespace bs
