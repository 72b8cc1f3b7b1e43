#include "tools/ForceController.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void ForceController::Awake() {
    DefineOperation("Throw", [this](std::string_view) { Throw(); });
    DefineOperation("ResetRb", [this](std::string_view) { ResetRb(); });
    // The pusher usually first wakes inside a push, and its start step comes only after
    // that push's first physics step, so the rest pose is taken on waking.
    startPos = transform().position();
    startRot = transform().rotation();
}

void ForceController::OnEnable() { Throw(); }

void ForceController::Throw() {
    if (!forceRb) {
        Log("ForceController: нет forceRb");
        return;
    }
    forceRb->SetVelocity(Vector3::Zero());
    forceRb->isKinematic = false;
    forceRb->AddForce(kThrowDirection * kThrowStrength, ForceMode::Force);
    // Nothing sets gravity back: every later body falls this way.
    runtime().physics().SetGravity(kThrowGravity);
    Invoke("ResetRb", kResetDelay, [this] { ResetRb(); });
}

void ForceController::ResetRb() {
    if (!forceRb) {
        Log("ForceController: нет forceRb");
        return;
    }
    forceRb->SetVelocity(Vector3::Zero());
    forceRb->isKinematic = true;
    transform().SetPosition(startPos);
    transform().SetRotation(startRot);
}

}  // namespace bs
