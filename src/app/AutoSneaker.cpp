#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/AutoModes.h"
#include "app/AutoTiming.h"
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
// Frames from the tap's frame to the stamp when the sneaker's clip shows none.
constexpr int kDefaultStampFrames = 9;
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
// The flight: 10 units a second, 12 to the near right of the belt, a pause of 0.1 s at
// the target, and the same speed back.
constexpr float kFlySpeed = 10.0f;
constexpr float kNearRightFlySpeed = 12.0f;
constexpr int kPauseFrames = 8;  // the pause at the target and the frame the tap area shows again
// Kept off the very edge of a runner's body, for what the picture rounds.
constexpr float kEdge = 0.02f;
// The physics meets a box a little beyond its faces at a grazing angle.
constexpr float kGraze = 0.03f;
// Frames a threat may wait for a shorter flight before it must be stamped.
constexpr int kLastChanceFrames = 3;
// Steps whose velocities must agree before a runner that another pushes is trusted.
constexpr size_t kEvenSteps = 3;

struct Runner {
    CockroachController* controller;
    Bounds bounds;   // now
    float velocity;  // along z, as it is seen to move
    float slowest;   // of that and the speed it runs at when nothing is in its way
    float fastest;
    bool threat;     // a cockroach coming at the player
    bool steady;     // nothing new is in its way before the stamp
    bool even;       // its last few steps agree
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

bool Alive(const CockroachController* c) {
    return c->cockroachColl && c->cockroachColl->isActiveAndEnabled() && c->cockroachRB;
}

// Taps where a runner will be when the sole lands; never taps where the sole could land on
// empty belt, and never flies so far that a cockroach coming at the player gets past.
class SneakerPlayer : public ModePlayer {
public:
    void Watch(Runtime& rt) override {
        belt_.Observe(rt);
        // How a runner moves is what it is seen to do over the last physics step: one
        // pushed by another does not run at its own speed.
        const float step = rt.time.fixedDeltaTime;
        const float fixedTime = rt.time.fixedTime;
        const int steps = lastFixedTime_ < 0 || !(step > 0)
                              ? 0
                              : static_cast<int>(std::lround((fixedTime - lastFixedTime_) / step));
        lastFixedTime_ = fixedTime;
        std::vector<Track> seen;
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            if (!Alive(c)) continue;
            Track t{c, c->transform().position().z, 0, false};
            for (const Track& old : tracks_) {
                if (!old.runner || old.runner.get() != c) continue;
                t.velocity = old.velocity;
                t.known = old.known;
                t.recent = old.recent;
                if (steps > 0) {
                    float moved = t.z - old.z;
                    // A runner that has not yet set off tells nothing of its speed.
                    if (old.known || std::fabs(moved) > 1e-4f) {
                        t.velocity = moved / (static_cast<float>(steps) * step);
                        t.known = true;
                        t.recent.push_back(t.velocity);
                        if (t.recent.size() > kEvenSteps) t.recent.erase(t.recent.begin());
                    }
                }
            }
            seen.push_back(t);
        }
        tracks_ = std::move(seen);
    }

    AutoAction Decide(Runtime& rt) override {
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
        // enters the stamp; the stamp keyframe fires `stamp` frames later, after that
        // frame's physics. Which frames hold a step the picture does not tell.
        const float step = rt.time.fixedDeltaTime;
        stampFrames_ = FramesToKeyframe(*anim, "SneakerTap", kFrame).value_or(kDefaultStampFrames);
        aimSteps_ = StepsIn(1, kFrame, step);
        stampSteps_ = StepsIn(stampFrames_ + 1, kFrame, step);
        // A cockroach that comes in at the far end just after the tap, as fast as one runs.
        const float fastest = kFastShare * std::max(gm->conveyorSpeed, gm->tempSpeed);
        freshTime_ = fastest > 0 ? (kNearLimit - kFarSpawnZ) / fastest : std::numeric_limits<float>::infinity();

        runners_.clear();
        for (const Track& t : tracks_) {
            CockroachController* c = t.runner.get();
            if (!c || !Alive(c) || !t.known) continue;
            const float own = c->cockroachRB->velocity().z;
            const float slowest = std::min(t.velocity, own), fastest = std::max(t.velocity, own);
            const bool threat = c->gameObject().CompareTag("Cockroach") && fastest > 0;
            runners_.push_back({c, c->cockroachColl->bounds(), t.velocity, slowest, fastest, threat, true, t.Even()});
        }
        MarkUnsteady();

        const Vector2 size = rt.ui().screenSize();
        std::vector<Candidate> candidates;
        for (const Runner& r : runners_) {
            if (!r.steady) continue;
            const float mid = 0.5f * (Travel(r, stampSteps_.lo) + Travel(r, stampSteps_.hi));
            Vector3 at = r.bounds.center + Vector3{0, 0, mid};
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
    struct Track {
        Ref<CockroachController> runner;
        float z = 0;
        float velocity = 0;
        bool known = false;
        std::vector<float> recent;  // the velocities of the last few steps, newest last
        // The last few steps agree: a runner pushed along by another moves as it is seen to.
        bool Even() const {
            if (recent.size() < kEvenSteps) return false;
            auto [lo, hi] = std::minmax_element(recent.begin(), recent.end());
            return *hi - *lo <= 0.1f + 0.1f * std::fabs(velocity);
        }
    };

    float Travel(const Runner& r, int steps) const { return belt_.RunnerShift(r.velocity, steps); }
    float Seconds(int frames) const { return static_cast<float>(frames) * kFrame; }

    // Runners that touch or close in on one another before the stamp push each other
    // about: where they will be is not known, nor how fast they move now.
    void MarkUnsteady() {
        const float horizon = Seconds(stampFrames_ + 2);
        for (Runner& a : runners_)
            for (const Runner& b : runners_) {
                if (&a == &b) continue;
                if (a.bounds.max().x + kEdge <= b.bounds.min().x || b.bounds.max().x + kEdge <= a.bounds.min().x) continue;
                const bool aBehind = a.bounds.center.z < b.bounds.center.z;
                const float gap = aBehind ? b.bounds.min().z - a.bounds.max().z : a.bounds.min().z - b.bounds.max().z;
                const float closing = std::max(0.0f, aBehind ? a.fastest - b.slowest : b.fastest - a.slowest);
                // Together already, they move as they are seen to while that holds.
                if (gap <= kEdge) {
                    if (!a.even) a.steady = false;
                } else if (gap < closing * horizon + kEdge) {
                    a.steady = false;
                }
            }
    }

    // The flight there, the pause and the flight back, in seconds.
    float RoundTrip(Vector3 target) const {
        const Vector3 to{target.x, kSoleHeight, target.z};
        const float speed = target.x >= 0.5f && target.z >= 1.5f ? kNearRightFlySpeed : kFlySpeed;
        const int legFrames = static_cast<int>(std::ceil((to - rest_).Length() / (speed * kFrame)));
        return Seconds(2 * legFrames + kPauseFrames);
    }

    // A stamp worth making: it lands on a runner, and the sneaker is back in time for every
    // cockroach coming at the player.
    bool Worth(Runtime& rt, const Ray& ray, const Candidate& c) const {
        std::vector<const Runner*> crushed;
        Vector3 farthest;
        if (!StampLands(rt, ray, crushed, farthest)) return false;
        const float busy = RoundTrip(farthest) + Seconds(stampFrames_ + 1);
        for (const Runner& r : runners_) {
            if (!r.threat || std::find(crushed.begin(), crushed.end(), &r) != crushed.end()) continue;
            if (r.bounds.center.z + r.fastest * busy > kNearLimit) return false;
        }
        // A short flight keeps a cockroach that comes in now within reach. A cockroach on
        // the belt is stamped on its last chance however far the flight.
        if (busy <= freshTime_) return true;
        if (!c.runner->threat) return false;
        return c.at.z + c.runner->velocity * Seconds(kLastChanceFrames) > kNearLimit;
    }

    // The sneaker aims with this ray after the coming frame's physics, and stamps along
    // the sole's line there: for every count of steps the frames may hold, the aim must
    // meet something and the line must cross a runner. `crushed` gets the runners crossed
    // in every case, `farthest` the aimed point that is farthest to fly to.
    bool StampLands(Runtime& rt, const Ray& ray, std::vector<const Runner*>& crushed, Vector3& farthest) const {
        Vector3 dir = ray.direction.Normalized();
        // What the aiming ray meets besides the runners, which move before it is cast.
        float still = std::numeric_limits<float>::infinity();
        for (const RaycastHit& hit : rt.physics().RaycastAll(ray.origin, dir, 1000.0f))
            if (!IsRunner(hit)) still = std::min(still, hit.distance);
        bool first = true;
        float longest = -1;
        for (int aim = aimSteps_.lo; aim <= aimSteps_.hi; ++aim) {
            // A ray that grazes a body may meet it or pass it: both must serve.
            for (float grow : {0.0f, kGraze}) {
                float nearest = still;
                for (const Runner& r : runners_) {
                    const Vector3 shift{0, 0, Travel(r, aim)};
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
                for (int s = stampSteps_.lo; s <= stampSteps_.hi; ++s) {
                    std::vector<const Runner*> crossed = Crossed(target, s);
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
            }
        }
        return true;
    }

    // The steady runners whose bodies the sole's line crosses `steps` steps from now.
    std::vector<const Runner*> Crossed(Vector3 target, int steps) const {
        std::vector<const Runner*> out;
        for (const Runner& r : runners_) {
            if (!r.steady) continue;
            const float dz = Travel(r, steps);
            const Vector3 lo = r.bounds.min() + Vector3{0, 0, dz}, hi = r.bounds.max() + Vector3{0, 0, dz};
            if (target.z < lo.z + kEdge || target.z > hi.z - kEdge) continue;
            if (kSoleHeight < lo.y + kEdge || kSoleHeight > hi.y - kEdge) continue;
            // The line runs from the heel end along -x: a body it starts inside is not met.
            if (hi.x < target.x - kSoleLeft + kEdge || hi.x > target.x + kSoleRight - kEdge) continue;
            out.push_back(&r);
        }
        return out;
    }

    BeltWatch belt_;
    float lastFixedTime_ = -1;
    std::vector<Track> tracks_;
    Vector3 rest_;
    int stampFrames_ = kDefaultStampFrames;
    StepSpan aimSteps_, stampSteps_;
    float freshTime_ = 0;
    std::vector<Runner> runners_;
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSneakerPlayer() { return std::make_unique<SneakerPlayer>(); }

}  // namespace bs
