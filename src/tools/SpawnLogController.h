#pragma once
// On the trigger along the log's path: a log's tail leaving it brings the next log, so
// the log never ends.
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class SpawnLogController : public Component {
public:
    std::string longLog;  // template path of a new log

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    // Catches the leave of a log whose collider a cut replaced while it still touched
    // the trigger: a removed collider sends no exit notice.
    void FixedUpdate() override;

private:
    void Left(GameObject& log);
    bool Past(const GameObject& log) const;

    std::vector<Ref<GameObject>> inside_;  // logs that entered and have not left
};

}  // namespace bs
