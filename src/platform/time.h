#pragma once
// Game time, the local clock and routines (C++20 coroutines that wait on game time).
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace bs {

class Runtime;

struct Time {
    float deltaTime = 0;           // scaled; equals fixedDeltaTime inside physics steps
    float unscaledDeltaTime = 0;
    float time = 0;                // scaled seconds since start
    float unscaledTime = 0;        // virtual in headless runs: advances by the fixed frame
    float fixedDeltaTime = 0.02f;  // physics step length, scaled seconds
    float fixedTime = 0;
    float timeScale = 1;
    int64_t frameCount = 0;
};

// The local wall clock. Fixed by --now, it then advances with unscaled time.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    void SetFixed(TimePoint start) { fixed_ = start; }
    bool IsFixed() const { return fixed_.has_value(); }
    void SetElapsed(double unscaledSeconds) { elapsed_ = unscaledSeconds; }
    TimePoint Now() const {
        if (!fixed_) return std::chrono::system_clock::now();
        return *fixed_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::duration<double>(elapsed_));
    }

private:
    std::optional<TimePoint> fixed_;
    double elapsed_ = 0;
};

// The moments the clock may be fixed at: from 1900-01-01T00:00:00Z up to, not including,
// 2200-01-01T00:00:00Z. The clock counts nanoseconds in 64 bits (about 1677 to 2262);
// the decades to spare keep a day's wait, hours of play and the stored date codes made
// from the clock representable.
inline constexpr int kClockFirstYear = 1900;
inline constexpr int kClockEndYear = 2200;

enum class IsoMomentError { None, Form, NoSuchDate, OutOfRange };

// Parses an ISO 8601 moment ("2026-12-18T00:00:00Z", "2026-12-18T03:00:00+03:00",
// fractional seconds allowed). Nothing for a malformed text, a day the calendar does not
// have (2026-02-31) or a moment outside the clock's range; `error` says which.
std::optional<Clock::TimePoint> ParseIsoMoment(const char* text, IsoMomentError* error = nullptr);

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { Frame, Seconds, RealSeconds, Until };
    Kind kind = Kind::Frame;
    double until = 0;  // seconds on the matching clock
    std::function<bool()> condition;
    int64_t startFrame = 0;
};

class Routine {
public:
    struct promise_type {
        Runtime* runtime = nullptr;
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Helpers for the awaitables below; defined in scene.cpp where the runtime is known.
double RoutineGameTime(Runtime& rt);
double RoutineRealTime(Runtime& rt);
int64_t RoutineFrame(Runtime& rt);

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = {RoutineWait::Kind::Seconds, RoutineGameTime(*p.runtime) + seconds, {},
                  RoutineFrame(*p.runtime)};
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = {RoutineWait::Kind::RealSeconds, RoutineRealTime(*p.runtime) + seconds, {},
                  RoutineFrame(*p.runtime)};
    }
    void await_resume() const noexcept {}
};

struct WaitForFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = {RoutineWait::Kind::Frame, 0, {}, RoutineFrame(*p.runtime)};
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = {RoutineWait::Kind::Until, 0, condition, RoutineFrame(*p.runtime)};
    }
    void await_resume() const noexcept {}
};

}  // namespace bs
