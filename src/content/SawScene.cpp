#include "content/SawScene.h"

namespace bs {

// Being written.
void RegisterSawContent(Runtime&) {}

}  // namespace bs
