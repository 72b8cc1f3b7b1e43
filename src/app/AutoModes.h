#pragma once
// The in-run play of the modes whose strike is not a single timed swing.
#include <memory>
#include <optional>

#include "app/BeltWatch.h"
#include "platform/math.h"
#include "platform/runtime.h"

namespace bs {

struct AutoAction {
    enum class Kind {
        None,     // nothing this frame
        Tap,      // touch the strike area at `pointer` (screen pixels) for one frame
        Hold,     // press the strike button, or keep it pressed
        Release,  // let the strike button go
    };
    Kind kind = Kind::None;
    Vector2 pointer;  // for Tap
};

class ModePlayer {
public:
    virtual ~ModePlayer() = default;
    // Called once before every frame of a running, unpaused run; `belt` is how the belt
    // will move in the coming frames.
    virtual AutoAction Decide(Runtime& rt, const BeltWatch& belt) = 0;
};

std::unique_ptr<ModePlayer> MakeSawPlayer();      // "Level_4"
std::unique_ptr<ModePlayer> MakeSneakerPlayer();  // "Level_6"
std::unique_ptr<ModePlayer> MakeGunPlayer();      // "Level_7"

}  // namespace bs
