/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into input for the game. In a
 * frame, Pump drains the event queue into the member state and returns the requests meant for the
 * desktop loop; TakeInput then hands the gathered input over. The pointer and its held state
 * persist between frames, while the back key and the focus changes are cleared once taken. Swap
 * and Finish act on the GL context that Open made current.
 */
#include "backend/sdl/WindowSdl.h"

#include <SDL.h>

#include <algorithm>

#include "platform/log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace bs {
namespace {

// The sanitizer build's leak check runs at exit, after SDL has unloaded the GL driver:
// what the driver still held looks lost then, and cannot even be named in a suppression.
// There, every library loaded with the context stays to the end.
void KeepLoadedLibrariesForTheLeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
    // The names are collected first and opened after the walk, so the loader's list is not worked
    // on while it is being iterated.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program is reported with an empty name and is skipped.
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD loads nothing new, and RTLD_NODELETE pins a library that is already present. The
    // handles are dropped on purpose, since nothing is to be closed.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

std::unique_ptr<WindowSdl> WindowSdl::Open(const WindowOptions& o) {
    // Offscreen wins over whatever SDL_VIDEODRIVER says: nothing is to appear on screen.
    if (o.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(std::string("window: SDL video does not start: ") + SDL_GetError());
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<WindowSdl> w(new WindowSdl());
    w->windowedW_ = std::clamp(o.width, 64, 16384);
    w->windowedH_ = std::clamp(o.height, 64, 16384);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->windowedW_,
                                  w->windowedH_, flags);
    if (!w->window_) {
        Log(std::string("window: cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Also makes the context current on this thread, which the swap interval below depends on.
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Log(std::string("window: no OpenGL 3.3 core context: ") + SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    // Has to follow context creation, as the libraries loaded for the context are the ones to
    // keep.
    KeepLoadedLibrariesForTheLeakCheck();
    // The game's frame is 1/60 s; the loop caps the rate itself, vsync only smooths it.
    if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync)
        Log(std::string("window: no vsync, the frame cap alone paces the game: ") + SDL_GetError());
    return w;
}

WindowSdl::~WindowSdl() {
    // The context goes before the window it was created for. The null checks cover an Open that
    // gave up halfway.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int WindowSdl::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Floored at 1, so a reported size of 0 still gives callers a usable number.
    return std::max(w, 1);
}

int WindowSdl::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return std::max(h, 1);
}

Vector2 WindowSdl::ToPhone(int windowX, int windowY, const PhoneView& view) const {
    // Window points to framebuffer pixels (they differ on high-density screens), y flipped.
    int ww = 1, wh = 1;
    // With a 540x960 window on a 1080x1920 framebuffer both scales are 2, so window point (10, 20)
    // becomes (21, 1879). The added half aims at the middle of the point rather than its corner.
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = static_cast<float>(drawableWidth()) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(drawableHeight()) / static_cast<float>(std::max(wh, 1));
    Vector2 fb{(static_cast<float>(windowX) + 0.5f) * sx,
               static_cast<float>(drawableHeight()) - (static_cast<float>(windowY) + 0.5f) * sy};
    return FramebufferToPhone(fb, view);
}

WindowEvents WindowSdl::Pump(const PhoneView& view) {
    WindowEvents out;
    // Carries out the release held back by the previous Pump. It comes before the new events, so a
    // press among them can set held_ again.
    if (releasePending_) {
        held_ = false;
        releasePending_ = false;
    }
    // Local to one Pump, so it tells a click that began in this batch from a button that was
    // already down.
    bool pressedNow = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.quit = true;
                break;
            case SDL_KEYDOWN:
                // Key repeats are ignored, so holding F11 switches the mode once.
                if (e.key.repeat) break;
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        // Stays set until TakeInput collects it, so several presses before that
                        // count as one.
                        back_ = true;
                        break;
                    case SDLK_F3:
                        out.toggleCounter = true;
                        break;
                    case SDLK_F11:
                        ToggleFullscreen();
                        break;
                    case SDLK_F12:
                        out.screenshot = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    held_ = true;
                    pressedNow = true;
                    // For press, release, press within one batch the button ends up down, so the
                    // earlier pending release must not be carried out.
                    releasePending_ = false;
                    pointer_ = ToPhone(e.button.x, e.button.y, view);
                } else if (e.button.button == SDL_BUTTON_X1) {
                    back_ = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    pointer_ = ToPhone(e.button.x, e.button.y, view);
                    // Pressed and released within one frame: the game sees it held for this
                    // frame and released on the next, so the click still lands.
                    if (pressedNow) releasePending_ = true;
                    else held_ = false;
                }
                break;
            case SDL_MOUSEMOTION:
                // Several motions in one batch leave just the last position.
                pointer_ = ToPhone(e.motion.x, e.motion.y, view);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        // Queued rather than kept as one flag, so losing and regaining focus
                        // within a frame reaches the game as two changes.
                        focus_.push_back(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focus_.push_back(false);
                        // A release that happens elsewhere never reaches us.
                        held_ = false;
                        releasePending_ = false;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // Fullscreen sizes are left out, so windowedW_ and windowedH_ keep the
                        // size from before the switch.
                        if (!fullscreen_ && e.window.data1 > 0 && e.window.data2 > 0) {
                            windowedW_ = e.window.data1;
                            windowedH_ = e.window.data2;
                            out.sizeChanged = true;
                        }
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    return out;
}

// Belongs after Pump in a frame; a second call without a Pump between them reports no back key and
// no focus changes, but the same pointer state.
InputSample WindowSdl::TakeInput() {
    InputSample s;
    s.pointerHeld = held_;
    s.pointerPosition = pointer_;
    s.touchCount = -1;
    s.backKey = back_;
    s.focusChanges = std::move(focus_);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    focus_.clear();
    back_ = false;
    return s;
}

void WindowSdl::Swap() { SDL_GL_SwapWindow(window_); }

void WindowSdl::Finish() {
    using FinishFn = void (*)();
    // Looked up once, on the first call, and kept for the rest of the run. If the lookup yields
    // null, Finish does nothing.
    static FinishFn finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (finish) finish();
}

void WindowSdl::ToggleFullscreen() {
    bool want = !fullscreen_;
    // SDL_WINDOW_FULLSCREEN_DESKTOP covers the screen at the desktop's own resolution instead of
    // changing the video mode.
    if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log(std::string("window: cannot switch fullscreen: ") + SDL_GetError());
        return;
    }
    // Updated after success alone, so a failed switch leaves the flag matching the window and the
    // next toggle tries the same change again.
    fullscreen_ = want;
}

}  // namespace bs
