#include "app/AutoModes.h"

namespace bs {
namespace {

// Being written: plays nothing yet.
class SawPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime&) override { return {}; }
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSawPlayer() { return std::make_unique<SawPlayer>(); }

}  // namespace bs
