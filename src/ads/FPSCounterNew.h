#pragma once
// A diagnostic text that shows the average frame rate, refreshed every `frequency`
// seconds of game time. With a wall clock it measures real frame times; without one it
// reads the frame's game time.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace bs {

class FPSCounterNew : public Component {
public:
    float frequency = 0.5f;  // seconds of scaled time between refreshes
    Ref<Text> fpsTest;
    int nbDecimal = 1;  // clamped to 0 … 10 when shown
    float accum = 0;    // sum of the per-frame rates since the last refresh
    int frames = 0;     // frames counted since the last refresh
    // Seconds on a wall clock, read once a frame. The window sets it: its game frames are a
    // fixed 1/60 s whatever the real pace.
    std::function<double()> wallClock;

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

private:
    static std::string Format(float accum, int frames, int nbDecimal);
    void StartLoop();
    Routine RefreshLoop();
    void Refresh();

    bool started_ = false;
    uint64_t loop_ = 0;
    bool warnedNoText_ = false;
    double lastWall_ = 0;
    bool haveWall_ = false;
};

}  // namespace bs
