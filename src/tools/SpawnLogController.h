#pragma once
// On the trigger along the log's path: a log's tail leaving it brings the next log, so
// the log never ends.
#include <string>

#include "platform/physics.h"
#include "platform/scene.h"

namespace bs {

class SpawnLogController : public Component {
public:
    std::string longLog;  // template path of a new log

    void OnTriggerExit(Collider& other) override;
};

}  // namespace bs
