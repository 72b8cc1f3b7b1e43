#pragma once
// Tells the player while progress cannot be saved: a strip under the top bar, shown
// once a commit of the stored settings fails and gone when one works again. The
// unsaved values stay pending meanwhile and are written by that commit.
#include "platform/scene.h"

namespace bs {

class SaveNotice : public Component {
public:
    static inline InstanceSlot<SaveNotice> Instance{"SaveNotice"};
    static constexpr const char* kText = "无法保存进度，请检查存储空间";

    Ref<GameObject> notice;  // the strip; takes no touch
    bool shown = false;

    void Awake() override;
    void Update() override;
    void Fields(FieldVisitor& v) override;
};

}  // namespace bs
