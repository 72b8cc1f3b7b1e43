#include "content/SneakerRestPose.h"

#include <cmath>

#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "tools/SneakerMoveController.h"

namespace bs {

void SneakerRestPose::Start() { Apply(); }

void SneakerRestPose::Update() {
    // Paused, the shoe hangs where it is, as the sneaker does.
    const GameManager* gm = GameManager::Instance.get();
    if (gm && (gm->isPaused || gm->isPauseFlag)) return;
    clock_ += runtime().time.deltaTime;
    Apply();
}

void SneakerRestPose::Apply() {
    Transform* mount = transform().parent();
    if (!mount) return;
    const auto* move = mount->gameObject().GetComponent<SneakerMoveController>();
    const Vector3 rest = move ? move->startPosition : mount->position();
    const Vector3 at = mount->position();
    float along = 0;  // 0 at rest, 1 at the target
    if (move) {
        const Vector3 dest{move->targetPosition.x, SneakerMoveController::kStampHeight, move->targetPosition.z};
        const float flight = Vector3::Distance(dest, rest);
        if (flight > 1e-4f) along = Mathf::Clamp01(Vector3::Distance(at, rest) / flight);
    }
    const float hover = pose.bob * std::sin(clock_ * 2.6f) * (1 - along);
    Transform& t = transform();
    t.SetPosition(Vector3::Lerp(pose.at + Vector3{0, hover, 0}, at, along));
    t.localRotation = Quaternion::Slerp(Quaternion::Euler(pose.euler), Quaternion(), along);
    const float s = Mathf::Lerp(pose.scale, 1.0f, along);
    t.localScale = {s, s, s};
    // Up in its corner the shoe would throw its shadow far off across the floor, where
    // nothing explains it; it throws one as it comes down over the belt.
    renderers_.clear();
    gameObject().AppendComponentsInChildren(renderers_, true);
    for (MeshRenderer* r : renderers_) r->castShadows = along > 0.85f;
}

}  // namespace bs
