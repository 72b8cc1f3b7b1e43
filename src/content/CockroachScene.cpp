#include "content/CockroachScene.h"

namespace bs {

// Being written.
void RegisterCockroachContent(Runtime&) {}

}  // namespace bs
