#pragma once
// The desktop game: the runtime over SDL sound, SQLite settings and Bullet, shown in a
// window (or SDL's offscreen driver) by the OpenGL renderer, 60 frames a second.
#include <iosfwd>
#include <string>

#include "app/Driver.h"

namespace bs {

struct DesktopOptions {
    bool demo = false;       // the built-in visit of the menu and every mode, then exit
    bool offscreen = false;  // SDL's offscreen video driver; the run ends with its script
    bool uncapped = false;   // no 60 fps cap and no vsync (benchmarks)
    int measureFrames = 0;   // after the script and autoplay: time this many drawn frames
    bool traceItems = false; // the autoplay prints how full the belt was each game second
    std::string screenshotDir = "screenshots";  // the demo's pictures
};

// Runs the windowed game; an exit code as the headless driver gives.
int RunDesktop(const DriverOptions& options, const DesktopOptions& desktop, std::istream& in, std::ostream& out);

// A screenshot hook for the headless driver: a lazily made offscreen GL context that
// draws the current state at 540 x 960.
ScreenshotHook MakeOffscreenScreenshotHook();

// True when there is a display to open a window on.
bool HasDisplay();

// The window, the renderer and the sound live in a module beside the executable,
// loaded only when a window or a picture is asked for, so a headless run never maps
// SDL, GL and their libraries. The two calls above go through it.
inline constexpr const char* kDesktopModuleFile = "beltsmash-desktop.so";
inline constexpr const char* kDesktopEntryName = "beltsmash_desktop_entry";

struct DesktopEntry {
    // Built from the same sources as the executable, or refused: the two share types.
    int version = 0;
    size_t driverOptionsSize = 0;
    size_t desktopOptionsSize = 0;
    int (*runDesktop)(const DriverOptions&, const DesktopOptions&, std::istream&, std::ostream&) = nullptr;
    ScreenshotHook (*makeOffscreenScreenshotHook)() = nullptr;
};
inline constexpr int kDesktopEntryVersion = 1;

using DesktopEntryFunction = const DesktopEntry* (*)();

}  // namespace bs
