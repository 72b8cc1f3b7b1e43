/*
 * Runs the game on the desktop backends, in a visible window or offscreen, with the script runner
 * of the headless driver. Run reads the script, takes the data folder, opens the window, composes
 * the runtime and starts the game; then comes either the demo, or the script followed by autoplay
 * and a measurement or free play. Ordinary frames end in AfterFrame, which handles window events,
 * draws and keeps the pace, while the measurement has its own unpaced loop. The renderer is made
 * when first needed and shared from then on. A separate hook takes screenshots for runs without a
 * window, and the exported entry hands out both ways in.
 */
#include "app/desktop/Desktop.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "ads/FPSCounterNew.h"
#include "app/AutoPlayer.h"
#include "app/BeltItems.h"
#include "backend/bullet/PhysicsBullet.h"
#include "backend/gl/RendererGl.h"
#include "backend/local/AdsSdkLocal.h"
#include "backend/local/HostDesktop.h"
#include "backend/sdl/AudioSdl.h"
#include "backend/sdl/DeviceDesktop.h"
#include "backend/sdl/WindowSdl.h"
#include "backend/sqlite/SettingsSqlite.h"
#include "content/ContentKit.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using Clock = std::chrono::steady_clock;

// A stored size must lie within these bounds on both sides before a window is opened with it.
constexpr int kMinWindowSide = 200;
constexpr int kMaxWindowSide = 16384;

// CPU time of the thread or process that `which` names. Only the difference of two readings of the
// same clock means anything here.
double CpuSeconds(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy because sorting would break the frame order of the caller's samples. An even count
// averages the middle two: 4, 1, 3, 2 gives 2.5. No samples give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The windowed size of the last run, "W H" in window.txt; anything else is ignored.
struct WindowSize {
    int w = 540, h = 960;
};

// The result can always be used: any failure leaves the default size. A missing file is normal on
// a first run and is not logged, unlike one that cannot be read or holds something else.
WindowSize ReadWindowSize(const std::string& path) {
    WindowSize size;
    constexpr size_t kMaxFile = 4096;
    std::string text, error;
    bool missing = false;
    if (!ReadRegularFile(path, kMaxFile, text, error, &missing)) {
        if (!missing) Log("window: " + error + "; using 540 x 960");
        return size;
    }
    std::istringstream in(text);
    long long w = 0, h = 0;
    std::string extra;
    // Exactly two numbers are accepted: "540 960 x" fails because a third word can be read.
    if (!(in >> w >> h) || (in >> extra) || w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide ||
        h > kMaxWindowSide) {
        Log("window: " + path + " does not hold a window size such as \"540 960\"; using 540 x 960");
        return size;
    }
    // The range check above makes the narrowing to int lossless.
    size.w = static_cast<int>(w);
    size.h = static_cast<int>(h);
    return size;
}

void WriteWindowSize(const std::string& path, int w, int h) {
    // A size that ReadWindowSize would refuse as too small is not stored, so the earlier file
    // stays in place.
    if (w < kMinWindowSide || h < kMinWindowSide) return;
    const std::string text = std::to_string(w) + ' ' + std::to_string(h) + '\n';
    std::string error;
    if (!WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error,
                             /*durable=*/false))
        Log("window: cannot replace " + path + ": " + error);
}

std::string TimeStampedName() {
    // Seconds and milliseconds come from this one reading, so they cannot fall on different sides
    // of a second's change.
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "beltsmash-%Y%m%d-%H%M%S", &local);
    char full[96];
    // The milliseconds keep two pictures within one second apart; padding to three digits, 7 as
    // 007, keeps names in time order when sorted.
    std::snprintf(full, sizeof full, "%s-%03d.png", buf, static_cast<int>(ms));
    return full;
}

// The runtime over the desktop backends. The driver's types carry it so the script
// runner works unchanged; there is no recording audio, so dumps list no sounds.
HeadlessRuntime ComposeDesktopRuntime(const std::string& dataDir, uint64_t seed) {
    HeadlessRuntime out;
    auto device = std::make_unique<DeviceDesktop>();
    auto ads = std::make_unique<AdsSdkLocal>();
    auto host = std::make_unique<HostDesktop>(dataDir, ads.get());
    // The raw pointers are taken before the owners move into the platform, because Attach needs
    // the runtime, which does not exist yet. They are valid only as long as the objects the
    // runtime has taken over.
    DeviceDesktop* devicePtr = device.get();
    AdsSdkLocal* adsPtr = ads.get();
    out.adsLocal = adsPtr;
    HostDesktop* hostPtr = host.get();

    Platform p;
    AddLocalServices(p, out, dataDir, WebCurl::Delivery::AsReady);
    p.settings = std::make_unique<Settings>(SettingsSqlite::Open(dataDir + "/settings.db"));
    p.audio = AudioSdl::Open();
    p.host = std::move(host);
    p.device = std::move(device);
    p.ads = std::move(ads);
    p.physics = std::make_unique<PhysicsBullet>();
    out.runtime = std::make_unique<Runtime>(std::move(p));
    // Seeded before the caller starts the game, so the game's start already draws from the chosen
    // seed.
    out.runtime->random().Seed(seed);
    // Needs the finished runtime, so it cannot move up to where the backends are made.
    hostPtr->Attach(out.runtime.get());
    adsPtr->Attach(out.runtime.get());
    devicePtr->Attach(out.runtime.get());
    AttachLocalServices(out);
    return out;
}

// Holds the window, renderer and runtime of one run. Run builds them and takes them down again in
// a fixed order, so the other methods may be called only in between.
class DesktopApp {
public:
    DesktopApp(const DriverOptions& o, const DesktopOptions& d, std::ostream& out) : o_(o), d_(d), out_(out) {}

    int Run(std::istream& in);

private:
    bool OpenWindow();
    // The renderer, made at the first frame drawn; null when this GL cannot draw.
    RendererGl* Renderer();
    void MakeCounter();
    void SetCounterShown(bool shown);
    PhoneView View() const;
    // Events, then drawing, then the pace; false once the window is closed.
    bool AfterFrame();
    void Present(bool draw);
    void Pace();
    bool Screenshot(const std::string& path);
    bool PlayFrame(AutoPlayer* player);
    int Interactive();
    int Demo();
    int Measure(int frames, AutoPlayer& player);

    // The options and the stream are borrowed; the caller of the constructor must keep them alive
    // for the whole run.
    const DriverOptions& o_;
    const DesktopOptions& d_;
    std::ostream& out_;
    HeadlessRuntime h_;
    std::unique_ptr<WindowSdl> window_;
    std::unique_ptr<RendererGl> renderer_;
    // Remembers a failed Init, so later requests return null at once instead of trying and
    // reporting again.
    bool rendererFailed_ = false;
    Ref<GameObject> counter_;
    bool counterShown_ = false;
    // Whether AfterFrame draws. Screenshots do not depend on it, since they draw their own frame.
    bool drawEveryFrame_ = true;
    // Set only when the window asked to close, so Run can tell this from the script simply
    // reaching its end.
    bool closed_ = false;
    // The time at which the next frame is due; only Pace moves it.
    Clock::time_point nextFrame_ = Clock::now();
    std::string windowFile_;
};

// Needs windowFile_ to be set, as the size of the last run is read from it. The stored size
// applies only to a visible window.
bool DesktopApp::OpenWindow() {
    WindowOptions wo;
    wo.offscreen = d_.offscreen;
    wo.vsync = !d_.uncapped && !d_.offscreen;
    if (!d_.offscreen) {
        WindowSize s = ReadWindowSize(windowFile_);
        wo.width = s.w;
        wo.height = s.h;
    }
    window_ = WindowSdl::Open(wo);
    if (!window_) return false;
    // Offscreen nobody watches: frames are drawn only for screenshots and measurements,
    // so the shaders, textures and glyphs wait for the first of them.
    drawEveryFrame_ = !d_.offscreen;
    // A visible window needs the renderer for its first frame, so a GL that cannot draw fails
    // here, before the game starts.
    return d_.offscreen || Renderer();
}

RendererGl* DesktopApp::Renderer() {
    if (renderer_) return renderer_.get();
    if (rendererFailed_) return nullptr;
    auto renderer = std::make_unique<RendererGl>();
    if (!renderer->Init()) {
        Report("beltsmash: the renderer cannot draw with this OpenGL");
        rendererFailed_ = true;
        return nullptr;
    }
    // Kept only after Init has succeeded, so a non-null renderer_ can draw; Present relies on
    // that.
    renderer_ = std::move(renderer);
    return renderer_.get();
}

// Called once the game has started. The canvas must outlive scene changes, since the demo loads
// one level after another and the counter is not built again.
void DesktopApp::MakeCounter() {
    Runtime& rt = *h_.runtime;
    rt.BeginConstruction();
    GameObject* canvas = kit::MakeCanvas(rt, "FPSCounter", 1000);
    // Small, in the bottom-left corner under the menu's buttons and over the belt's near end,
    // where no counter or button of any screen sits.
    Text* text = kit::Label(rt, "FPSText", canvas, {0, 0}, {16, 6}, {200, 40}, "", 28, {1, 1, 0.3f, 0.85f});
    text->alignment = Text::Alignment::Left;
    auto* fps = canvas->AddComponent<FPSCounterNew>();
    fps->fpsTest = text;
    // Offscreen draws only the frames it pictures, so there the fixed game rate is shown.
    const Clock::time_point origin = Clock::now();
    if (!d_.offscreen)
        fps->wallClock = [origin] { return std::chrono::duration<double>(Clock::now() - origin).count(); };
    rt.DontDestroyOnLoad(canvas);
    rt.EndConstruction();
    counter_ = canvas;
    // Comes after counter_ is set, because SetCounterShown passes over a null counter and the
    // canvas would stay as built. Only the demo starts with it visible.
    SetCounterShown(d_.demo);
}

void DesktopApp::SetCounterShown(bool shown) {
    counterShown_ = shown;
    if (counter_) counter_->SetActive(shown);
}

// Where the phone's screen lies within the window. It is worked out anew for every Pump, so a
// resized window is followed from the next frame on.
PhoneView DesktopApp::View() const {
    PhoneView v;
    v.phone = h_.runtime->ui().screenSize();
    auto fit = RendererGl::Fit(v.phone, window_->drawableWidth(), window_->drawableHeight());
    v.x = fit.x;
    v.y = fit.y;
    v.w = fit.w;
    v.h = fit.h;
    return v;
}

bool DesktopApp::Screenshot(const std::string& path) {
    Runtime& rt = *h_.runtime;
    int w = window_->drawableWidth(), hgt = window_->drawableHeight();
    RendererGl* renderer = Renderer();
    if (!renderer) {
        Report("beltsmash: screenshot " + path + " was not written");
        return false;
    }
    // Draws the current state itself, so a picture is right even when ordinary frames are not
    // drawn. The picture has the size of the drawable area, not of the phone screen.
    renderer->Draw(rt, w, hgt);
    if (!renderer->SaveScreenshot(path, w, hgt)) {
        Report("beltsmash: screenshot " + path + " was not written");
        return false;
    }
    Report("beltsmash: screenshot " + path);
    return true;
}

// Sleeps until the next due time. Adding to the old due time instead of to the present keeps small
// delays from piling up: a frame 5 ms late is followed by a shorter wait.
void DesktopApp::Pace() {
    if (d_.uncapped || d_.offscreen) return;
    // The game's drains and easings count frames, so the window holds 60 a second.
    constexpr auto kFrame = std::chrono::microseconds(16667);
    nextFrame_ += kFrame;
    auto now = Clock::now();
    // More than one frame behind, the schedule starts again from now. With 40 ms lost, two frames
    // would otherwise run without a pause. Loading time before the first frame is dropped in the
    // same way.
    if (nextFrame_ < now - kFrame) nextFrame_ = now;  // fell behind: no catching up in a burst
    else std::this_thread::sleep_until(nextFrame_);
}

void DesktopApp::Present(bool draw) {
    // Tests the member and does not call Renderer(), so drawing frames never creates one. The pace
    // is kept even when nothing is drawn.
    if (draw && renderer_) {
        renderer_->Draw(*h_.runtime, window_->drawableWidth(), window_->drawableHeight());
        window_->Swap();
    }
    Pace();
}

bool DesktopApp::AfterFrame() {
    WindowEvents ev = window_->Pump(View());
    // Closing wins over the other events of the same pump: no picture is taken and no frame drawn.
    if (ev.quit) {
        closed_ = true;
        return false;
    }
    if (ev.toggleCounter) SetCounterShown(!counterShown_);
    if (ev.screenshot) {
        std::string dir = (std::filesystem::path(o_.dataDir) / "screenshots").string();
        // Made for the user alone, as the rest of the data folder.
        std::string error;
        // A failure here is only logged; the screenshot is still tried and reports its own result.
        if (!MakePrivateFolder(dir, error)) Log("screenshot: " + error);
        Screenshot((std::filesystem::path(dir) / TimeStampedName()).string());
    }
    Present(drawEveryFrame_);
    return true;
}

// One frame with the window's input, or the player's when there is one.
bool DesktopApp::PlayFrame(AutoPlayer* player) {
    Runtime& rt = *h_.runtime;
    // Taken even when a player is in charge, so the window's input does not wait for a later
    // frame. What is taken was gathered by the Pump that ended the frame before.
    InputSample input = window_->TakeInput();
    if (player) {
        // The player must look at the game before its input is read, and both must come before
        // Frame.
        player->BeforeFrame();
        input = player->input();
    }
    rt.SetInput(input);
    rt.Frame(kDriverFrame);
    // Once the game asks to quit, the frame is neither drawn nor paced, and false ends the
    // caller's loop.
    if (rt.quitRequested()) return false;
    return AfterFrame();
}

// Ends when the game quits or the window is closed; both count as a normal end.
int DesktopApp::Interactive() {
    while (PlayFrame(nullptr)) {
    }
    return kExitOk;
}

int DesktopApp::Demo() {
    Runtime& rt = *h_.runtime;
    constexpr float kMenuSeconds = 4;
    constexpr float kModeSeconds = 30;
    // Plays for a fixed number of game frames, 240 for the menu's 4 s and 1800 for a level's 30 s,
    // and gives false if the game quits or the window closes first. With `best`, it follows the
    // highest score seen.
    auto play = [&](float seconds, AutoPlayer* player, int64_t* best) {
        const auto frames = static_cast<int64_t>(std::ceil(seconds * 60 - 1e-3));
        for (int64_t i = 0; i < frames; ++i) {
            if (!PlayFrame(player)) return false;
            // The score is read after every frame because a restart within the visit may set it
            // back; the instance is tested because a scene may have none.
            if (best && ScoreController::Instance)
                *best = std::max<int64_t>(*best, ScoreController::Instance->RunScore());
        }
        return true;
    };
    auto shot = [&](const std::string& file) {
        return Screenshot((std::filesystem::path(d_.screenshotDir) / file).string());
    };

    struct Visit {
        std::string scene;
        float seconds = 0;
        int64_t best = 0;
        int swings = 0;
        bool pictured = false;
    };
    std::vector<Visit> visits;
    std::vector<std::string> missing;
    if (!play(kMenuSeconds, nullptr, nullptr)) return kExitOk;
    bool menuShot = shot("menu.png");
    for (int i = 1; i <= 7; ++i) {
        std::string scene = "Level_" + std::to_string(i);
        // A scene that is not there is listed in the report and does not make the demo fail.
        if (!rt.HasScene(scene)) {
            missing.push_back(scene);
            continue;
        }
        rt.LoadScene(scene);
        // A new player for each level, made after the load, so swings() counts this level alone.
        AutoPlayer player(rt);
        Visit v{scene, kModeSeconds, 0, 0, false};
        // When play stops early, this level is still scored, pictured and listed before the loop
        // ends.
        bool running = play(kModeSeconds, &player, &v.best);
        v.swings = player.swings();
        // Finished runs are in the stored best; the run still going is in the score.
        // Summed wide: the two stored parts may hold anything.
        v.best = std::max<int64_t>(v.best, ScoreController::StoredBest(rt.settings(), scene));
        v.pictured = shot("level_" + std::to_string(i) + ".png");
        visits.push_back(v);
        if (!running) break;
    }

    out_ << "demo: menu " << (menuShot ? "pictured" : "not pictured") << " (" << d_.screenshotDir << "/menu.png)\n";
    out_ << "demo: scene     seconds  best score  swings  screenshot\n";
    for (const Visit& v : visits) {
        // substr(6) cuts off "Level_", so "Level_3" gives level_3.png. This must match the name
        // the loop above passed to shot.
        out_ << "demo: " << std::left << std::setw(9) << v.scene << " " << std::right << std::setw(7)
             << static_cast<int>(v.seconds) << "  " << std::setw(10) << v.best << "  " << std::setw(6) << v.swings
             << "  " << (v.pictured ? d_.screenshotDir + "/" + "level_" + v.scene.substr(6) + ".png" : "none")
             << '\n';
    }
    if (!missing.empty()) {
        out_ << "demo: not built yet:";
        for (const auto& m : missing) out_ << ' ' << m;
        out_ << '\n';
    }
    out_.flush();
    // Judges only the visits made: levels that are missing, or not reached after an early end, do
    // not count against the result.
    bool allPictured = menuShot && std::all_of(visits.begin(), visits.end(), [](const Visit& v) { return v.pictured; });
    return allPictured ? kExitOk : kExitCommandFailed;
}

// The player who warmed the belt up keeps playing: a lost run would measure an empty belt.
// Frames run as in the game loop: swapped, with no more frames queued for the rasteriser
// than the renderer allows (as a phone's driver), so a frame's own work overlaps the
// drawing of the one before; the rate is frames over the time until the last is finished.
int DesktopApp::Measure(int frames, AutoPlayer& player) {
    Runtime& rt = *h_.runtime;
    // Made before the clocks start, so its set-up cost is not part of the figures.
    RendererGl* renderer = Renderer();
    if (!renderer) return kExitCommandFailed;
    drawEveryFrame_ = true;
    std::vector<double> wall, cpu, draw, swap, game, items;
    // The record counts from before the measurement too, so only the increase is charged to it.
    const int lostBefore = RunRecord::Get().Count(FatalOutcome::RunLost);
    int overFrames = 0;
    const auto begun = Clock::now();
    const double cpuBegun = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; ++i) {
        // t0 to t1 is the game's part and t2 to t3 the swap. Counting items, pumping events and
        // drawing lie between t1 and t2 and enter the whole frame's time only.
        auto t0 = Clock::now();
        double c0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        player.BeforeFrame();
        rt.SetInput(player.input());
        rt.Frame(kDriverFrame);
        auto t1 = Clock::now();
        // Counted outside the game's part of the frame: the count is the measure's, not the game's.
        items.push_back(ItemsOnBelt(rt));
        if (GameManager::Instance && GameManager::Instance->isGameOver) ++overFrames;
        window_->Pump(View());
        renderer->Draw(rt, window_->drawableWidth(), window_->drawableHeight());
        auto t2 = Clock::now();
        window_->Swap();
        auto t3 = Clock::now();
        // Read after the swap, so it covers the main thread's work for the whole frame but not the
        // time it slept.
        cpu.push_back(CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0);
        wall.push_back(std::chrono::duration<double>(t3 - t0).count());
        game.push_back(std::chrono::duration<double>(t1 - t0).count());
        draw.push_back(renderer->lastDrawSeconds());
        swap.push_back(std::chrono::duration<double>(t3 - t2).count());
        // An early quit shortens the run; the averages below divide by the frames recorded, not by
        // those asked for.
        if (rt.quitRequested()) break;
    }
    // Must come before the elapsed time is read, or drawing still queued would be left out and the
    // rate would look too high.
    window_->Finish();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begun).count();
    // 120 frames in 2 s give a mean of 16.67 ms, printed as 60 fps. The mean comes from total time
    // and not from the samples, which miss the wait in Finish.
    const double frame = wall.empty() ? 0.0 : elapsed / static_cast<double>(wall.size());
    // Summed over all threads, so it can be larger than the frame time itself.
    const double cpuFrame =
        wall.empty() ? 0.0 : (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBegun) / static_cast<double>(wall.size());
    // The share is of totals: medians of the parts need not add up to the median frame.
    double total = 0, drawn = 0;
    for (size_t i = 0; i < wall.size(); ++i) {
        total += wall[i];
        // With frames of 10 ms in total, 3 ms of draw and 1 ms of swap, the share is 40%.
        drawn += draw[i] + swap[i];
    }
    out_ << std::fixed << std::setprecision(2) << "measure: " << wall.size() << " frames of "
         << rt.activeSceneName() << " at " << window_->drawableWidth() << " x " << window_->drawableHeight()
         << ", medians\n"
         << "measure: fps " << (frame > 0 ? 1.0 / frame : 0.0) << "\n"
         << "measure: frame " << frame * 1e3 << " ms (mean); CPU " << cpuFrame * 1e3
         << " ms (all threads, the software renderer's included), main thread " << Median(cpu) * 1e3 << " ms\n"
         << "measure: game " << Median(game) * 1e3 << " ms, draw " << Median(draw) * 1e3
         << " ms, swap " << Median(swap) * 1e3 << " ms\n"
         << "measure: drawing (draw and swap) " << (total > 0 ? 100.0 * drawn / total : 0.0) << "% of the frame time\n"
         << std::setprecision(0) << "measure: items on the belt: median " << Median(items) << ", fewest "
         << (items.empty() ? 0.0 : *std::min_element(items.begin(), items.end())) << "\n";
    // A run lost while timed measures a belt emptied by the restart, not a full one.
    const int lost = RunRecord::Get().Count(FatalOutcome::RunLost) - lostBefore;
    out_ << "measure: runs lost " << lost << ", frames over " << overFrames << "\n";
    out_.flush();
    // The figures have been printed by now; the exit code tells a calling program not to rely on
    // them.
    if (lost > 0 || overFrames > 0) {
        Report("beltsmash: --measure-frames: the player lost a run while timed; the belt was not full");
        return kExitCommandFailed;
    }
    return kExitOk;
}

// Runs everything from options to exit code. Each return before the runtime exists leaves nothing
// of the game to shut down; after that, all paths meet at the teardown at the end.
int DesktopApp::Run(std::istream& in) {
    const bool live = o_.scriptPath == "-";
    ParsedScript script;
    // Parsed before the folder or window is touched, so a bad script stops the run without side
    // effects there. A path of "-" means lines are taken from `in` as the run goes on.
    if (!o_.scriptPath.empty() && !live && !ReadScriptFile(o_.scriptPath, script)) return kExitUsage;

    int opened = kExitOk;
    // Held in a local until the function returns, so the folder stays claimed through Shutdown and
    // the last writes.
    const auto folderLock = OpenDataFolder(o_.dataDir, opened);
    if (!folderLock) return opened;
    windowFile_ = (std::filesystem::path(o_.dataDir) / "window.txt").string();

    if (!OpenWindow()) {
        DebugLog::CloseFile();
        return kExitCommandFailed;
    }
    h_ = ComposeDesktopRuntime(o_.dataDir, o_.seed);
    Runtime& rt = *h_.runtime;
    // Screen size and fixed clock are set before StartGame, so the game's start already sees them.
    rt.ui().SetScreenSize(o_.screen);
    if (o_.now) rt.clock().SetFixed(*o_.now);

    int code = StartGame(rt, o_);
    if (code == kExitOk) {
        MakeCounter();
        if (d_.demo) {
            code = Demo();
        } else {
            ScriptHooks hooks;
            // The script is the input; what the window gathers meanwhile is dropped.
            hooks.afterFrame = [this](Runtime&) {
                bool open = AfterFrame();
                window_->TakeInput();
                return open;
            };
            hooks.screenshot = [this](Runtime&, const std::string& path) { return Screenshot(path); };
            ScriptRunner runner(h_, out_, hooks);
            code = live ? PlayLiveScript(runner, in) : PlayScript(runner, script.commands);
            // Autoplay, measurement and free play follow only a script that ended well, without a
            // quit from game or script and with the window still open.
            bool going = code == kExitOk && !runner.gameQuit() && !runner.quitCommanded() && !closed_;
            // Declared outside the autoplay block because Measure goes on with the same player.
            AutoPlayer player(rt);
            if (going && o_.autoplaySeconds) {
                // Warm-ups before a measurement are not drawn: only the game's state matters.
                if (d_.measureFrames > 0 || d_.traceItems) drawEveryFrame_ = false;
                const auto frames = static_cast<int64_t>(std::ceil(*o_.autoplaySeconds * 60 - 1e-3));
                int most = 0, sum = 0, spoiled = 0;
                int lost = RunRecord::Get().Count(FatalOutcome::RunLost);
                for (int64_t i = 0; going && i < frames; ++i) {
                    going = PlayFrame(&player);
                    if (!d_.traceItems) continue;
                    const int n = ItemsOnBelt(rt);
                    most = std::max(most, n);
                    sum += n;
                    // Frames of a lost run: the belt empties for the restart.
                    const int nowLost = RunRecord::Get().Count(FatalOutcome::RunLost);
                    // One frame can show both signs of a lost run and still counts once.
                    if (nowLost != lost || (GameManager::Instance && GameManager::Instance->isGameOver)) ++spoiled;
                    lost = nowLost;
                    // One line per 60 frames: 30 frames with 4 items and 30 with 6 print most 6,
                    // mean 5.0. The counters then start again, and an unfinished last second is
                    // not printed.
                    if ((i + 1) % 60 == 0) {
                        out_ << "items: second " << (i + 1) / 60 << " most " << most << " mean " << std::fixed
                             << std::setprecision(1) << sum / 60.0 << " lost " << spoiled << "\n";
                        most = sum = spoiled = 0;
                    }
                }
                // Undoes the warm-up's setting, so free play is drawn again.
                drawEveryFrame_ = !d_.offscreen;
            }
            // Measurement replaces free play: after timing, the run ends without waiting for the
            // user.
            if (going && d_.measureFrames > 0) code = Measure(d_.measureFrames, player);
            else if (going && !d_.offscreen) code = Interactive();
            // A game that quit during autoplay is still dumped, since that ends `going` but leaves
            // the code at kExitOk.
            if (code == kExitOk && o_.dumpAtEnd) runner.Dump();
        }
    }
    // Must run while the window still exists. An offscreen run leaves the user's stored size
    // alone.
    if (window_ && !d_.offscreen) WriteWindowSize(windowFile_, window_->windowedWidth(), window_->windowedHeight());
    // Stored progress is committed on every way out, failures included.
    rt.Shutdown();
    // Destroys the runtime, so `rt` must not be used below this line. The renderer goes before the
    // window because its GL objects need the window's context to be freed.
    h_ = {};
    renderer_.reset();
    window_.reset();
    DebugLog::CloseFile();
    return code;
}

// Blocks until the run is over, which keeps the borrowed options and streams valid for the app.
int RunWindowed(const DriverOptions& options, const DesktopOptions& desktop, std::istream& in, std::ostream& out) {
    DesktopApp app(options, desktop, out);
    return app.Run(in);
}

ScreenshotHook MakeWindowlessScreenshotHook() {
    // Kept between screenshots. Members are destroyed in reverse order, so the renderer goes
    // before the window whose context it uses.
    struct Offscreen {
        std::unique_ptr<WindowSdl> window;
        std::unique_ptr<RendererGl> renderer;
        bool failed = false;
    };
    // Shared, so copies of the hook use one window and renderer, which last until the final copy
    // is gone.
    auto state = std::make_shared<Offscreen>();
    return [state](Runtime& rt, const std::string& path) {
        if (state->failed) return false;
        // A picture that has nowhere to go needs no GL context.
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        // A bare file name such as "a.png" has no parent folder, and both folder checks are passed
        // over.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec || (!folder.empty() && !std::filesystem::is_directory(folder, ec))) {
            Report("beltsmash: screenshot: cannot make the folder " + folder.string() + (ec ? ": " + ec.message() : ""));
            // Leaves `failed` unset: a bad folder spoils this picture only, and another path may
            // still work.
            return false;
        }
        if (!state->renderer) {
            WindowOptions wo;
            wo.offscreen = true;
            wo.vsync = false;
            state->window = WindowSdl::Open(wo);
            auto renderer = std::make_unique<RendererGl>();
            // The || skips Init when no window opened, as it would have no context to work with.
            if (!state->window || !renderer->Init()) {
                Report("beltsmash: no offscreen OpenGL for screenshots; every screenshot of this run fails");
                // GL trouble is taken as lasting, so later calls return false at once without
                // another report.
                state->failed = true;
                state->window.reset();
                return false;
            }
            state->renderer = std::move(renderer);
        }
        const int w = state->window->drawableWidth(), h = state->window->drawableHeight();
        state->renderer->Draw(rt, w, h);
        return state->renderer->SaveScreenshot(path, w, h);
    };
}

}  // namespace

}  // namespace bs

// The module's one way in, looked up by name after dlopen.
extern "C" __attribute__((visibility("default"))) const bs::DesktopEntry* beltsmash_desktop_entry() {
    // Static, so the returned pointer stays valid while the module is loaded. The version and
    // struct sizes let a caller compare its own layout before calling through the function
    // pointers.
    static const bs::DesktopEntry entry{bs::kDesktopEntryVersion, sizeof(bs::DriverOptions),
                                        sizeof(bs::DesktopOptions), bs::RunWindowed, bs::MakeWindowlessScreenshotHook};
    return &entry;
}
