#pragma once
// Draws a runtime's scene and interface layer with OpenGL 3.3 core. The GL, font and
// image headers stay in the .cpp files.
#include <memory>
#include <string>

#include "platform/math.h"

namespace bs {

class Runtime;

class RendererGl {
public:
    RendererGl();
    ~RendererGl();
    RendererGl(const RendererGl&) = delete;
    RendererGl& operator=(const RendererGl&) = delete;

    // Needs a current GL 3.3+ core context; false with a log line when GL is unusable.
    bool Init();
    // The scene through Camera::main, then the interface layer; the phone screen
    // rt.ui().screenSize() is fitted into the framebuffer keeping its aspect.
    void Draw(Runtime& rt, int framebufferWidth, int framebufferHeight);
    // The last drawn frame (the letterboxed phone screen) as PNG; the folder is created.
    // It reads the back buffer, so call it after Draw and before the window's swap.
    bool SaveScreenshot(const std::string& pngPath, int framebufferWidth, int framebufferHeight);
    // CPU seconds of the last Draw.
    double lastDrawSeconds() const;

    struct Viewport {
        int x, y, w, h;
    };
    // The letterbox, shared with the window's pointer mapping.
    static Viewport Fit(Vector2 phone, int fbW, int fbH);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bs
