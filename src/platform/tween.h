#pragma once
// Tweens: an object's scale, an interface element's anchored position, or a plain
// number, moved over a duration of scaled time with a named ease, then a completion call.
// Advanced in phase 5 of the frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "platform/scene.h"

namespace bs {

class RectTransform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack, OutBounce, InBounce, OutElastic };
// The ease of a name ("linear", "easeOutBounce", "OutBounce", ...); Linear for an
// unknown name, with a log line.
Ease EaseByName(std::string_view name);
// Eased progress for t in [0, 1].
float Evaluate(Ease ease, float t);

using TweenId = uint64_t;

class TweenSystem : public FrameSystem {
public:
    explicit TweenSystem(Runtime& rt) : rt_(rt) {}
    TweenId ScaleTo(GameObject& object, Vector3 to, float duration, Ease ease = Ease::Linear,
                    std::function<void()> onComplete = {});
    TweenId MoveAnchored(RectTransform& element, Vector2 to, float duration, Ease ease = Ease::Linear,
                         std::function<void()> onComplete = {});
    // Calls onUpdate with the eased value each frame, the final value exactly at the end.
    TweenId Value(GameObject& owner, float from, float to, float duration, Ease ease,
                  std::function<void(float)> onUpdate, std::function<void()> onComplete = {});
    // A cancelled tween stops where it is and does not call its completion.
    void Cancel(TweenId id);
    void CancelAll(const GameObject& object);
    bool IsTweening(const GameObject& object) const;

    void Animate(float dt) override;
    void ObjectRemoved(GameObject& o) override;

private:
    struct Tween {
        TweenId id;
        Ref<GameObject> object;
        double elapsed = 0;
        float duration = 0;
        Ease ease = Ease::Linear;
        std::function<void()> begin;  // takes the start value at the first Animate
        // Eased progress, the exact target when `end`; false when the target is gone.
        std::function<bool(float eased, bool end)> apply;
        std::function<void()> onComplete;
        int64_t createdFrame = 0;
        bool started = false;
        bool dead = false;
    };
    TweenId Start(GameObject& object, float duration, Ease ease, std::function<void()> begin,
                  std::function<bool(float, bool)> apply, std::function<void()> onComplete);
    void Compact();

    Runtime& rt_;
    // A deque keeps each tween in place while callbacks add more during Animate.
    std::deque<Tween> tweens_;
    TweenId next_ = 1;
    bool animating_ = false;
};

}  // namespace bs
