#include <string>

#include "app/AutoModes.h"
#include "platform/physics.h"
#include "tools/Layers.h"
#include "tools/SawController.h"
#include "tools/StumpMove.h"

namespace bs {
namespace {

constexpr float kStep = 0.02f;  // physics step: what the log moves before the press is seen
constexpr int kRayMask = kAllLayers & ~(1 << layers::kIgnoreRaycast);
// How far inside a ring's edges the cutting line must lie at the first contact.
constexpr float kInside = 0.04f;

bool Wanted(const std::string& tag) {
    return tag == "PoinRing" || tag == "TimeRing" || tag == "StarRing" || tag == "Heart";
}

// Holds the saw over point, time, star and heart rings, never over the bare log or
// dynamite; lets go otherwise.
class SawPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt, const BeltWatch&) override {
        SawController* saw = rt.FindObjectOfType<SawController>();
        if (!saw) return {};
        if (saw->isCuting) {
            // Once the saw has bitten into a ring it rides with it; with nothing under the
            // saw yet, holding on would let the bare log come under it.
            return {saw->sawSong ? AutoAction::Kind::Hold : AutoAction::Kind::Release};
        }
        if (saw->isLerp || !saw->kickButton || !saw->kickButton->activeInHierarchy()) return {AutoAction::Kind::Release};
        // The press is seen after this frame's physics step, which may move the log once.
        // From the first contact on the saw rides with the log, so the ring must lie well
        // across the line then: a blade that just grazes its edge slips onto the bare log.
        const Transform& aim = saw->transform();
        const float step = StumpMove::stumpSpeed * kStep;
        for (float shift : {-kInside, 0.0f, step, 2 * step, 2 * step + kInside}) {
            RaycastHit hit;
            const Vector3 from = aim.position() - Vector3{0, 0, shift};
            if (!rt.physics().Raycast(from, aim.forward(), hit, 10, kRayMask) || !Wanted(hit.gameObject->tag))
                return {AutoAction::Kind::Release};
        }
        return {AutoAction::Kind::Hold};
    }

private:
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSawPlayer() { return std::make_unique<SawPlayer>(); }

}  // namespace bs
