/*
 * Flies the sneaker out to a tapped point and back, one step per frame, steered by two flags. When
 * Update takes the shared strike request, a ray through the pointer gives the target and raises
 * isMoved; Move steps there and, on arrival, schedules Delay, which raises isResetPos for the
 * flight home. Home is startPosition, so Start has to run before the first flight back.
 */
#include "tools/SneakerMoveController.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

constexpr float kAimDistance = 1000.0f;
constexpr float kReturnDelay = 0.1f;

void SetKick(bool value) {
    if (ToolController::toolAnim)
        ToolController::toolAnim->SetBool("IsKick", value);
    else
        Log("SneakerMoveController: нет аниматора инструмента, IsKick не выставлен");
}

// Returns `to` itself once it is within one step, which is why callers can test arrival with an
// exact compare. At speed 10 and a 0.02 s frame a step is 0.2, so a distance of 0.5 takes three:
// 0.2, 0.2 and the last 0.1.
Vector3 StepTowards(Vector3 from, Vector3 to, float maxStep) {
    Vector3 d = to - from;
    float len = d.Length();
    if (len <= maxStep || len < 1e-6f) return to;
    return from + d * (maxStep / len);
}

}  // namespace

void SneakerMoveController::Awake() {
    DefineOperation("SetTargetPosition", [this](std::string_view) { SetTargetPosition(); });
    DefineOperation("Move", [this](std::string_view) { Move(); });
    DefineOperation("ResetPos", [this](std::string_view) { ResetPos(); });
    DefineOperation("Delay", [this](std::string_view) { Delay(); });
}

void SneakerMoveController::Start() { startPosition = transform().position(); }

void SneakerMoveController::Update() {
    // Paused and in the resume grace: the sneaker hangs where it is, and a request waits.
    const GameManager* gm = GameManager::Instance.get();
    if (gm && (gm->isPaused || gm->isPauseFlag)) return;
    // A request during the flight back waits for rest; one during the flight out re-aims.
    if (ToolController::isCut && !isResetPos) {
        // Taken before aiming, so a request whose ray meets nothing is spent and not tried again
        // next frame.
        ToolController::isCut = false;
        SetTargetPosition();
    }
    if (isMoved && !isResetPos) Move();
    if (isResetPos) ResetPos();
}

void SneakerMoveController::SetTargetPosition() {
    Camera* cam = Camera::main(runtime());
    if (!cam) {
        Log("SneakerMoveController: нет главной камеры, прицел не взят");
        return;
    }
    Ray ray = cam->ScreenPointToRay(runtime().input().mousePosition());
    RaycastHit hit;
    // Nothing has been changed up to here: on a miss the animation flag, the button and the old
    // target stay as they were.
    if (!runtime().physics().Raycast(ray.origin, ray.direction, hit, kAimDistance)) return;
    SetKick(true);
    if (kickButton) kickButton->SetActive(false);
    targetPosition = hit.point;
    isMoved = true;
}

void SneakerMoveController::Move() {
    // ResetPos sets no speed of its own, so the flight back keeps this one. A target at x 0.6, z
    // 1.6 gives 12; at x 0.6, z 1.4 it gives 10.
    moveSpeed = FlightSpeed(targetPosition);
    const Vector3 dest{targetPosition.x, kStampHeight, targetPosition.z};
    Vector3 p = StepTowards(transform().position(), dest, moveSpeed * runtime().time.deltaTime);
    transform().SetPosition(p);
    if (p != dest) return;
    SetKick(false);
    isMoved = false;
    Invoke("Delay", kReturnDelay, [this] { Delay(); });
}

void SneakerMoveController::Delay() { isResetPos = true; }

void SneakerMoveController::ResetPos() {
    Vector3 p = StepTowards(transform().position(), startPosition, moveSpeed * runtime().time.deltaTime);
    transform().SetPosition(p);
    if (p != startPosition) return;
    isResetPos = false;
    GameManager* gm = GameManager::Instance.get();
    // After a lost run the tap area stays hidden; with no GameManager it comes back.
    if (kickButton && !(gm && gm->isGameOver)) kickButton->SetActive(true);
}

void SneakerMoveController::Fields(FieldVisitor& v) {
    v.Field("moveSpeed", moveSpeed);
    v.Field("isMoved", isMoved);
    v.Field("isResetPos", isResetPos);
}

}  // namespace bs
