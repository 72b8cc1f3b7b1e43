/*
 * Draws one random value when the ring part starts: isScale picks the local y scale, otherwise
 * world z; the other axes keep their values.
 */
#include "tools/StartRing.h"

#include "platform/runtime.h"

namespace bs {

void StartRing::Start() {
    Transform& t = transform();
    Random& random = runtime().random();
    if (isScale) {
        Vector3 s = t.localScale;
        s.y = random.Range(60.0f, 150.0f);
        t.localScale = s;
    } else {
        Vector3 p = t.position();
        p.z = random.Range(-2.3f, -1.9f);
        t.SetPosition(p);
    }
}

}  // namespace bs
