#pragma once
// The device: its web browser, quitting, the screen-sleep timeout.
#include <string>
#include <string_view>

namespace bs {

enum class SleepTimeout { SystemSetting, NeverSleep };

class Device {
public:
    virtual ~Device() = default;
    // Opens an http or https address in the browser; anything else is refused with a
    // log line. Never goes through a shell.
    bool OpenURL(std::string_view url);
    virtual void Quit() = 0;
    virtual void SetSleepTimeout(SleepTimeout timeout) = 0;
    static bool IsWebAddress(std::string_view url);

protected:
    virtual bool OpenWebPage(const std::string& url) = 0;
};

}  // namespace bs
