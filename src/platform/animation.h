#pragma once
// Animation state machines: states play clips, transitions follow boolean, trigger,
// float and integer parameters, and keyframe events call named operations of the
// components on the animated object. Advanced in phase 5 of the frame on scaled time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/scene.h"

namespace bs {

enum class AnimatedProperty {
    LocalPositionX, LocalPositionY, LocalPositionZ,
    LocalEulerX, LocalEulerY, LocalEulerZ,
    LocalScaleX, LocalScaleY, LocalScaleZ,
    Active,  // > 0.5 active
    AnchoredPositionX, AnchoredPositionY,  // the object's RectTransform
};

struct Keyframe {
    float time;
    float value;
};

// One animated value of an object in the animated hierarchy, linear between keys.
struct AnimationTrack {
    std::string path;  // child path from the animated object ("" = itself, "Arm/Hand")
    AnimatedProperty property;
    std::vector<Keyframe> keys;
    float Evaluate(float t) const;
};

struct AnimationEvent {
    float time;            // seconds into the clip
    std::string function;  // operation called on every component of the animated object
    std::string argument;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};
using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

struct AnimatorParameter {
    enum class Type { Bool, Trigger, Float, Int };
    std::string name;
    Type type = Type::Bool;
    float defaultValue = 0;
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = Mode::If;  // If on a trigger: the trigger is set (and is consumed)
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    AnimationClipPtr clip;  // may be empty: the state holds still
    float speed = 1;
    // A float parameter that multiplies the state's speed; empty for none.
    std::string speedParameter;
};

struct AnimatorTransition {
    std::string from;  // empty: from any state (not to itself)
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::string defaultState;  // first state when empty
    std::vector<AnimatorTransition> transitions;  // checked in order, one per frame
};
using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

class Animator : public Component {
public:
    AnimatorControllerPtr runtimeAnimatorController;
    float speed = 1;  // 0 freezes the whole machine: clip time, events and every transition

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    bool HasParameter(const std::string& name) const;

    // Jumps to a state at its start.
    void Play(const std::string& stateName);
    const std::string& currentStateName() const { return state_; }
    float stateTime() const { return time_; }        // seconds into the state's clip
    float normalizedTime() const;                    // may exceed 1 when a clip ends
    bool IsInState(const std::string& name) const { return state_ == name; }

    // Advances by dt seconds (called by the runtime's animation system).
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;

private:
    // The pose last written to a target's Euler angles: reused so an axis animated past
    // 90 degrees does not flip through a decomposition of the rotation.
    struct EulerMemo {
        Ref<GameObject> target;
        Quaternion written;
        Vector3 euler;
    };
    // The Euler axes one pose sets on one target, written together after its tracks.
    struct EulerWrite {
        GameObject* object = nullptr;
        Ref<GameObject> held;  // when the pose may run code that removes it
        bool set[3] = {false, false, false};
        float value[3] = {0, 0, 0};
    };

    bool EnsureInitialised();
    const AnimatorState* FindState(const std::string& name) const;
    const AnimatorParameter* FindParameter(const std::string& name) const;
    void EnterState(const std::string& name);
    void ApplyPose();
    void CollectEvents(float from, float to, bool includeFrom, const AnimationClip& clip,
                       std::vector<const AnimationEvent*>& out) const;
    bool FireEvents(const std::vector<const AnimationEvent*>& events, uint64_t entry);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void ConsumeTriggers(const AnimatorTransition& t);
    float* Value(const std::string& name);
    const float* Value(const std::string& name) const;
    void WarnOnce(const std::string& key, const std::string& line) const;

    std::vector<std::pair<std::string, float>> values_;
    std::vector<AnimatorParameter::Type> types_;  // beside values_
    std::weak_ptr<const AnimatorController> initialisedFor_;
    const AnimatorController* initialisedForAt_ = nullptr;
    std::string state_;
    float time_ = 0;      // clip time: wrapped when looping, clamped otherwise
    float elapsed_ = 0;   // seconds played in this state, for the normalised time
    bool initialised_ = false;
    bool startPending_ = false;  // the next advance includes time 0
    bool poseDirty_ = false;
    uint64_t entries_ = 0;
    std::vector<EulerMemo> eulers_;
    std::vector<EulerWrite> eulerWrites_;  // ApplyPose's buffer, kept between poses
    mutable std::vector<std::string> warned_;
};

// Advances every enabled animator on an active object, in the order they were enabled.
class AnimationSystem : public FrameSystem {
public:
    void Add(Animator* a);
    void Remove(Animator* a);
    void Animate(float dt) override;

private:
    std::vector<Animator*> animators_;
    bool dirty_ = false;
    bool animating_ = false;
};

}  // namespace bs
