/*
 * Moves a belt segment along z at GameManager's conveyorSpeed and, once it crosses its limit, sets
 * it back near restartPos; the segment stands still while there is no GameManager.
 */
#include "run/ConveyorMoveController.h"

#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"

namespace bs {

void ConveyorMoveController::FixedUpdate() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    const Vector3 along = isReversed ? direction * -1.0f : direction;
    transform().Translate(along * (gm->conveyorSpeed * runtime().time.fixedDeltaTime));

    const Vector3 p = transform().position();
    const bool past = isReversed ? p.z < -zMoveLimit : p.z >= zMoveLimit;
    if (!past) return;
    if (!restartPos) {
        Log("ConveyorMoveController: у '" + gameObject().name + "' нет restartPos, сегмент не возвращается");
        return;
    }
    // The jump keeps what the step carried past the limit, so the segments' spacing holds.
    const float restartZ = restartPos->transform().position().z;
    const float overshoot = isReversed ? p.z + zMoveLimit : p.z - zMoveLimit;
    // Forward example: with a limit of 20, restartPos at z 0 and zRestartPod 10, a segment at 20.3
    // has an overshoot of 0.3 and lands at -9.7. Reversed, the overshoot is zero or below.
    const float z = (isReversed ? restartZ + zRestartPod : restartZ - zRestartPod) + overshoot;
    transform().SetPosition({p.x, p.y, z});
}

void ConveyorMoveController::Fields(FieldVisitor& v) {
    v.Field("isReversed", isReversed);
    v.Field("zMoveLimit", zMoveLimit);
    v.Field("zRestartPod", zRestartPod);
}

}  // namespace bs
