#pragma once
// The launch controller of "InitScene": counts the launch, keeps the screen awake and
// 2 s later brings up the main menu from a background load.
#include <memory>

#include "platform/runtime.h"
#include "platform/scene.h"

namespace bs {

class InitController : public Component {
public:
    // True from launch until the main menu has started once.
    static inline ClassWide<bool> isStart{false};
    int lauchCount = 0;  // the launch count after this launch

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    // The background load of the main menu once it has begun (null before).
    const AsyncOperation* loadOperation() const { return load_.get(); }

private:
    Routine LoadMainMenu();

    static inline InstanceSlot<InitController> kept_{"InitController"};
    std::shared_ptr<AsyncOperation> load_;
};

}  // namespace bs
