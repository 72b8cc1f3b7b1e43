#include "tools/LaserAim.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/runtime.h"

namespace bs {

void LaserAim::Update() {
    if (!laserLine || !laserPos) {
        if (!warned_) Log("LaserAim: нет laserLine или laserPos, лазер не обновляется");
        warned_ = true;
        return;
    }
    const Transform& origin = laserPos->transform();
    const Vector3 p = origin.position();
    const Vector3 aim = -origin.right();
    laserLine->SetPosition(0, p);
    laserLine->SetPosition(1, p + aim * kFreeLength);
    RaycastHit hit;
    // Nearer or farther than the free length: the line ends on what it meets.
    if (runtime().physics().Raycast(p, aim, hit)) laserLine->SetPosition(1, hit.point);
}

}  // namespace bs
