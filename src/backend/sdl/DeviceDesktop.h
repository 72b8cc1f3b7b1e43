#pragma once
// The desktop as the device: pages open in the user's browser, quitting ends the main
// loop, and the screen saver is held off while the game asks the screen to stay awake.
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/device.h"

namespace bs {

class Runtime;

class DeviceDesktop : public Device {
public:
    void Quit() override;
    void SetSleepTimeout(SleepTimeout timeout) override;
    void Attach(Runtime* rt) { rt_ = rt; }

protected:
    // Starts xdg-open with the address as its one argument and does not wait for it.
    bool OpenWebPage(const std::string& url) override;

private:
    void ReapLaunchers();

    Runtime* rt_ = nullptr;
    std::vector<pid_t> launchers_;  // xdg-open processes not yet collected
};

}  // namespace bs
