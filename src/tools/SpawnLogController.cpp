#include "tools/SpawnLogController.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {
const Vector3 kNewLog{0, 1.85f, -7.22f};
// Clearly beyond the trigger along the log's path: further than the physics' own
// parting distance, so a notice that does come is never doubled.
constexpr float kPastMargin = 0.1f;
}  // namespace

void SpawnLogController::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (!o.CompareTag("Stump")) return;
    // A log's collider replaced by a cut enters afresh; the log is one.
    for (const Ref<GameObject>& log : inside_)
        if (log.get() == &o) return;
    inside_.push_back(&o);
}

void SpawnLogController::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Stump")) return;
    Left(other.gameObject());
}

void SpawnLogController::FixedUpdate() {
    inside_.erase(std::remove_if(inside_.begin(), inside_.end(), [](const Ref<GameObject>& log) { return !log; }),
                  inside_.end());
    for (size_t i = 0; i < inside_.size();) {
        GameObject* log = inside_[i].get();
        if (Past(*log)) {
            Log("SpawnLogController: бревно ушло без уведомления о выходе, следующее создаётся");
            Left(*log);  // erases entry i
            continue;
        }
        ++i;
    }
}

void SpawnLogController::Left(GameObject& log) {
    auto it = std::find_if(inside_.begin(), inside_.end(), [&](const Ref<GameObject>& r) { return r.get() == &log; });
    // Only a log that came in brings the next one, once.
    if (it == inside_.end()) return;
    inside_.erase(it);
    GameObject* next = runtime().Instantiate(longLog);
    if (!next) {
        Log("SpawnLogController: новое бревно '" + longLog + "' не создано");
        return;
    }
    next->transform().SetPosition(kNewLog);
}

bool SpawnLogController::Past(const GameObject& log) const {
    const Collider* own = gameObject().GetComponent<Collider>();
    if (!own) return false;
    const Bounds zone = own->bounds();
    bool any = false;
    for (const Collider* c : log.GetComponents<Collider>()) {
        if (!c->enabled()) continue;
        const Bounds b = c->bounds();
        if (b.min().z <= zone.max().z + kPastMargin && b.max().z >= zone.min().z - kPastMargin) return false;
        any = true;
    }
    return any;
}

}  // namespace bs
