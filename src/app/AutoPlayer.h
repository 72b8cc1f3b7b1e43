#pragma once
// A simple player for soak runs and demos: it watches the belt, swings when the mode's
// item (or a star, clock or heart) will be under the tool at the blow, leaves dynamite
// alone, resumes a pause, pays a continue when it can and otherwise plays again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AutoModes.h"
#include "app/BeltWatch.h"

#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

class Collider;
class ToolUser;

class AutoPlayer {
public:
    explicit AutoPlayer(Runtime& rt) : rt_(rt) {}
    // Presses and releases buttons for the coming frame.
    void BeforeFrame();
    // The pointer for the coming frame.
    const InputSample& input() const { return input_; }
    int swings() const { return swings_; }
    // Lifts the finger: releases what the player holds (another player takes over).
    void LetGo();

private:
    bool PressButton(const char* name);
    bool HandToolSwingWanted();
    void PlayMode(ModePlayer& player);
    ModePlayer* PlayerFor(const std::string& scene);

    Runtime& rt_;
    Ref<Button> held_;
    bool keepHeld_ = false;
    bool tapUp_ = false;  // the finger of last frame's tap lifts  // a Hold action keeps the strike button down across frames
    InputSample input_;
    std::string playerScene_;
    std::unique_ptr<ModePlayer> player_;
    int64_t cooldownUntil_ = 0;  // frame before which no menu button is pressed
    int swings_ = 0;
    BeltWatch belt_;
    std::vector<Collider*> found_;
};

// Plays `seconds` of frames with the player; false when the game asked to quit.
// `afterFrame`, when given, runs after every frame (the fairness checks).
bool RunAutoplay(Runtime& rt, float seconds, const std::function<void()>& afterFrame = {});

}  // namespace bs
