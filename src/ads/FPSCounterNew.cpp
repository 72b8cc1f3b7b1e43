#include "ads/FPSCounterNew.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void FPSCounterNew::Start() {
    started_ = true;
    StartLoop();
}

void FPSCounterNew::OnEnable() {
    // The time spent switched off is no frame.
    haveWall_ = false;
    // Deactivation stops routines; the counter keeps refreshing for as long as it lives.
    if (started_) StartLoop();
}

void FPSCounterNew::StartLoop() {
    // Re-enabling the component alone leaves the old loop running: one loop at a time.
    if (loop_) StopCoroutine(loop_);
    loop_ = StartCoroutine(RefreshLoop());
}

void FPSCounterNew::Update() {
    if (wallClock) {
        const double now = wallClock();
        const double dt = now - lastWall_;
        const bool counted = haveWall_ && dt > 0 && std::isfinite(dt);
        lastWall_ = now;
        haveWall_ = true;
        if (!counted) return;
        accum += static_cast<float>(1.0 / dt);
        ++frames;
        return;
    }
    const Time& t = runtime().time;
    // A frame of no game time (time scale 0) has no rate to add.
    if (!(t.deltaTime > 0)) return;
    accum += t.timeScale / t.deltaTime;
    ++frames;
}

Routine FPSCounterNew::RefreshLoop() {
    for (;;) {
        Refresh();
        co_await WaitForSeconds{frequency};
    }
}

void FPSCounterNew::Refresh() {
    if (fpsTest) {
        fpsTest->text = Format(accum, frames, nbDecimal);
    } else if (!warnedNoText_) {
        warnedNoText_ = true;
        Log("FPSCounterNew '" + gameObject().name + "': no fpsTest text; the rate is counted but not shown");
    }
    accum = 0;
    frames = 0;
}

std::string FPSCounterNew::Format(float accum, int frames, int nbDecimal) {
    // Nothing counted yet (the first refresh): no average to show.
    if (frames <= 0) return std::string();
    const int decimals = std::clamp(nbDecimal, 0, 10);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(accum) / frames);
    return buf;
}

void FPSCounterNew::Fields(FieldVisitor& v) {
    v.Field("frequency", frequency);
    v.Field("nbDecimal", nbDecimal);
    v.Field("accum", accum);
    v.Field("frames", frames);
}

}  // namespace bs
