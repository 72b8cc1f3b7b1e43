#pragma once
// The desktop window over SDL2: a portrait window with a GL 3.3 core context, its
// events turned into the game's input, and the desktop's own keys (F3, F11, F12).
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

struct SDL_Window;

namespace bs {

struct WindowOptions {
    int width = 540;   // window size in screen points
    int height = 960;
    bool offscreen = false;  // SDL's offscreen video driver: GL over EGL, nothing shown
    bool vsync = true;
    std::string title = "Beltsmash";
};

// What the desktop loop acts on after a pump, besides the game's input.
struct WindowEvents {
    bool quit = false;            // the window was closed
    bool toggleCounter = false;   // F3
    bool screenshot = false;      // F12
    bool sizeChanged = false;     // a new windowed size worth remembering
};

// The letterbox of the phone screen in the framebuffer, bottom-left origin as GL has it.
struct PhoneView {
    int x = 0, y = 0, w = 1, h = 1;
    Vector2 phone{1080, 1920};
};

// A framebuffer point (pixels, bottom-left origin) as a phone screen point; points in
// the bars map outside the screen and hit nothing.
inline Vector2 FramebufferToPhone(Vector2 fb, const PhoneView& v) {
    float w = v.w > 0 ? static_cast<float>(v.w) : 1.0f;
    float h = v.h > 0 ? static_cast<float>(v.h) : 1.0f;
    return {(fb.x - static_cast<float>(v.x)) / w * v.phone.x, (fb.y - static_cast<float>(v.y)) / h * v.phone.y};
}

class WindowSdl {
public:
    // Null with a log line when SDL, the window or the GL context cannot be had.
    static std::unique_ptr<WindowSdl> Open(const WindowOptions& options);
    ~WindowSdl();
    WindowSdl(const WindowSdl&) = delete;
    WindowSdl& operator=(const WindowSdl&) = delete;

    // Drains SDL's events; pointer positions are mapped through `view`.
    WindowEvents Pump(const PhoneView& view);
    // The input for the coming frame: the mouse as the pointer and a single touch,
    // Escape or the mouse's back button as the back key, focus changes in order.
    InputSample TakeInput();
    void Swap();
    // Waits until the GL has drawn everything asked of it (an offscreen swap does not),
    // so a timed frame includes the rasterising.
    void Finish();

    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    int drawableWidth() const;
    int drawableHeight() const;
    // The last windowed size, in screen points.
    int windowedWidth() const { return windowedW_; }
    int windowedHeight() const { return windowedH_; }

private:
    WindowSdl() = default;
    Vector2 ToPhone(int windowX, int windowY, const PhoneView& view) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    int windowedW_ = 0, windowedH_ = 0;

    bool held_ = false;
    bool releasePending_ = false;  // a click shorter than a frame still shows as held once
    Vector2 pointer_;
    bool back_ = false;
    std::vector<bool> focus_;
};

}  // namespace bs
