/*
 * Records a quit request and passes it to the runtime, if attached.
 */
#include "backend/headless/DeviceHeadless.h"

#include "platform/runtime.h"

namespace bs {

void DeviceHeadless::Quit() {
    quitCalled = true;
    if (rt_) rt_->RequestQuit();
}

}  // namespace bs
