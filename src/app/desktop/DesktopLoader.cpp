// The executable's side of the windowed module: found beside the executable and
// loaded on first use, so the headless game starts without SDL, GL, fonts or sound.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/desktop/Desktop.h"
#include "platform/log.h"

namespace bs {
namespace {

std::string ModulePath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return kDesktopModuleFile;  // dlopen's own search then
    return (self.parent_path() / kDesktopModuleFile).string();
}

// Loads the module once per process; null with a message when it cannot. The module
// stays loaded: what it made may outlive any caller.
const DesktopEntry* Entry() {
    static const DesktopEntry* entry = [] () -> const DesktopEntry* {
        const std::string path = ModulePath();
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            Report("beltsmash: cannot load the window module " + path + ": " + (why ? why : "unknown error"));
            return nullptr;
        }
        auto get = reinterpret_cast<DesktopEntryFunction>(dlsym(module, kDesktopEntryName));
        const DesktopEntry* e = get ? get() : nullptr;
        if (!e || e->version != kDesktopEntryVersion || e->driverOptionsSize != sizeof(DriverOptions) ||
            e->desktopOptionsSize != sizeof(DesktopOptions) || !e->runDesktop || !e->makeOffscreenScreenshotHook) {
            Report("beltsmash: the window module " + path + " does not belong to this build of the game");
            return nullptr;
        }
        return e;
    }();
    return entry;
}

}  // namespace

int RunDesktop(const DriverOptions& options, const DesktopOptions& desktop, std::istream& in, std::ostream& out) {
    const DesktopEntry* e = Entry();
    if (!e) return kExitCommandFailed;
    return e->runDesktop(options, desktop, in, out);
}

ScreenshotHook MakeOffscreenScreenshotHook() {
    // Most headless runs take no picture: the module is loaded at the first one.
    auto real = std::make_shared<ScreenshotHook>();
    return [real](Runtime& rt, const std::string& path) {
        if (!*real) {
            const DesktopEntry* e = Entry();
            if (!e) return false;
            *real = e->makeOffscreenScreenshotHook();
        }
        return (*real)(rt, path);
    };
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && x[0]) || (wl && wl[0]);
}

}  // namespace bs
