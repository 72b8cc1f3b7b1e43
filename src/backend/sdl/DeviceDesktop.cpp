#include "backend/sdl/DeviceDesktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/runtime.h"

extern char** environ;

namespace bs {

// Collects our finished launchers so none lingers as a zombie; never blocks, and
// leaves other children of the process to whoever started them.
void DeviceDesktop::ReapLaunchers() {
    std::erase_if(launchers_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool DeviceDesktop::OpenWebPage(const std::string& url) {
    ReapLaunchers();
    // An argument vector, never a shell: the address cannot become a command.
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (err != 0) {
        Log(std::string("DeviceDesktop: cannot start xdg-open (") + std::strerror(err) + "); the page " + url +
            " is not opened");
        return false;
    }
    launchers_.push_back(pid);
    return true;
}

void DeviceDesktop::Quit() {
    if (rt_) {
        rt_->RequestQuit();
    } else {
        Log("DeviceDesktop: quit asked before a runtime is attached; ignored");
    }
}

void DeviceDesktop::SetSleepTimeout(SleepTimeout timeout) {
    if (timeout == SleepTimeout::NeverSleep) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

}  // namespace bs
