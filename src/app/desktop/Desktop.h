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

}  // namespace bs
