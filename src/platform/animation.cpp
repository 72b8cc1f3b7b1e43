/*
 * Plays keyframed clips through state machines. AnimationSystem keeps raw pointers to enabled
 * animators and hands them the time step of a pass; Advance then moves the clip time, fires the
 * keyframe events it crossed, takes at most one transition and writes the pose. Parameters live as
 * floats in values_, with their kinds at the same index in types_, and EnsureInitialised refills
 * both when it finds a new controller. Event handlers and activation tracks run other code in the
 * middle of this, so entries_, Ref handles and held pointers are there to notice what changed or
 * vanished.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui.h"

namespace bs {

namespace {

// Whole loops one advance may play with their events; beyond this a tiny clip skips loops.
constexpr int kMaxLoopsPerAdvance = 64;

// Shared by bools, triggers and activation tracks. Exactly 0.5 is off, so a track sliding from 0
// to 1 switches just past halfway.
bool IsOn(float v) { return v > 0.5f; }

}  // namespace

// Linear interpolation between the two keys around t, holding the end values outside them. The
// binary search needs keys sorted by time. With keys (0, 10) and (2, 20), t = 0.5 gives 10 + 10 *
// 0.25 = 12.5.
float AnimationTrack::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (!(t > keys.front().time)) return keys.front().value;  // NaN too
    if (t >= keys.back().time) return keys.back().value;
    // The first key later than t. The two returns above guarantee that it exists and has a key
    // before it. Where two keys share a time, the later one wins from that time on, which makes a
    // step.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.time - a.time;
    if (!(span > 0)) return b.value;
    return a.value + (b.value - a.value) * ((t - a.time) / span);
}

// ---- parameters ---------------------------------------------------------------------

void Animator::WarnOnce(const std::string& key, const std::string& line) const {
    // The key, not the text, decides what counts as a repeat: setters, getters and conditions
    // share "param:" keys, so one missing parameter is logged once per animator.
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    std::string owner = IsAlive() ? gameObject().name : std::string("?");
    Log("Animator on '" + owner + "': " + line);
}

const AnimatorParameter* Animator::FindParameter(const std::string& name) const {
    if (!runtimeAnimatorController) return nullptr;
    for (auto& p : runtimeAnimatorController->parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// The pointer goes into values_, so it must not be kept across EnsureInitialised, which may clear
// and refill that list.
float* Animator::Value(const std::string& name) {
    for (auto& [n, v] : values_)
        if (n == name) return &v;
    return nullptr;
}

const float* Animator::Value(const std::string& name) const {
    for (auto& [n, v] : values_)
        if (n == name) return &v;
    return nullptr;
}

bool Animator::HasParameter(const std::string& name) const { return FindParameter(name) != nullptr; }

void Animator::SetBool(const std::string& name, bool value) {
    // Initialising first matters: a value set before Awake would otherwise find no parameter, or
    // be wiped when the controller is taken up.
    EnsureInitialised();
    if (float* v = Value(name)) *v = value ? 1.0f : 0.0f;
    else WarnOnce("param:" + name, "no parameter '" + name + "'");
}

// A trigger is a stored 1 that stays set over any number of advances until a transition
// conditioned on it is taken or ResetTrigger clears it.
void Animator::SetTrigger(const std::string& name) { SetBool(name, true); }
void Animator::ResetTrigger(const std::string& name) { SetBool(name, false); }

void Animator::SetFloat(const std::string& name, float value) {
    EnsureInitialised();
    if (float* v = Value(name)) *v = value;
    else WarnOnce("param:" + name, "no parameter '" + name + "'");
}

// Integers are stored as floats, so they are exact only up to 16777216 in size; 16777217 would be
// stored as 16777216.
void Animator::SetInteger(const std::string& name, int value) { SetFloat(name, static_cast<float>(value)); }

float Animator::GetFloat(const std::string& name) const {
    if (const float* v = Value(name)) return *v;
    // Not yet woken with this controller: the parameter's default.
    if (const AnimatorParameter* p = FindParameter(name)) return p->type == AnimatorParameter::Type::Trigger ? 0 : p->defaultValue;
    WarnOnce("param:" + name, "no parameter '" + name + "'");
    return 0;
}

bool Animator::GetBool(const std::string& name) const { return IsOn(GetFloat(name)); }
int Animator::GetInteger(const std::string& name) const { return static_cast<int>(std::lround(GetFloat(name))); }

// ---- states -------------------------------------------------------------------------

bool Animator::EnsureInitialised() {
    // The address alone can't identify the controller, since a new one may be allocated where a
    // freed one stood. The expiry check on initialisedFor_ tells the two apart.
    const AnimatorControllerPtr& c = runtimeAnimatorController;
    if (!c) return false;
    // The same controller while the one we took is alive at the same address (asked
    // every advance, so without taking a share of it).
    if (initialised_ && initialisedForAt_ == c.get() && !initialisedFor_.expired()) return true;
    // A new controller starts over: its defaults and its default state.
    initialised_ = true;
    initialisedFor_ = c;
    initialisedForAt_ = c.get();
    values_.clear();
    types_.clear();
    for (auto& p : c->parameters) {
        // Skipping the repeat for both lists keeps values_ and types_ the same length, which
        // ConsumeTriggers and Fields rely on when they index one by the other.
        if (Value(p.name)) continue;  // a repeated name keeps the first
        float v = p.defaultValue;
        if (p.type == AnimatorParameter::Type::Trigger) v = 0;
        if (p.type == AnimatorParameter::Type::Bool) v = IsOn(v) ? 1.0f : 0.0f;
        // A default of 2.6 becomes 3, so Equals and NotEqual conditions compare whole numbers.
        if (p.type == AnimatorParameter::Type::Int) v = std::round(v);
        values_.emplace_back(p.name, v);
        types_.push_back(p.type);
    }
    // Angles remembered under the previous controller are dropped; the next pose reads them from
    // the transforms again.
    eulers_.clear();
    std::string first;
    if (!c->defaultState.empty() && FindState(c->defaultState)) {
        first = c->defaultState;
    } else {
        if (!c->defaultState.empty())
            WarnOnce("state:" + c->defaultState, "no default state '" + c->defaultState + "'; using the first");
        if (!c->states.empty()) first = c->states.front().name;
    }
    if (c->states.empty()) WarnOnce("controller:" + c->name, "controller '" + c->name + "' has no states");
    // With no states the name is empty, FindState then returns null and Advance stops early.
    EnterState(first);
    return true;
}

const AnimatorState* Animator::FindState(const std::string& name) const {
    if (!runtimeAnimatorController) return nullptr;
    for (auto& s : runtimeAnimatorController->states)
        if (s.name == name) return &s;
    return nullptr;
}

// Restarts the clock even when the state is already current. The entries_ count lets FireEvents
// see such a re-entry, which comparing names would miss. time_ is the position within the clip and
// wraps on loops, while elapsed_ keeps growing for normalizedTime.
void Animator::EnterState(const std::string& name) {
    state_ = name;
    time_ = 0;
    elapsed_ = 0;
    startPending_ = true;
    poseDirty_ = true;
    ++entries_;
}

// Playing the current state restarts it. The pose is not written here but by an Advance, which
// shows it even at speed 0 because poseDirty_ is set.
void Animator::Play(const std::string& stateName) {
    if (!EnsureInitialised()) {
        WarnOnce("controller:", "Play('" + stateName + "') without a controller");
        return;
    }
    if (!FindState(stateName)) {
        WarnOnce("state:" + stateName, "no state '" + stateName + "'");
        return;
    }
    EnterState(stateName);
}

// Counts whole loops and runs past 1 on a clip that has ended: 3 seconds in a 2-second clip gives
// 1.5, so an exit time of 1.5 means one and a half plays.
float Animator::normalizedTime() const {
    const AnimatorState* s = FindState(state_);
    // A state without a usable clip counts as one second long.
    float length = s && s->clip && s->clip->length > 0 ? s->clip->length : 1.0f;
    return elapsed_ / length;
}

// ---- advancing ----------------------------------------------------------------------

void Animator::CollectEvents(float from, float to, bool includeFrom, const AnimationClip& clip,
                             std::vector<const AnimationEvent*>& out) const {
    // Only the part appended by this call is sorted, so events of earlier loops stay ahead of
    // later ones. The window excludes from and includes to: an event at 0.5 fires for 0.2 to 0.5
    // and not again for 0.5 to 0.8. Events at equal times keep their order in the clip.
    size_t first = out.size();
    for (auto& e : clip.events)
        if ((e.time > from || (includeFrom && e.time >= from)) && e.time <= to) out.push_back(&e);
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const AnimationEvent* a, const AnimationEvent* b) { return a->time < b->time; });
}

// Offers each event to every live component on the object. Returns false as soon as a call has
// destroyed or disabled this animator or entered a state, and the remaining events are dropped.
bool Animator::FireEvents(const std::vector<const AnimationEvent*>& events, uint64_t entry) {
    Ref<Animator> self(this);
    for (const AnimationEvent* e : events) {
        std::vector<Ref<Component>> receivers;
        // A snapshot, because a handler may add or remove components while the list is being
        // walked.
        for (auto& c : gameObject().Components()) receivers.emplace_back(c.get());
        bool taken = false;
        for (auto& r : receivers) {
            // A handler may disable, destroy or re-route anything, this animator included.
            if (!r || !r->IsAlive()) continue;
            if (r->CallOperation(e->function, e->argument)) taken = true;
            // self is tested first, since the other two checks read this object.
            if (!self || !isActiveAndEnabled() || entries_ != entry) return false;
        }
        if (!taken) WarnOnce("event:" + e->function, "no receiver for the keyframe event '" + e->function + "'");
    }
    return true;
}

void Animator::Advance(float dt) {
    if (!isActiveAndEnabled() || !EnsureInitialised()) return;
    // Held only once keyframe events are due (their handlers may swap or drop it).
    AnimatorControllerPtr heldController;
    const AnimatorController* controller = runtimeAnimatorController.get();
    const AnimatorState* state = FindState(state_);
    if (!state) return;
    const AnimationClip* clip = state->clip.get();
    // A missing speed parameter reads as 0 and so freezes the state, after one warning.
    const float multiplier = state->speedParameter.empty() ? 1.0f : GetFloat(state->speedParameter);
    const float d = dt * speed * state->speed * multiplier;
    // Speed 0 (or less) freezes the whole machine: clip time, events and every transition.
    if (!(d > 0)) {
        if (poseDirty_) ApplyPose();
        return;
    }

    // Taken before any handler runs, so a Play from a handler shows up as a different count.
    const uint64_t entry = entries_;
    elapsed_ += d;
    std::vector<const AnimationEvent*> events;
    if (clip) {
        const float length = std::max(0.0f, clip->length);
        float from = time_, to = time_ + d;
        // An event at time 0 fires at the first advance of the state and at every wrap.
        bool includeFrom = startPending_;
        if (clip->loop && length > 0) {
            int loops = 0;
            // Each wrap plays the rest of the clip and then restarts at 0. With length 1, time 0.9
            // and a step of 0.3, the first window runs from 0.9 to 1.0 and the last from 0 to 0.2,
            // with events at 0 included.
            while (to >= length && loops < kMaxLoopsPerAdvance) {
                CollectEvents(from, length, includeFrom, *clip, events);
                to -= length;
                from = 0;
                includeFrom = true;
                ++loops;
            }
            // Reached with time left over only when the loop limit was hit: the skipped loops lose
            // their events, but the clip still lands at the right phase.
            if (to >= length) to = std::fmod(to, length);
        } else {
            if (clip->loop) WarnOnce("clip:" + clip->name, "looping clip '" + clip->name + "' has no length");
            // A finished clip stays at its length, so later windows are empty and its last events
            // don't fire again.
            to = std::min(to, length);
        }
        CollectEvents(from, to, includeFrom, *clip, events);
        time_ = to;
    }
    startPending_ = false;

    if (!events.empty()) {
        // The collected events point into a clip reached through the controller, so it must
        // outlive the handlers.
        heldController = runtimeAnimatorController;
        Ref<Animator> self(this);
        if (!FireEvents(events, entry)) {
            // A handler moved the machine or took it away: the new state shows from its start.
            if (self && isActiveAndEnabled() && poseDirty_) ApplyPose();
            return;
        }
    }
    // Comparing addresses is enough here: while handlers ran, heldController kept the old one
    // alive, so its address could not be reused. The new controller is taken up by a later
    // EnsureInitialised.
    if (runtimeAnimatorController.get() != controller) return;  // a handler swapped the controller

    // List order is priority: the first transition that passes is taken.
    for (auto& t : controller->transitions) {
        // An empty from matches any state except the target itself, which would otherwise be
        // re-entered at every advance while the conditions hold. A transition that names its from
        // state may lead back to it.
        if (t.from.empty() ? t.to == state_ : t.from != state_) continue;
        if (!FindState(t.to)) {
            WarnOnce("state:" + t.to, "transition to a missing state '" + t.to + "'");
            continue;
        }
        if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        // Done only for the transition taken, so a trigger that was merely tested stays set for a
        // later advance.
        ConsumeTriggers(t);
        EnterState(t.to);
        break;  // one transition per advance
    }
    ApplyPose();
}

// All conditions must hold, and an empty list does. A missing parameter blocks the transition
// whatever the mode, IfNot included.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        const float* v = Value(c.parameter);
        if (!v) {
            WarnOnce("param:" + c.parameter, "transition uses a missing parameter '" + c.parameter + "'");
            return false;
        }
        bool holds = false;
        switch (c.mode) {
            case AnimatorCondition::Mode::If: holds = IsOn(*v); break;
            case AnimatorCondition::Mode::IfNot: holds = !IsOn(*v); break;
            case AnimatorCondition::Mode::Greater: holds = *v > c.threshold; break;
            case AnimatorCondition::Mode::Less: holds = *v < c.threshold; break;
            case AnimatorCondition::Mode::Equals: holds = *v == c.threshold; break;
            case AnimatorCondition::Mode::NotEqual: holds = *v != c.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (auto& c : t.conditions)
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i].first == c.parameter && types_[i] == AnimatorParameter::Type::Trigger) values_[i].second = 0;
}

// ---- pose ---------------------------------------------------------------------------

void Animator::ApplyPose() {
    // Cleared before any track is written, so that a Play from an enable or disable handler can
    // mark the pose again for the next Advance.
    poseDirty_ = false;
    const AnimatorState* state = FindState(state_);
    if (!state || !state->clip) return;
    // Only an activation track runs other code (enable and disable calls), which may take
    // the clip, this animator or a target away: only then are they held through the pose.
    const AnimationClip* clip = state->clip.get();
    const bool runsHandlers = std::any_of(clip->tracks.begin(), clip->tracks.end(), [](const AnimationTrack& t) {
        return t.property == AnimatedProperty::Active;
    });
    const AnimationClipPtr held = runsHandlers ? state->clip : nullptr;
    Ref<Animator> self = runsHandlers ? Ref<Animator>(this) : Ref<Animator>();

    // The buffer is borrowed for this pose (a pose set off by a handler gets its own).
    std::vector<EulerWrite> eulerWrites = std::move(eulerWrites_);
    eulerWrites.clear();
    // Returns the buffer on every way out, keeping its capacity for the next pose. If handlers
    // destroyed the animator, eulerWrites_ is gone too and nothing may be written to it; the held
    // flag separates that case from a self that was never taken.
    struct GiveBack {
        std::vector<EulerWrite>& from;
        Ref<Animator>& self;
        bool held;
        std::vector<EulerWrite>& to;
        ~GiveBack() {
            if (held && !self) return;
            from.clear();
            to = std::move(from);
        }
    } giveBack{eulerWrites, self, runsHandlers, eulerWrites_};

    for (auto& track : clip->tracks) {
        if (track.keys.empty()) continue;
        Transform* t = track.path.empty() ? &transform() : transform().Find(track.path);
        if (!t) {
            WarnOnce("path:" + track.path, "clip '" + clip->name + "' animates a missing child '" + track.path + "'");
            continue;
        }
        GameObject& target = t->gameObject();
        const float v = track.Evaluate(time_);
        switch (track.property) {
            case AnimatedProperty::LocalPositionX: t->localPosition.x = v; break;
            case AnimatedProperty::LocalPositionY: t->localPosition.y = v; break;
            case AnimatedProperty::LocalPositionZ: t->localPosition.z = v; break;
            case AnimatedProperty::LocalScaleX: t->localScale.x = v; break;
            case AnimatedProperty::LocalScaleY: t->localScale.y = v; break;
            case AnimatedProperty::LocalScaleZ: t->localScale.z = v; break;
            case AnimatedProperty::LocalEulerX:
            case AnimatedProperty::LocalEulerY:
            case AnimatedProperty::LocalEulerZ: {
                // Relies on the three Euler properties being consecutive in the enum: LocalEulerY
                // gives 1. Axes are gathered per object and written after the loop, since together
                // they form one rotation.
                int axis = static_cast<int>(track.property) - static_cast<int>(AnimatedProperty::LocalEulerX);
                auto it = std::find_if(eulerWrites.begin(), eulerWrites.end(),
                                       [&](const EulerWrite& w) { return w.object == &target; });
                if (it == eulerWrites.end()) {
                    eulerWrites.push_back({&target, runsHandlers ? Ref<GameObject>(&target) : Ref<GameObject>()});
                    it = eulerWrites.end() - 1;
                }
                it->set[axis] = true;
                it->value[axis] = v;
                break;
            }
            case AnimatedProperty::Active:
                // Activation runs the target's enable and disable calls, which may remove things.
                target.SetActive(IsOn(v));
                // self was taken because this clip has an activation track, so null here means the
                // animator was destroyed by the call.
                if (!self) return;
                break;
            case AnimatedProperty::AnchoredPositionX:
            case AnimatedProperty::AnchoredPositionY:
                if (auto* rect = target.GetComponent<RectTransform>()) {
                    if (track.property == AnimatedProperty::AnchoredPositionX) rect->anchoredPosition.x = v;
                    else rect->anchoredPosition.y = v;
                } else {
                    WarnOnce("rect:" + track.path, "'" + target.name + "' has no rect for an anchored-position track");
                }
                break;
        }
    }

    for (auto& w : eulerWrites) {
        // The target was destroyed by a handler after its angles were gathered, so w.object is
        // dangling.
        if (runsHandlers && !w.held) continue;
        Transform& t = w.object->transform();
        auto memo = std::find_if(eulers_.begin(), eulers_.end(),
                                 [&](const EulerMemo& m) { return m.target.get() == w.object; });
        const Quaternion& q = t.localRotation;
        // One rotation can be expressed by several sets of Euler angles, so reading them back
        // could change the axes that have no track. While the rotation is exactly what the last
        // pose wrote, the remembered angles are used; if something else turned the object, its
        // current angles are read.
        bool untouched = memo != eulers_.end() && memo->written.x == q.x && memo->written.y == q.y &&
                         memo->written.z == q.z && memo->written.w == q.w;
        Vector3 e = untouched ? memo->euler : t.localEulerAngles();
        if (w.set[0]) e.x = w.value[0];
        if (w.set[1]) e.y = w.value[1];
        if (w.set[2]) e.z = w.value[2];
        t.SetLocalEulerAngles(e);
        if (memo == eulers_.end()) {
            eulers_.push_back({Ref<GameObject>(w.object), t.localRotation, e});
        } else {
            // Stores the rotation as the transform holds it after the write, so the exact
            // comparison at the next pose can succeed.
            memo->written = t.localRotation;
            memo->euler = e;
        }
    }
    eulers_.erase(std::remove_if(eulers_.begin(), eulers_.end(), [](const EulerMemo& m) { return !m.target; }),
                  eulers_.end());
}

// ---- lifecycle ----------------------------------------------------------------------

void Animator::Awake() { EnsureInitialised(); }

// The state is kept through a disable: re-enabling carries on where the machine stood.
void Animator::OnEnable() {
    // Catches a controller assigned while the animator was disabled.
    EnsureInitialised();
    runtime().animation().Add(this);
}

void Animator::OnDisable() { runtime().animation().Remove(this); }
// The system holds raw pointers, so the animator must be off the list before it goes. Removing one
// that OnDisable already took off does nothing.
void Animator::OnDestroy() { runtime().animation().Remove(this); }

// Turns each stored float back into its declared kind, so a trigger shows as a bool and an integer
// as a whole number.
void Animator::Fields(FieldVisitor& v) {
    v.Field("state", state_);
    v.Field("stateTime", time_);
    v.Field("speed", speed);
    for (size_t i = 0; i < values_.size(); ++i) {
        const char* name = values_[i].first.c_str();
        float value = values_[i].second;
        switch (types_[i]) {
            case AnimatorParameter::Type::Bool:
            case AnimatorParameter::Type::Trigger: v.Field(name, IsOn(value)); break;
            case AnimatorParameter::Type::Int: v.Field(name, static_cast<int>(std::lround(value))); break;
            case AnimatorParameter::Type::Float: v.Field(name, value); break;
        }
    }
}

// ---- the system ---------------------------------------------------------------------

void AnimationSystem::Add(Animator* a) {
    // A duplicate entry would advance the animator twice in one pass.
    if (!a || std::find(animators_.begin(), animators_.end(), a) != animators_.end()) return;
    animators_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    auto it = std::find(animators_.begin(), animators_.end(), a);
    if (it == animators_.end()) return;
    // Erasing now would shift the list under the loop in Animate: if A removed itself from A, B,
    // C, then B would slide into its place and miss the pass.
    if (animating_) {
        // Removal during Animate leaves a hole, closed once the pass is over.
        *it = nullptr;
        dirty_ = true;
    } else {
        animators_.erase(it);
    }
}

void AnimationSystem::Animate(float dt) {
    animating_ = true;
    // Animators enabled during this pass start at the next one.
    const size_t count = animators_.size();
    // Indexed because Add may reallocate the list during the pass. An animator disabled and
    // re-enabled in the pass leaves a hole and is appended past count, so it isn't advanced twice.
    for (size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i];
        if (a && a->isActiveAndEnabled()) a->Advance(dt);
    }
    animating_ = false;
    if (dirty_) {
        animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
        dirty_ = false;
    }
}

}  // namespace bs
