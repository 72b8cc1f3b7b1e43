#include "app/AutoModes.h"

namespace bs {
namespace {

// Being written: plays nothing yet.
class GunPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime&) override { return {}; }
};

}  // namespace

std::unique_ptr<ModePlayer> MakeGunPlayer() { return std::make_unique<GunPlayer>(); }

}  // namespace bs
