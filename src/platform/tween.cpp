/*
 * Keeps a list of running tweens and moves each one on by the frame's scaled time. The public
 * starters wrap their target in closures and hand them to Start; Animate then takes the start
 * value, applies eased progress and calls the completion. Tweens end by being marked dead, and
 * Compact removes them once no Animate is walking the list, so callbacks may start or cancel
 * tweens freely.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/ui.h"

namespace bs {

namespace {

// Slack for summed frame times against a duration, as the runtime's timed steps use.
constexpr double kTimeEps = 1e-5;

// Four parabolas of equal curvature, each shifted in time and lifted so that neighbours meet at 1.
// At t = 1 / 2.75 the first gives 1, and the second gives 0.25 + 0.75 = 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

Ease EaseByName(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    // The cast matters: tolower is undefined for negative char values.
    for (char c : name) key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    std::string_view k = key;
    // "easeOutQuad" becomes "outquad". A bare "ease" is left whole and ends up as an unknown name.
    if (k.size() > 4 && k.substr(0, 4) == "ease") k.remove_prefix(4);
    static constexpr std::pair<std::string_view, Ease> kNames[] = {
        {"linear", Ease::Linear},       {"inquad", Ease::InQuad},       {"outquad", Ease::OutQuad},
        {"inoutquad", Ease::InOutQuad}, {"outback", Ease::OutBack},     {"outbounce", Ease::OutBounce},
        {"inbounce", Ease::InBounce},   {"outelastic", Ease::OutElastic},
    };
    for (auto& [n, e] : kNames)
        if (n == k) return e;
    Log("Tween: unknown ease '" + std::string(name) + "'; using linear");
    return Ease::Linear;
}

float Evaluate(Ease ease, float t) {
    // The ends are exact whatever the formula rounds to; NaN counts as the start.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            float u = t - 1;
            // Goes past 1 before settling: at t = 0.5, u is -0.5 and the result is about 1.088.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutElastic: {
            constexpr float p = 0.3f;
            // The phase shift of p / 4 makes the sine -1 at t = 0, so the curve starts at 0 and
            // then swings around 1 with shrinking amplitude.
            return std::pow(2.0f, -10 * t) * std::sin((t - p / 4) * (2 * kPi) / p) + 1;
        }
    }
    return t;
}

TweenId TweenSystem::Start(GameObject& object, float duration, Ease ease, std::function<void()> begin,
                           std::function<bool(float, bool)> apply, std::function<void()> onComplete) {
    Tween t;
    t.id = next_++;
    t.object = Ref<GameObject>(&object);
    t.duration = duration;
    t.ease = ease;
    t.begin = std::move(begin);
    t.apply = std::move(apply);
    t.onComplete = std::move(onComplete);
    // Lets Animate tell a tween started earlier in the same frame from an older one.
    t.createdFrame = rt_.time.frameCount;
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

TweenId TweenSystem::ScaleTo(GameObject& object, Vector3 to, float duration, Ease ease,
                             std::function<void()> onComplete) {
    Ref<GameObject> target(&object);
    // Shared by both closures: begin overwrites it at the first Animate, so the motion starts from
    // the scale the object has then, not the one it had at this call.
    auto from = std::make_shared<Vector3>(object.transform().localScale);
    return Start(
        object, duration, ease, [target, from] { if (target) *from = target->transform().localScale; },
        [target, from, to](float e, bool end) {
            if (!target) return false;
            // No clamping: overshooting eases go past the target on purpose.
            target->transform().localScale = end ? to : *from + (to - *from) * e;
            return true;
        },
        std::move(onComplete));
}

TweenId TweenSystem::MoveAnchored(RectTransform& element, Vector2 to, float duration, Ease ease,
                                  std::function<void()> onComplete) {
    // The element is tracked apart from its object, so apply can report it gone even while the
    // object that owns the tween remains.
    Ref<RectTransform> target(&element);
    auto from = std::make_shared<Vector2>(element.anchoredPosition);
    return Start(
        element.gameObject(), duration, ease, [target, from] { if (target) *from = target->anchoredPosition; },
        [target, from, to](float e, bool end) {
            if (!target) return false;
            target->anchoredPosition = end ? to : *from + (to - *from) * e;
            return true;
        },
        std::move(onComplete));
}

TweenId TweenSystem::Value(GameObject& owner, float from, float to, float duration, Ease ease,
                           std::function<void(float)> onUpdate, std::function<void()> onComplete) {
    // There is no begin step, because the start value is given and not read from a target.
    return Start(
        owner, duration, ease, {},
        [from, to, update = std::move(onUpdate)](float e, bool end) {
            if (update) update(end ? to : from + (to - from) * e);
            return true;
        },
        std::move(onComplete));
}

// Marks the tween and leaves removal to Compact, since erasing during Animate would shift the
// elements its index walks over. An id that is not in the list changes nothing.
void TweenSystem::Cancel(TweenId id) {
    for (auto& t : tweens_)
        if (t.id == id) t.dead = true;
    if (!animating_) Compact();
}

void TweenSystem::CancelAll(const GameObject& object) {
    for (auto& t : tweens_)
        if (t.object.get() == &object) t.dead = true;
    if (!animating_) Compact();
}

bool TweenSystem::IsTweening(const GameObject& object) const {
    // Dead tweens can still be in the list while Animate runs, so they have to be skipped here.
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const Tween& t) { return !t.dead && t.object.get() == &object; });
}

void TweenSystem::Animate(float dt) {
    animating_ = true;
    const int64_t frame = rt_.time.frameCount;
    // Tweens started by the callbacks below wait for the next Animate.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // The reference outlives a callback that starts tweens: push_back on a deque leaves
        // references to its elements valid, and Compact is held off by animating_.
        Tween& t = tweens_[i];
        if (t.dead) continue;
        if (!t.object) {
            t.dead = true;
            continue;
        }
        if (!t.started) {
            t.started = true;
            if (t.begin) t.begin();
            // Started earlier in this frame: its time begins now, not at the frame's start.
            if (t.createdFrame != frame) t.elapsed += dt;
        } else {
            t.elapsed += dt;
        }
        // A zero, negative or NaN duration ends on the first Animate. The slack stops a sum of
        // frame times that lands just short of the duration from costing one more frame.
        const bool end = !(t.duration > 0) || t.elapsed + kTimeEps >= t.duration;
        const float eased = end ? 1.0f : Evaluate(t.ease, static_cast<float>(t.elapsed / t.duration));
        if (!t.apply(eased, end)) {
            t.dead = true;  // the target left: no completion
            continue;
        }
        if (t.dead || !end) continue;  // an update may cancel its own tween
        t.dead = true;
        // The tween is already dead when its completion runs, so IsTweening no longer counts it
        // and the callback can start a follow-up on the same object.
        auto done = std::move(t.onComplete);
        if (done) done();
    }
    animating_ = false;
    Compact();
}

// Tweens owned by a removed object end without their completion, as cancelled ones do.
void TweenSystem::ObjectRemoved(GameObject& o) {
    for (auto& t : tweens_)
        if (t.object.get() == &o) t.dead = true;
    if (!animating_) Compact();
}

void TweenSystem::Compact() {
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                  tweens_.end());
}

}  // namespace bs
