#include "tools/ObjectDesabler.h"

#include "platform/runtime.h"

namespace bs {

void ObjectDesabler::Start() {
    if (playButtonAnimObject) playButtonAnimObject->SetActive(true);
    // A timed step, so it still runs if the screen is hidden meanwhile.
    Invoke("Swap", kSwapDelay, [this] { Swap(); });
}

void ObjectDesabler::Swap() {
    if (playButtonAnimObject) playButtonAnimObject->SetActive(false);
    if (playButtonObject) playButtonObject->SetActive(true);
    gameObject().SetActive(false);
}

}  // namespace bs
