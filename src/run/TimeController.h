#pragma once
// Slow motion: halves the belt speed while the gauge drains (per frame of play), then
// glides the speed back to the run's target. Never touches the platform's clock.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class TimeController : public Component {
public:
    static inline InstanceSlot<TimeController> Instance{"TimeController"};

    Ref<Slider> slowMoSlider;

private:
    float slowMoValue = 300;
    float startSlowMoValue = 300;

public:
    bool isSlowMo = false;  // set by a clock hit
    bool isLerp = false;    // the glide back is running

private:
    std::string currentSceneName;
    bool tempFlag = false;  // this slow motion's halved speed is taken
    float tempSpeed = 0;    // the halved belt speed

public:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void Fields(FieldVisitor& v) override;

    // One frame of slow motion.
    void IsSlowMo();
    // Ends slow motion and starts the glide back.
    void ResetSpeed();

    float SlowMoValue() const { return slowMoValue; }

private:
    bool RunInPlay() const;
};

}  // namespace bs
