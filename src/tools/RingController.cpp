#include "tools/RingController.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {
constexpr float kSettleTime = 1.0f;
constexpr float kStepBack = 0.25f;
constexpr float kHalfStep = 0.01f;
}  // namespace

void RingController::Start() { SettleAfter(kSettleTime); }

void RingController::FixedUpdate() { stepped += runtime().time.fixedDeltaTime; }

void RingController::SettleAfter(float delay) {
    Invoke("Settled", delay, [this] {
        // The clock runs on through a pause while the physics does not: a ring dropped
        // just before it still gets its second of touches to take its log.
        const float left = kSettleTime - stepped;
        if (left > kHalfStep) {
            SettleAfter(left);
            return;
        }
        // A ring that found no log to ride would hang in the air for good.
        Transform* p = transform().parent();
        if (!p || p->gameObject().layer != kLogLayer) {
            Log("RingController: кольцо не легло на бревно и убрано");
            runtime().Destroy(&gameObject());
            return;
        }
        runtime().Destroy(this);
    });
}

void RingController::OnTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    if (o.layer == kLogLayer) RideOn(o);
    if (o.CompareTag("Finish")) {
        transform().Translate({0, 0, -kStepBack}, true);
        if (o.layer == layers::kDefault) runtime().Destroy(&o);
        // The step may have taken the ring off the log it first took.
        Transform* p = transform().parent();
        if (p && !Over(p->gameObject()))
            for (GameObject* log : runtime().FindGameObjectsWithTag("Stump"))
                if (log->layer == kLogLayer && Over(*log)) {
                    transform().SetParent(&log->transform());
                    break;
                }
    }
}

// A ring dropped over the join of two logs takes the one under its centre, whichever
// touch is reported first.
void RingController::RideOn(GameObject& log) {
    Transform* current = transform().parent();
    if (current && &current->gameObject() != &log && current->gameObject().layer == kLogLayer &&
        Over(current->gameObject()) && !Over(log))
        return;
    transform().SetParent(&log.transform());
}

bool RingController::Over(const GameObject& log) const {
    const Collider* c = log.GetComponent<Collider>();
    if (!c) return false;
    const Bounds b = c->bounds();
    const float z = transform().position().z;
    return z >= b.min().z && z <= b.max().z;
}

}  // namespace bs
