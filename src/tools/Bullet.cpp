#include "tools/Bullet.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {
namespace {
// Without a pause the timer finds the whole flight stepped, give or take float rounding.
constexpr float kHalfStep = 0.01f;
}  // namespace

void Bullet::Awake() {
    DefineOperation("DisableBullet", [this](std::string_view) { DisableBullet(); });
}

void Bullet::OnEnable() {
    // Flies free of the gun, so the gun's moves do not drag it along.
    if (transform().parent()) transform().SetParent(nullptr);
    if (stratTransform)
        transform().SetPosition(stratTransform->transform().position());
    else
        Log("Bullet: нет stratTransform, пуля летит с места");
    Vector3 direction = isNotStandardDirection ? bulletForceDirection : Vector3{-1, 0, 0};
    if (bulletRB) {
        bulletRB->SetVelocity(Vector3::Zero());
        bulletRB->AddForce(direction * kForce, ForceMode::Force);
    } else {
        Log("Bullet: нет bulletRB, пуля не полетит");
    }
    // A stale timer from a flight ended by someone else must not cut this one short.
    CancelInvoke("DisableBullet");
    flown = 0;
    EndFlightAfter(kLifeTime);
}

void Bullet::FixedUpdate() { flown += runtime().time.fixedDeltaTime; }

void Bullet::EndFlightAfter(float delay) {
    Invoke("DisableBullet", delay, [this] {
        // The game's clock runs on through a pause while the flight does not: the bullet
        // flies on after the resumption for what it had left.
        const float left = kLifeTime - flown;
        if (left > kHalfStep) {
            EndFlightAfter(left);
            return;
        }
        DisableBullet();
    });
}

void Bullet::DisableBullet() { gameObject().SetActive(false); }

void Bullet::Fields(FieldVisitor& v) { v.Field("isNotStandardDirection", isNotStandardDirection); }

}  // namespace bs
