#include "tools/SpawnLogController.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {
const Vector3 kNewLog{0, 1.85f, -7.22f};
}

void SpawnLogController::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Stump")) return;
    GameObject* log = runtime().Instantiate(longLog);
    if (!log) {
        Log("SpawnLogController: новое бревно '" + longLog + "' не создано");
        return;
    }
    log->transform().SetPosition(kNewLog);
}

}  // namespace bs
