#include "app/AutoModes.h"

namespace bs {
namespace {

// Being written: plays nothing yet.
class SneakerPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime&) override { return {}; }
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSneakerPlayer() { return std::make_unique<SneakerPlayer>(); }

}  // namespace bs
