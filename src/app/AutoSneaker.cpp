#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "app/AutoModes.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "tools/CockroachController.h"
#include "tools/SneakerMoveController.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Frames from the sole's slap starting to the stamp when the sneaker's clip shows none.
constexpr int kDefaultSlapFrames = 3;
// Frames of belt motion looked ahead: longer than any flight out and slap.
constexpr int kForecastFrames = 120;
// The stamp reaches the belt only between these z: the far end may have no belt under
// it, and a cockroach past the near limit is already in the game-over zone.
constexpr float kFarLimit = -5.6f;
constexpr float kNearLimit = 2.9f;
// Where new runners come in at the far end, and how much faster than the belt a fast one runs.
constexpr float kFarSpawnZ = -5.5f;
constexpr float kFastShare = 1.3f;
constexpr float kTapAreaTop = 1600.0f / 1920.0f;  // of the screen height; the score and pause bar lie above
// The sole's stamp line: at this height, from this far right of the aimed point (the
// heel end, where it starts) to this far left of it.
constexpr float kSoleHeight = 1.2f;
constexpr float kSoleLeft = 0.55f;
constexpr float kSoleRight = 0.8f;
// The flight there and back at the sneaker's speeds, with a pause of 0.1 s at the target.
constexpr int kPauseFrames = 8;  // the pause at the target and the frame the tap area shows again
// Kept off the very edge of a runner's body, for what the picture rounds.
constexpr float kEdge = 0.02f;
// The physics meets a box a little beyond its faces at a grazing angle.
constexpr float kGraze = 0.03f;
// Frames a threat may wait for a shorter flight before it must be stamped.
constexpr int kLastChanceFrames = 3;

// Frames from the one whose animation enters the state holding the keyframe `function` to
// the one whose animation fires it, the clip time adding up frame by frame as the
// animator adds it; empty when no state's clip holds it.
std::optional<int> FramesToKeyframe(const Animator& anim, std::string_view function) {
    if (!anim.runtimeAnimatorController) return std::nullopt;
    for (const AnimatorState& s : anim.runtimeAnimatorController->states) {
        if (!s.clip) continue;
        for (const AnimationEvent& e : s.clip->events) {
            if (e.function != function) continue;
            const float multiplier = s.speedParameter.empty() ? 1.0f : anim.GetFloat(s.speedParameter);
            const float d = kFrame * anim.speed * s.speed * multiplier;
            if (!(d > 0)) return std::nullopt;
            float t = 0;
            int frames = 0;
            while ((frames == 0 || t < e.time) && frames < 1000) {
                t += d;
                ++frames;
            }
            return frames;
        }
    }
    return std::nullopt;
}

struct Runner {
    CockroachController* controller;
    Bounds bounds;   // now
    float velocity;  // along z
    bool threat;     // a cockroach coming at the player
};

struct Candidate {
    const Runner* runner;
    Vector3 at;  // where it will be at the stamp
    float urgency;
};

// Where a ray meets a box, if it does: the distance along the (unit) direction.
bool RayMeetsBox(Vector3 origin, Vector3 dir, Vector3 lo, Vector3 hi, float& distance) {
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-8f) {
            if (o[i] < l[i] || o[i] > h[i]) return false;
            continue;
        }
        float t1 = (l[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    distance = tmin;
    return true;
}

bool IsRunner(const RaycastHit& hit) {
    return (hit.gameObject && hit.gameObject->GetComponent<CockroachController>()) ||
           (hit.bodyObject && hit.bodyObject->GetComponent<CockroachController>());
}

// Taps where a runner will be when the sole lands; never taps where the sole could land on
// empty belt, and never flies so far that a cockroach coming at the player gets past.
class SneakerPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt, const BeltWatch& belt) override {
        GameManager* gm = GameManager::Instance.get();
        auto* sneaker = rt.FindObjectOfType<SneakerMoveController>();
        Camera* cam = Camera::main(rt);
        Animator* anim = ToolController::toolAnim.get();
        if (!gm || !sneaker || !cam || !anim || gm->isHeartAnim || gm->conveyorSpeed <= 0) return {};
        // Only a sneaker at rest takes a tap: its tap area is hidden otherwise.
        if (!sneaker->kickButton || !sneaker->kickButton->activeInHierarchy() || sneaker->isMoved ||
            sneaker->isResetPos || ToolController::isCut)
            return {};
        rest_ = sneaker->transform().position();

        // The tap reaches the sneaker in the coming frame, which aims after its physics and
        // sets off; the sole slaps down in the frame the sneaker arrives, and the stamp
        // keyframe fires `slapFrames_` frames later, after that frame's physics. Runners
        // keep their share of the belt's pace.
        slapFrames_ = FramesToKeyframe(*anim, "SneakerTap").value_or(kDefaultSlapFrames);
        const std::vector<BeltWatch::Frame> coming = belt.Forecast(rt, kForecastFrames);
        if (coming.empty()) return {};
        beltSpeed_ = 0;
        aimTravel_ = coming.front().travel;
        travel_.assign(1, 0.0f);
        for (const BeltWatch::Frame& f : coming) {
            travel_.push_back(travel_.back() + f.travel);
            if (beltSpeed_ <= 0 && f.steps > 0) beltSpeed_ = f.travel / (static_cast<float>(f.steps) * rt.time.fixedDeltaTime);
        }
        if (beltSpeed_ <= 0) return {};
        // A cockroach that comes in at the far end just after the tap, as fast as one runs.
        const float fastest = kFastShare * std::max(gm->conveyorSpeed, gm->tempSpeed);
        freshTime_ = fastest > 0 ? (kNearLimit - kFarSpawnZ) / fastest : std::numeric_limits<float>::infinity();

        // Runners pass through one another, each at the speed it is given.
        runners_.clear();
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            if (!c->cockroachColl || !c->cockroachColl->isActiveAndEnabled() || !c->cockroachRB) continue;
            // A runner spawned this frame has not chosen its way yet: it has no speed.
            const float v = c->cockroachRB->velocity().z;
            if (std::fabs(v) < 0.05f) continue;
            runners_.push_back({c, c->cockroachColl->bounds(), v, c->gameObject().CompareTag("Cockroach") && v > 0});
        }

        const Vector2 size = rt.ui().screenSize();
        std::vector<Candidate> candidates;
        for (const Runner& r : runners_) {
            const Vector3 at = Meeting(r);
            if (at.z < kFarLimit || at.z > kNearLimit) continue;
            // Cockroaches coming at the player first, the nearest most; the rest after.
            candidates.push_back({&r, at, r.threat ? 10.0f + at.z : -std::fabs(at.z - 1.0f)});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.urgency > b.urgency; });

        for (const Candidate& c : candidates) {
            const Bounds& b = c.runner->bounds;
            // At belt level the ray lands where it aims unless a body is in the way; then a
            // top may serve.
            for (float y : {b.min().y, b.center.y, b.max().y}) {
                Vector3 screen = cam->WorldToScreenPoint({c.at.x, y, c.at.z});
                if (screen.z <= 0 || screen.x < 0 || screen.x > size.x || screen.y < 0 ||
                    screen.y > size.y * kTapAreaTop)
                    continue;
                Vector2 pointer{screen.x, screen.y};
                if (!Worth(rt, cam->ScreenPointToRay(pointer), c)) continue;
                AutoAction a;
                a.kind = AutoAction::Kind::Tap;
                a.pointer = pointer;
                return a;
            }
        }
        return {};
    }

private:
    // How far a runner goes while the belt travels `beltTravel`.
    float Travel(const Runner& r, float beltTravel) const { return r.velocity / beltSpeed_ * beltTravel; }
    float Seconds(int frames) const { return static_cast<float>(frames) * kFrame; }

    // Frames of the flight out to `target`, the frame of arrival the last.
    int LegFrames(Vector3 target) const {
        const Vector3 to{target.x, kSoleHeight, target.z};
        const float speed = SneakerMoveController::FlightSpeed(target);
        return std::max(1, static_cast<int>(std::ceil((to - rest_).Length() / (speed * kFrame))));
    }
    // The frame (the tap's being 0) whose physics the stamp on `target` follows.
    int StampFrame(Vector3 target) const { return LegFrames(target) - 1 + slapFrames_; }
    // How far the belt travels until the stamp on `target`.
    float StampTravel(Vector3 target) const {
        const size_t n = std::min(static_cast<size_t>(StampFrame(target) + 1), travel_.size() - 1);
        return travel_[n];
    }

    // Where `r` will be at a stamp made on it there: the flight shortens as a runner
    // comes nearer, so the first stamp frame whose own stamp lands no later is the one.
    Vector3 Meeting(const Runner& r) const {
        auto at = [&](int frame) {
            const size_t n = std::min(static_cast<size_t>(frame + 1), travel_.size() - 1);
            return r.bounds.center + Vector3{0, 0, Travel(r, travel_[n])};
        };
        int lo = slapFrames_, hi = static_cast<int>(travel_.size()) - 2;
        if (StampFrame(at(hi)) > hi) return at(hi);
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (StampFrame(at(mid)) <= mid)
                hi = mid;
            else
                lo = mid + 1;
        }
        return at(lo);
    }

    // The flight there, the pause and the flight back, in seconds.
    float RoundTrip(Vector3 target) const { return Seconds(2 * LegFrames(target) + kPauseFrames); }

    // A stamp worth making: it lands on a runner, and the sneaker is back in time for every
    // cockroach coming at the player.
    bool Worth(Runtime& rt, const Ray& ray, const Candidate& c) const {
        std::vector<const Runner*> crushed;
        Vector3 farthest;
        if (!StampLands(rt, ray, crushed, farthest)) return false;
        // The stamp falls within the trip: the sole slaps down inside the pause.
        const float busy = RoundTrip(farthest) + Seconds(1);
        for (const Runner& r : runners_) {
            if (!r.threat || std::find(crushed.begin(), crushed.end(), &r) != crushed.end()) continue;
            if (r.bounds.center.z + r.velocity * busy > kNearLimit) return false;
        }
        // A short flight keeps a cockroach that comes in now within reach. A cockroach on
        // the belt is stamped on its last chance however far the flight.
        if (busy <= freshTime_) return true;
        if (!c.runner->threat) return false;
        return c.at.z + c.runner->velocity * Seconds(kLastChanceFrames) > kNearLimit;
    }

    // The sneaker aims with this ray after the coming frame's physics, and stamps along
    // the sole's line there: the aim must meet something and the line must cross a
    // runner. `crushed` gets the runners crossed however the aim falls, `farthest` the
    // aimed point that is farthest to fly to.
    bool StampLands(Runtime& rt, const Ray& ray, std::vector<const Runner*>& crushed, Vector3& farthest) const {
        Vector3 dir = ray.direction.Normalized();
        // What the aiming ray meets besides the runners, which move before it is cast.
        float still = std::numeric_limits<float>::infinity();
        for (const RaycastHit& hit : rt.physics().RaycastAll(ray.origin, dir, 1000.0f))
            if (!IsRunner(hit)) still = std::min(still, hit.distance);
        bool first = true;
        float longest = -1;
        // A ray that grazes a body may meet it or pass it: both must serve.
        for (float grow : {0.0f, kGraze}) {
            float nearest = still;
            for (const Runner& r : runners_) {
                const Vector3 shift{0, 0, Travel(r, aimTravel_)};
                const Vector3 g{grow, grow, grow};
                float d = 0;
                if (RayMeetsBox(ray.origin, dir, r.bounds.min() + shift - g, r.bounds.max() + shift + g, d))
                    nearest = std::min(nearest, d);
            }
            if (!std::isfinite(nearest)) return false;
            const Vector3 target = ray.origin + dir * nearest;
            if (target.z < kFarLimit || target.z > kNearLimit) return false;
            const float trip = (target - rest_).Length();
            if (trip > longest) {
                longest = trip;
                farthest = target;
            }
            std::vector<const Runner*> crossed = Crossed(target, StampTravel(target));
            if (crossed.empty()) return false;
            if (first) {
                crushed = crossed;
                first = false;
            } else {
                std::erase_if(crushed, [&](const Runner* r) {
                    return std::find(crossed.begin(), crossed.end(), r) == crossed.end();
                });
            }
        }
        return true;
    }

    // The runners whose bodies the sole's line crosses once the belt has travelled
    // `beltTravel`.
    std::vector<const Runner*> Crossed(Vector3 target, float beltTravel) const {
        std::vector<const Runner*> out;
        for (const Runner& r : runners_) {
            const float dz = Travel(r, beltTravel);
            const Vector3 lo = r.bounds.min() + Vector3{0, 0, dz}, hi = r.bounds.max() + Vector3{0, 0, dz};
            if (target.z < lo.z + kEdge || target.z > hi.z - kEdge) continue;
            if (kSoleHeight < lo.y + kEdge || kSoleHeight > hi.y - kEdge) continue;
            // The line runs from the heel end along -x: a body it starts inside is not met.
            if (hi.x < target.x - kSoleLeft + kEdge || hi.x > target.x + kSoleRight - kEdge) continue;
            out.push_back(&r);
        }
        return out;
    }

    Vector3 rest_;
    int slapFrames_ = kDefaultSlapFrames;
    float beltSpeed_ = 0;         // units a second
    float aimTravel_ = 0;         // how far the belt travels before the aim
    std::vector<float> travel_;   // and before the end of each coming frame: [n] after n frames
    float freshTime_ = 0;
    std::vector<Runner> runners_;
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSneakerPlayer() { return std::make_unique<SneakerPlayer>(); }

}  // namespace bs
