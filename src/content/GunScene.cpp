#include "content/GunScene.h"

namespace bs {

// Being written.
void RegisterGunContent(Runtime&) {}

}  // namespace bs
