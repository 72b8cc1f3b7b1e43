/*
 * Stands in for a device by writing what it is asked into public fields. Only a quit goes further,
 * to the runtime given through Attach.
 */
#pragma once
// Recording device: pages opened, quit requests and the sleep timeout.
#include <string>
#include <vector>

#include "platform/device.h"

namespace bs {

class Runtime;

class DeviceHeadless : public Device {
public:
    void Quit() override;
    void SetSleepTimeout(SleepTimeout timeout) override { sleepTimeout = timeout; }
    void Attach(Runtime* rt) { rt_ = rt; }

    std::vector<std::string> openedPages;
    SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
    bool quitCalled = false;

protected:
    bool OpenWebPage(const std::string& url) override {
        openedPages.push_back(url);
        // Reports success though nothing is opened, so callers go on as if the page had appeared.
        return true;
    }

private:
    Runtime* rt_ = nullptr;
};

}  // namespace bs
