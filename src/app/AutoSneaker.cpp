#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <optional>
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
constexpr float kDefaultSlapDelay = 0.05f;
constexpr float kAimMargin = 0.06f;
constexpr float kPauseAtTarget = 0.1f;  // the sneaker's wait at the target before it flies back
constexpr int kForecastFrames = 150;    // longer than any flight out
constexpr double kWatch = 0.1;          // seconds: a runner is judged by two such spans of its motion
constexpr double kSettled = 0.4;        // seconds a runner takes from its spawn to its own pace
constexpr float kLastMoment = 0.8f;     // seconds before a cockroach reaches the near limit
constexpr float kSlack = 0.15f;         // seconds kept in hand for a cockroach coming at the player
// The stamp reaches the belt only between these z: the far end may have no belt under
// it, and a cockroach past the near limit is already in the game-over zone.
constexpr float kFarLimit = -5.6f;
constexpr float kNearLimit = 2.9f;
constexpr float kTapAreaTop = 1600.0f / 1920.0f;  // of the screen height; the score and pause bar lie above

// From the sole's slap starting to the stamp: the SneakerTap keyframe of the stamp clip.
float SlapDelay() {
    Animator* anim = ToolController::toolAnim.get();
    if (anim && anim->runtimeAnimatorController)
        for (const AnimatorState& s : anim->runtimeAnimatorController->states)
            if (s.clip)
                for (const AnimationEvent& e : s.clip->events)
                    if (e.function == "SneakerTap") return e.time / (s.speed > 0 ? s.speed : 1.0f);
    return kDefaultSlapDelay;
}

// From the tap to the stamp on `target`: the flight out (the tap reaches the sneaker in
// its frame and the flight starts at once, a step a frame), then the slap that starts in
// the frame of arrival.
float StampDelay(const SneakerMoveController& sneaker, Vector3 target) {
    const Vector3 dest{target.x, SneakerMoveController::kStampHeight, target.z};
    const float step = SneakerMoveController::FlightSpeed(target) * kFrame;
    const float frames = std::ceil(Vector3::Distance(sneaker.transform().position(), dest) / step);
    return (frames - 1) * kFrame + SlapDelay() + kFrame;
}

// Where a ray first enters a box, or a negative distance when it misses it.
float Enters(const Ray& ray, Vector3 lo, Vector3 hi) {
    float near = 0, far = std::numeric_limits<float>::infinity();
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < l[i] || o[i] > h[i]) return -1;
            continue;
        }
        float t0 = (l[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return -1;
    }
    return near;
}

struct Candidate {
    CockroachController* runner;
    Vector3 at;  // where it will be at the stamp
    float urgency;
};

// Taps where a runner will be when the sole lands; never taps empty belt.
class SneakerPlayer : public ModePlayer {
public:
    AutoAction Decide(Runtime& rt, const BeltWatch& belt) override {
        GameManager* gm = GameManager::Instance.get();
        auto* sneaker = rt.FindObjectOfType<SneakerMoveController>();
        Camera* cam = Camera::main(rt);
        Watch(rt);
        if (!gm || !sneaker || !cam || gm->isHeartAnim || gm->conveyorSpeed <= 0) return {};
        // Only a sneaker at rest takes a tap: its tap area is hidden otherwise.
        if (!sneaker->kickButton || !sneaker->kickButton->activeInHierarchy() || sneaker->isMoved ||
            sneaker->isResetPos || ToolController::isCut)
            return {};

        const Vector2 size = rt.ui().screenSize();
        // The belt's travel over the coming frames, summed: travel[n] after n frames.
        std::vector<float> travel{0};
        for (const BeltWatch::Frame& f : belt.Forecast(rt, kForecastFrames)) travel.push_back(travel.back() + f.travel);
        std::vector<Candidate> candidates;
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            if (!c->cockroachColl || !c->cockroachColl->enabled() || !c->cockroachRB) continue;
            // A runner spawned this frame has not chosen its way yet: it has no speed.
            float v = c->cockroachRB->velocity().z;
            if (std::fabs(v) < 0.05f) continue;
            // Two runners that ran into each other stand still whatever their speed says,
            // and stay so while they push; one that is just coming loose is anyone's guess.
            float seen = 0;
            Motion motion = MotionOf(c, v, seen);
            // The runner as its body lies (its origin sits off the middle of it).
            const Vector3 p = c->cockroachColl->bounds().center;
            // A cockroach about to reach the player cannot be waited for: its latest pace
            // has to do.
            const bool threat = c->gameObject().CompareTag("Cockroach") && v > 0;
            if (motion == Motion::Unsure && threat && seen > 0 && (kNearLimit - p.z) / seen < kLastMoment)
                motion = Motion::Steady;
            if (motion == Motion::Unsure) continue;
            // Where it will be at the stamp, which depends on how far the sneaker flies to
            // meet it there. A free runner keeps pace with the belt (a fast one 1.3 times);
            // one pushed or held by another goes on as it is seen to go.
            const float share = v / gm->conveyorSpeed;
            auto where = [&](float lead) {
                const int frames = std::clamp(static_cast<int>(std::lround(lead / kFrame)), 0, kForecastFrames);
                const float dz = motion == Motion::Steady ? seen * lead : share * travel[static_cast<size_t>(frames)];
                return Vector3{p.x, p.y, p.z + dz};
            };
            // The lead at which the flight and the runner meet: the flight shortens as the
            // runner comes nearer, so the gap between the two only falls as the lead grows.
            float lo = 0, hi = kForecastFrames * kFrame;
            for (int i = 0; i < 24; ++i) {
                const float mid = 0.5f * (lo + hi);
                (StampDelay(*sneaker, where(mid)) > mid ? lo : hi) = mid;
            }
            Vector3 at = where(hi);
            if (at.z < kFarLimit || at.z > kNearLimit) continue;
            // A runner that runs into another before the stamp goes on with it from there,
            // at the pace their weights strike: only a cockroach coming at the player is
            // worth that guess, and then as a second choice.
            const float lead = StampDelay(*sneaker, at);
            const auto met = Meets(rt, *c, (at.z - p.z) / std::max(lead, 1e-3f), lead);
            if (met) at.z = *met;
            if (met && (!threat || at.z < kFarLimit || at.z > kNearLimit)) continue;
            // Cockroaches coming at the player first, the nearest most; the rest after.
            candidates.push_back({c, at, (threat ? 10.0f + at.z : -std::fabs(at.z - 1.0f)) - (met ? 5.0f : 0.0f)});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.urgency > b.urgency; });

        for (const Candidate& c : candidates) {
            // Another cockroach coming at the player must not find the sneaker still away
            // when it has to be stamped.
            if (RoundTrip(*sneaker, c.at) > Deadline(rt, *sneaker, c.runner)) continue;
            Bounds b = c.runner->cockroachColl->bounds();
            // At belt level the ray lands where it aims unless the runner's body is in the
            // way; then its top may serve.
            for (float y : {b.min().y, b.max().y}) {
                Vector3 screen = cam->WorldToScreenPoint({c.at.x, y, c.at.z});
                if (screen.z <= 0 || screen.x < 0 || screen.x > size.x || screen.y < 0 ||
                    screen.y > size.y * kTapAreaTop)
                    continue;
                Vector2 pointer{screen.x, screen.y};
                // The same aiming ray the sneaker casts: its hit must fall on the runner's
                // span at the stamp, or the sole lands beside it.
                Ray ray = cam->ScreenPointToRay(pointer);
                RaycastHit hit;
                if (!rt.physics().Raycast(ray.origin, ray.direction, hit, 1000.0f)) continue;
                if (std::fabs(hit.point.z - c.at.z) > b.extents.z * 0.75f) continue;
                // The sneaker casts the same ray once the runners have run on a frame: a
                // ray that only just clears a runner's body may meet it by then and set
                // the sole down on that body's far side.
                if (Grazes(rt, ray, hit.distance)) continue;
                if (hit.point.x - 0.55f > c.at.x + b.extents.x || hit.point.x + 0.8f < c.at.x - b.extents.x) continue;
                AutoAction a;
                a.kind = AutoAction::Kind::Tap;
                a.pointer = pointer;
                return a;
            }
        }
        return {};
    }

private:
    struct Seen {
        double time;
        float z;
    };

    // The runners' last two tenths of a second, and when each was first seen.
    void Watch(Runtime& rt) {
        const double now = rt.gameTime();
        std::map<const CockroachController*, std::deque<Seen>> kept;
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            std::deque<Seen>& track = kept[c];
            auto old = seen_.find(c);
            if (old != seen_.end()) track = std::move(old->second);
            if (!track.empty() && now - track.back().time > 2 * kWatch) track.clear();
            track.push_back({now, c->transform().position().z});
            while (track.size() > 2 && now - track[1].time >= 2 * kWatch) track.pop_front();
        }
        seen_ = std::move(kept);
        std::map<const CockroachController*, double> born;
        for (const auto& [c, track] : seen_) {
            auto b = born_.find(c);
            born[c] = b != born_.end() ? b->second : now;
        }
        born_ = std::move(born);
    }

    // Free: runs at its own speed. Steady: pushed or held by another, at a speed that
    // has not changed of late. Unsure: anything else (just spawned, just come loose).
    enum class Motion { Free, Steady, Unsure };

    Motion MotionOf(const CockroachController* c, float v, float& seen) const {
        auto it = seen_.find(c);
        if (it == seen_.end()) return Motion::Unsure;
        const std::deque<Seen>& track = it->second;
        if (track.size() < 3) return Motion::Unsure;
        // The speed over the last tenth of a second, and over the one before it.
        auto slope = [&](double from, double to) -> std::optional<float> {
            const Seen* a = nullptr;
            const Seen* b = nullptr;
            for (const Seen& s : track) {
                if (!a && s.time >= from - 1e-6) a = &s;
                if (s.time <= to + 1e-6) b = &s;
            }
            if (!a || !b || b->time - a->time < kWatch * 0.8) return std::nullopt;
            return static_cast<float>((b->z - a->z) / (b->time - a->time));
        };
        const double now = track.back().time;
        const auto recent = slope(now - kWatch, now);
        if (recent) seen = *recent;
        const auto before = slope(now - 2 * kWatch, now - kWatch);
        if (!recent || !before) return Motion::Unsure;
        const float tolerance = 0.08f * std::fabs(v) + 0.08f;
        if (std::fabs(*recent - v) <= tolerance && std::fabs(*before - v) <= tolerance) return Motion::Free;
        // A runner only just let go by the spawner is still gathering speed.
        auto born = born_.find(c);
        if (born == born_.end() || now - born->second < kSettled) return Motion::Unsure;
        if (std::fabs(*recent - *before) <= 0.15f * std::max(std::fabs(*recent), 0.5f)) return Motion::Steady;
        return Motion::Unsure;
    }

    // Seconds the sneaker may be away and still come back in time to stamp every
    // cockroach coming at the player before it reaches the near limit.
    float Deadline(Runtime& rt, const SneakerMoveController& sneaker, const CockroachController* besides) const {
        float soonest = std::numeric_limits<float>::infinity();
        for (CockroachController* c : rt.FindObjectsOfType<CockroachController>()) {
            if (c == besides || !c->cockroachColl || !c->cockroachColl->enabled() || !c->cockroachRB) continue;
            if (!c->gameObject().CompareTag("Cockroach")) continue;
            const float v = SpeedOf(*c);
            if (v <= 0.05f) continue;
            const Vector3 p = c->cockroachColl->bounds().center;
            const float reach = StampDelay(sneaker, {p.x, p.y, kNearLimit}) + kSlack;
            soonest = std::min(soonest, (kNearLimit - p.z) / v - reach);
        }
        return soonest;
    }

    // From the tap until the sneaker is back at rest, for a stamp at `target`.
    static float RoundTrip(const SneakerMoveController& sneaker, Vector3 target) {
        const float out = StampDelay(sneaker, target);
        const float back = Vector3::Distance(sneaker.transform().position(),
                                             {target.x, SneakerMoveController::kStampHeight, target.z}) /
                           SneakerMoveController::FlightSpeed(target);
        return out + kPauseAtTarget + back;
    }

    // The speed a runner was last seen to go at, or else the one it is given.
    float SpeedOf(const CockroachController& r) const {
        const float v = r.cockroachRB->velocity().z;
        float seen = v;
        MotionOf(&r, v, seen);
        return seen;
    }

    // Where `runner`, running at `speed`, stands after `lead` seconds when it runs into
    // another runner in an overlapping lane before then; nothing when it runs free.
    std::optional<float> Meets(Runtime& rt, const CockroachController& runner, float speed, float lead) const {
        const Bounds mine = runner.cockroachColl->bounds();
        float first = lead;
        std::optional<float> where;
        for (CockroachController* o : rt.FindObjectsOfType<CockroachController>()) {
            if (o == &runner || !o->cockroachColl || !o->cockroachColl->enabled() || !o->cockroachRB) continue;
            const Bounds theirs = o->cockroachColl->bounds();
            if (theirs.max().x < mine.min().x || theirs.min().x > mine.max().x) continue;
            const float apart = theirs.center.z - mine.center.z;
            const float w = SpeedOf(*o);
            const float closing = (speed - w) * (apart >= 0 ? 1.0f : -1.0f);
            if (closing <= 0.05f) continue;
            const float gap = std::max(0.0f, std::fabs(apart) - mine.extents.z - theirs.extents.z);
            const float t = gap / closing;
            if (t >= first) continue;
            first = t;
            const float m = runner.cockroachRB->mass, n = o->cockroachRB->mass;
            const float together = (m * speed + n * w) / std::max(m + n, 1e-3f);
            where = mine.center.z + speed * t + together * (lead - t);
        }
        return where;
    }

    std::map<const CockroachController*, std::deque<Seen>> seen_;
    std::map<const CockroachController*, double> born_;  // first seen, game time

    static bool Grazes(Runtime& rt, const Ray& ray, float distance) {
        for (CockroachController* r : rt.FindObjectsOfType<CockroachController>()) {
            if (!r->cockroachColl || !r->cockroachColl->enabled() || !r->cockroachRB) continue;
            const Bounds b = r->cockroachColl->bounds();
            const float run = r->cockroachRB->velocity().z * kFrame;
            const Vector3 pad{kAimMargin, kAimMargin, kAimMargin};
            const Vector3 lo = b.min() + Vector3{0, 0, std::min(0.0f, run)} - pad;
            const Vector3 hi = b.max() + Vector3{0, 0, std::max(0.0f, run)} + pad;
            const float t = Enters(ray, lo, hi);
            if (t >= 0 && t < distance - kAimMargin) return true;
        }
        return false;
    }
};

}  // namespace

std::unique_ptr<ModePlayer> MakeSneakerPlayer() { return std::make_unique<SneakerPlayer>(); }

}  // namespace bs
