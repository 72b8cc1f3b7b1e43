/*
 * Runs a scene of objects and components through their whole life and drives it frame by frame.
 * Builders create objects inside a construction bracket, and closing the outermost bracket wakes
 * the batch; Start follows from a queue, and a started component then enters the update lists.
 * Frame keeps a fixed order: input, physics steps, updates, timed steps and routines, animation,
 * removals and scene changes, then commit and cleanup. Game code can create, stop or destroy
 * things from almost any callback, so removal only flags objects, and their memory is freed at the
 * end of a frame.
 */
#include "platform/runtime.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/game_services.h"
#include "platform/keychain.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/saved_games.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/web.h"

namespace bs {

namespace {
// Slack for comparing accumulated float time against due times.
constexpr double kTimeEps = 1e-5;
// Frames a background load takes to reach its activation mark.
constexpr int kAsyncLoadFrames = 3;
// A load's progress halts here until allowSceneActivation is set; the jump to 1 comes only once
// the new scene has replaced the old one.
constexpr float kActivationMark = 0.9f;
}  // namespace

double RoutineGameTime(Runtime& rt) { return rt.gameTime(); }
double RoutineRealTime(Runtime& rt) { return rt.unscaledTimeExact(); }
int64_t RoutineFrame(Runtime& rt) { return rt.time.frameCount; }

// Defaulted here, where the service headers are included, because destroying an owned service
// needs its complete type.
Platform::Platform() = default;
Platform::~Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;

// Host, settings and physics get a default when the platform brings none, so later code may use
// physics unchecked. The web, keychain, game services and saved games are left as given and may be
// null.
Runtime::Runtime(Platform platform)
    : platform_(std::move(platform)),
      ui_(std::make_unique<UiSystem>(*this)),
      tweens_(std::make_unique<TweenSystem>(*this)),
      animation_(std::make_unique<AnimationSystem>()) {
    if (!platform_.host) platform_.host = std::make_unique<NoHostApp>();
    if (!platform_.settings) platform_.settings = std::make_unique<Settings>(nullptr);
    if (!platform_.physics) platform_.physics = MakeEmptyPhysicsWorld();
    // Physics steps in phase 2; tweens, then animators, in phase 5.
    systems_ = {platform_.physics.get(), tweens_.get(), animation_.get()};
    // A new runtime is a new application: class-wide state starts over.
    ClassWideRegistry::ResetAll();
}

// The order matters: routine frames go first, while the objects their locals may refer to still
// exist, then the objects, then the services. Settings are committed here only if Shutdown has not
// already done so.
Runtime::~Runtime() {
    if (!shutDown_ && platform_.settings) platform_.settings->Commit();
    // Tear down without calls into game code: the application is gone.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Everything is flagged as removed before the first object is freed, so a destructor that
    // looks at a neighbour finds it already marked.
    for (auto& o : objects_) {
        for (auto& c : o->components_) c->removed_ = true;
        o->removed_ = true;
    }
    GameObject::StructureChanged();
    objects_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    // Service backends may take themselves out of the frame systems as they go, so they
    // go while the list is still here; saved games lean on the game services.
    platform_.savedGames.reset();
    platform_.keychain.reset();
    platform_.gameServices.reset();
    platform_.web.reset();
}

// The list holds plain pointers and owns nothing, so a system must be taken out before it dies.
// Added systems run after physics, tweens and animators in both PhysicsStep and Animate.
void Runtime::AddFrameSystem(FrameSystem* system) { systems_.push_back(system); }
void Runtime::RemoveFrameSystem(FrameSystem* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// ---- objects -----------------------------------------------------------------------

GameObject* Runtime::CreateObject(std::string name, GameObject* parent) {
    // Each object is stamped with the active scene's id, and appending keeps objects_ in creation
    // order, which decides the winner when Find meets duplicate names.
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = o.get();
    raw->creationIndex_ = nextCreation_++;
    raw->sceneId_ = activeSceneId_;
    objects_.push_back(std::move(o));
    if (parent) raw->transform_.SetParent(&parent->transform_, false);
    return raw;
}

// Inside a construction bracket the owner is only noted, once, and woken later by EndConstruction.
// Outside it, an active object's component gets Awake and OnEnable before this returns, while
// Start waits for RunPendingStarts.
void Runtime::ComponentAttached(Component& c) {
    GameObject& o = *c.owner_;
    if (constructionDepth_ > 0) {
        if (std::none_of(constructed_.begin(), constructed_.end(), [&](auto& r) { return r.get() == &o; }))
            constructed_.push_back(Ref<GameObject>(&o));
        return;
    }
    if (!o.activeInHierarchy_) return;  // woken at its first activation
    c.awakened_ = true;
    c.Awake();
    // Awake may have destroyed the component or its object, so both are checked before going on.
    if (c.removed_ || o.removed_) return;
    if (c.enabled_) {
        c.OnEnable();
        if (!c.removed_ && !c.startQueued_) {
            c.startQueued_ = true;
            startQueue_.push_back(Ref<Component>(&c));
        }
    }
}

void Runtime::BeginConstruction() { ++constructionDepth_; }

// Brackets nest, and only the outermost one wakes anything. When a scene builder instantiates a
// template the depth goes 1, 2, 1, 0, and the template's objects wake at 0 together with the rest
// of the scene.
void Runtime::EndConstruction() {
    if (constructionDepth_ <= 0) return;
    if (--constructionDepth_ > 0) return;
    // The batch is moved out first because an Awake may open a bracket of its own and fill
    // constructed_ again. The references are tested in the loop since an earlier Awake can destroy
    // a later object.
    auto batch = std::move(constructed_);
    constructed_.clear();
    for (auto& ref : batch)
        if (ref && !ref->removed_ && ref->activeInHierarchy_) Awaken(*ref);
}

// Each component gets Awake and then OnEnable before the next one is touched. The loop goes by
// index because a callback may add components and move the vector's storage; those already woken
// by ComponentAttached are skipped through awakened_.
void Runtime::Awaken(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->removed_ || c->awakened_) continue;
        c->awakened_ = true;
        c->Awake();
        // If a callback switches the object off, the remaining components stay unawakened, and
        // PropagateActive picks them up at the next activation.
        if (o.removed_ || !o.activeInHierarchy_) return;
        if (c->removed_ || !c->enabled_) continue;
        c->OnEnable();
        if (o.removed_ || !o.activeInHierarchy_) return;
        if (!c->removed_ && !c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.push_back(Ref<Component>(c));
        }
    }
}

// A change made before Awake needs no call, as waking reads enabled_ itself. Switching on again
// repeats OnEnable but not Start, which started_ and startQueued_ limit to one run.
void Runtime::ComponentEnabledChanged(Component& c, bool enabled) {
    GameObject& o = *c.owner_;
    if (!o.activeInHierarchy_ || !c.awakened_ || o.removed_) return;
    if (enabled) {
        c.OnEnable();
        if (!c.started_ && !c.startQueued_ && !c.removed_) {
            c.startQueued_ = true;
            startQueue_.push_back(Ref<Component>(&c));
        }
    } else {
        c.OnDisable();
    }
}

void Runtime::ObjectActiveChanged(GameObject& o, bool) {
    bool parentActive = !o.transform_.parent_ || o.transform_.parent_->owner_.activeInHierarchy_;
    PropagateActive(o, parentActive);
}

// An object is active in the hierarchy only when its parent is and its own flag is set. Components
// are called only when that combined state flips, so switching on a child under an inactive parent
// calls nothing.
void Runtime::PropagateActive(GameObject& o, bool parentActive) {
    if (o.removed_) return;
    bool now = parentActive && o.activeSelf_;
    if (now != o.activeInHierarchy_) {
        o.activeInHierarchy_ = now;
        // An object still in the construction batch is left for EndConstruction to wake, so its
        // Awake does not see a half-built tree. An older object activated by a builder is not in
        // the batch and wakes right here.
        bool pendingConstruction =
            constructionDepth_ > 0 &&
            std::any_of(constructed_.begin(), constructed_.end(), [&](auto& r) { return r.get() == &o; });
        if (now && !pendingConstruction) {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->removed_) continue;
                if (!c->awakened_) {
                    c->awakened_ = true;
                    c->Awake();
                    if (o.removed_ || !o.activeInHierarchy_) return;
                    if (c->removed_) continue;
                }
                if (c->enabled_) {
                    c->OnEnable();
                    if (o.removed_ || !o.activeInHierarchy_) return;
                    if (!c->started_ && !c->startQueued_ && !c->removed_) {
                        c->startQueued_ = true;
                        startQueue_.push_back(Ref<Component>(c));
                    }
                }
            }
        } else if (!now) {
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (!c->removed_ && c->awakened_ && c->enabled_) c->OnDisable();
                if (o.removed_) return;
            }
            // Deactivation ends the object's routines for good; activating it again does not
            // resume them. Timed steps are untouched.
            StopRoutinesOf(o);
        }
    }
    // Children see the new state even when this object's own flag did not change
    // (their hierarchy state only changes if ours did, but the walk is cheap).
    auto children = o.transform_.children_;
    // A copy of the child list is walked since callbacks may reparent children. A child destroyed
    // on the way is still a valid pointer, because its memory is kept until FreeRemoved, and the
    // removed_ check skips it.
    for (auto* ch : children) PropagateActive(ch->owner_, o.activeInHierarchy_);
}

void Runtime::ReparentObject(GameObject& child, Transform* newParent) {
    bool parentActive = !newParent || newParent->owner_.activeInHierarchy_;
    PropagateActive(child, parentActive);
}

// Only queues the removal; RunRemovals carries it out in phase 6. The delay counts in game time,
// so with a delay of 2 at game time 10 the object goes once the clock reaches 12, later in real
// time under slow motion. A negative delay counts as zero.
void Runtime::Destroy(GameObject* object, float delay) {
    if (!object || object->removed_) return;
    removals_.push_back({Ref<GameObject>(object), {}, gameTime_ + std::max(0.0f, delay)});
}

void Runtime::Destroy(Component* component) {
    if (!component || component->removed_) return;
    removals_.push_back({{}, Ref<Component>(component), gameTime_});
}

// The object's callbacks run before this returns, but its memory still lives until FreeRemoved.
void Runtime::DestroyImmediate(GameObject* object) {
    if (object) RemoveNow(*object);
}

// The mark goes on the root because ReplaceScene looks at roots only, so the whole tree above and
// below the given object survives.
void Runtime::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    object->transform_.root()->owner_.sceneId_ = -1;
}

// Takes down an object and its subtree. Setting removed_ first turns a nested call for the same
// object into a no-op. All OnDisable calls come before the first OnDestroy, and children follow
// their parent's callbacks.
void Runtime::RemoveNow(GameObject& o) {
    if (o.removed_) return;
    bool wasActive = o.activeInHierarchy_;
    o.removed_ = true;
    GameObject::StructureChanged();
    // Deactivated first, so nothing reached from the calls below sees it as live.
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (wasActive && !c->removed_ && c->awakened_ && c->enabled_) c->OnDisable();
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        bool awakened = c->awakened_ && !c->removed_;
        c->removed_ = true;
        GameObject::StructureChanged();
        if (awakened) c->OnDestroy();
    }
    StopRoutinesOf(o);
    // Each child erases itself from children_ as it is removed, so the loop needs its own copy.
    auto children = o.transform_.children_;
    for (auto* ch : children) RemoveNow(ch->owner_);
    if (o.transform_.parent_) {
        auto& s = o.transform_.parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), &o.transform_), s.end());
        o.transform_.parent_ = nullptr;
        GameObject::StructureChanged();
    }
    // The frame systems and the interface drop their hold on the object here, after its callbacks
    // and before it is marked dead.
    for (auto* sys : systems_) sys->ObjectRemoved(o);
    ui_->Forget(o);
    for (auto& c : o.components_) c->MarkDead();
    o.MarkDead();
    listsDirty_ = true;
}

void Runtime::RemoveComponentNow(Component& c) {
    if (c.removed_) return;
    GameObject& o = *c.owner_;
    if (o.activeInHierarchy_ && c.awakened_ && c.enabled_) c.OnDisable();
    bool awakened = c.awakened_;
    c.removed_ = true;
    GameObject::StructureChanged();
    if (awakened) c.OnDestroy();
    StopRoutines(c, 0, true);
    c.MarkDead();
    listsDirty_ = true;
    // The component is parked rather than freed, since the call that led here may come from one of
    // its own methods. FreeRemoved releases it at the end of the frame.
    for (auto it = o.components_.begin(); it != o.components_.end(); ++it)
        if (it->get() == &c) {
            componentGraveyard_.push_back(std::move(*it));
            o.components_.erase(it);
            break;
        }
}

// Skips inactive objects and returns the first match in creation order; null when there is none.
GameObject* Runtime::Find(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->name == name) return o.get();
    return nullptr;
}

GameObject* Runtime::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Runtime::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
    return out;
}

// Includes inactive objects. The result is a snapshot, so callers can create or remove objects
// while walking it.
std::vector<GameObject*> Runtime::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (auto& o : objects_)
        if (!o->removed_) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> Runtime::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->removed_ && !o->transform_.parent_) out.push_back(o.get());
    return out;
}

// ---- scenes and templates ----------------------------------------------------------

void Runtime::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Runtime::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

// Only notes the request; the switch happens in phase 6 of the frame. With several requests in one
// frame the last wins, and an unknown name leaves an earlier request standing.
void Runtime::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log("LoadScene: no scene named '" + std::string(name) + "'; staying in '" + activeScene_ + "'");
        return;
    }
    requestedScene_ = std::string(name);
    sceneRequested_ = true;
}

bool Runtime::LoadSceneNow(std::string_view name) {
    if (!HasScene(name)) {
        Log("LoadScene: no scene named '" + std::string(name) + "'; staying in '" + activeScene_ + "'");
        return false;
    }
    ReplaceScene(std::string(name));
    return true;
}

// Null for an unknown scene, so callers must check before using the operation.
std::shared_ptr<AsyncOperation> Runtime::LoadSceneAsync(std::string_view name) {
    if (!HasScene(name)) {
        Log("LoadSceneAsync: no scene named '" + std::string(name) + "'");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = std::string(name);
    asyncLoads_.push_back(op);
    return op;
}

void Runtime::ReplaceScene(const std::string& name) {
    for (auto* root : RootObjects())
        if (!root->IsPersistent()) RemoveNow(*root);
    activeScene_ = name;
    // Advanced before the builder runs, so the objects it creates carry the new scene's id. The
    // bracket around the builder holds back each Awake until the scene is complete.
    ++activeSceneId_;
    physicsHeld_ = false;
    auto builder = scenes_.find(name)->second;  // a builder may register more scenes
    BeginConstruction();
    builder(*this);
    EndConstruction();
}

void Runtime::RegisterTemplate(std::string path, TemplateBuilder builder) {
    templates_[std::move(path)] = std::move(builder);
}

// A path lives in one table at a time: registering a finished model drops a waiting maker, and the
// overload below drops a finished model. Dropping it frees the model unless it is shared
// elsewhere, so pointers from LoadModel must not be kept across this.
void Runtime::RegisterModel(std::string path, std::shared_ptr<const ModelAsset> model) {
    if (auto maker = modelMakers_.find(path); maker != modelMakers_.end()) modelMakers_.erase(maker);
    models_[std::move(path)] = std::move(model);
}

void Runtime::RegisterModel(std::string path, ModelMaker make) {
    if (auto made = models_.find(path); made != models_.end()) models_.erase(made);
    modelMakers_[std::move(path)] = std::move(make);
}

// Builds a model on first use and keeps it for later calls. A maker that yields null is not
// retried: its path is forgotten, and the next call reports no model there.
const ModelAsset* Runtime::LoadModel(std::string_view path) const {
    auto it = models_.find(path);
    if (it == models_.end()) {
        auto maker = modelMakers_.find(path);
        if (maker == modelMakers_.end()) {
            Log("LoadModel: no model at '" + std::string(path) + "'");
            return nullptr;
        }
        // The maker goes first: whatever it builds, it is asked once.
        ModelMaker make = std::move(maker->second);
        std::string key = maker->first;
        modelMakers_.erase(maker);
        it = models_.emplace(std::move(key), make ? make() : nullptr).first;
        if (!it->second) {
            Log("LoadModel: the model at '" + std::string(path) + "' could not be built");
            models_.erase(it);
            return nullptr;
        }
    }
    return it->second.get();
}

bool Runtime::HasTemplate(std::string_view path) const { return templates_.find(path) != templates_.end(); }

GameObject* Runtime::Instantiate(std::string_view path, Transform* parent) {
    return InstantiateAt(path, parent, nullptr, nullptr);
}

GameObject* Runtime::Instantiate(std::string_view path, Vector3 position, Quaternion rotation, Transform* parent) {
    return InstantiateAt(path, parent, &position, &rotation);
}

// Name, parent and pose are set inside the bracket, so Awake already sees their final values.
// Within an outer bracket, such as a scene builder's, the waking waits for that one to close.
GameObject* Runtime::InstantiateAt(std::string_view path, Transform* parent, const Vector3* position,
                                   const Quaternion* rotation) {
    auto it = templates_.find(path);
    if (it == templates_.end()) {
        Log("Instantiate: no template at '" + std::string(path) + "'");
        return nullptr;
    }
    auto builder = it->second;  // a builder may register more templates
    BeginConstruction();
    GameObject* root = builder(*this);
    if (root) {
        root->name += "(Clone)";
        if (parent) root->transform_.SetParent(parent, false);
        if (position) root->transform_.SetPosition(*position);
        if (rotation) root->transform_.SetRotation(*rotation);
    } else {
        Log("Instantiate: template '" + std::string(path) + "' built nothing");
    }
    EndConstruction();
    // Awake may have destroyed the new object, in which case the caller gets null.
    return root && !root->removed_ ? root : nullptr;
}

// ---- timed steps and routines --------------------------------------------------------

void Runtime::ScheduleStep(Component& owner, std::string name, float delay, std::function<void()> step) {
    if (owner.removed_) return;
    // The creation frame is stored so that even a zero delay waits for the next frame, and a step
    // that reschedules itself cannot loop within one.
    steps_.push_back({Ref<Component>(&owner), &owner, std::move(name), gameTime_ + delay,
                      time.frameCount, nextStepSeq_++, std::move(step)});
}

// Steps are emptied, not erased, so that a running step can cancel others without shifting the
// list under RunTimedSteps, which sweeps out the empty ones at its end.
void Runtime::CancelSteps(const Component& owner, std::string_view name, bool all) {
    for (auto& s : steps_)
        if (s.ownerPtr == &owner && (all || s.name == name)) s.step = nullptr;
}

bool Runtime::HasStep(const Component& owner, std::string_view name) const {
    return std::any_of(steps_.begin(), steps_.end(),
                       [&](auto& s) { return s.ownerPtr == &owner && s.step && s.owner && s.name == name; });
}

// Runs due steps by time, then by scheduling order on a tie. The slack lets a step due at 2.0 run
// when the summed clock reads 1.999995.
void Runtime::RunTimedSteps() {
    const double now = gameTime_ + kTimeEps;
    const int64_t frame = time.frameCount;
    for (;;) {
        // The earliest due step that was not scheduled in this frame.
        size_t best = steps_.size();
        for (size_t i = 0; i < steps_.size(); ++i) {
            auto& s = steps_[i];
            if (!s.step || s.createdFrame >= frame || s.due > now) continue;
            if (best == steps_.size() || s.due < steps_[best].due ||
                (s.due == steps_[best].due && s.seq < steps_[best].seq))
                best = i;
        }
        if (best == steps_.size()) break;
        // The step is moved out before it runs because it may schedule more steps, and growing the
        // vector would move the function being executed.
        auto step = std::move(steps_[best].step);
        bool live = static_cast<bool>(steps_[best].owner);
        steps_[best].step = nullptr;
        if (live) step();
    }
    steps_.erase(std::remove_if(steps_.begin(), steps_.end(), [](auto& s) { return !s.step || !s.owner; }),
                 steps_.end());
}

// Returns the routine's id, or 0 if nothing was started. A routine that finishes or is stopped in
// its first stretch is freed here, and its id then matches nothing.
uint64_t Runtime::StartRoutine(Component& owner, Routine routine) {
    if (owner.removed_ || !owner.owner_->activeInHierarchy_) {
        Log("StartCoroutine: '" + owner.owner_->name + "' is inactive; the routine does not start");
        return 0;
    }
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    h.promise().runtime = this;
    uint64_t id = nextRoutineId_++;
    routines_.push_back({Ref<Component>(&owner), &owner, id, h});
    // Runs at once up to its first wait.
    h.resume();
    // Looked up again by id, as the first stretch may have started other routines and moved or
    // shifted the entries.
    auto it = std::find_if(routines_.begin(), routines_.end(), [&](auto& r) { return r.id == id; });
    if (it != routines_.end() && (it->handle.done() || !it->owner)) {
        if (it->handle) it->handle.destroy();
        routines_.erase(it);
    }
    return id;
}

// Clearing the owner is what stops a routine. The coroutine frame is destroyed later, so a routine
// can stop itself while it is running.
void Runtime::StopRoutines(const Component& owner, uint64_t id, bool all) {
    for (auto& r : routines_)
        if (r.ownerPtr == &owner && (all || r.id == id)) r.owner.reset();
}

void Runtime::StopRoutinesOf(GameObject& o) {
    for (auto& r : routines_)
        if (r.owner && &r.owner->gameObject() == &o) r.owner.reset();
}

void Runtime::RunRoutines() {
    const int64_t frame = time.frameCount;
    // Routines started during this pass lie beyond the count and wait for a later frame. The
    // second bound covers entries that StartRoutine erases meanwhile.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        if (!routines_[i].owner || !routines_[i].handle || routines_[i].handle.done()) continue;
        auto& w = routines_[i].handle.promise().wait;
        if (w.startFrame >= frame) continue;
        bool ready = false;
        switch (w.kind) {
            case RoutineWait::Kind::Frame: ready = true; break;
            case RoutineWait::Kind::Seconds: ready = gameTime_ + kTimeEps >= w.until; break;
            case RoutineWait::Kind::RealSeconds: ready = unscaledTime_ + kTimeEps >= w.until; break;
            case RoutineWait::Kind::Until: ready = !w.condition || w.condition(); break;
        }
        // The owner is tested again because evaluating an Until condition may have stopped the
        // routine.
        if (!ready || !routines_[i].owner) continue;
        Routine::Handle h = routines_[i].handle;
        h.resume();
    }
    // Finished and stopped routines are freed here, never while they run.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](RunningRoutine& r) {
                                       if (r.owner && r.handle && !r.handle.done()) return false;
                                       if (r.handle) r.handle.destroy();
                                       return true;
                                   }),
                    routines_.end());
}

// ---- the frame -----------------------------------------------------------------------

void Runtime::RunPendingStarts() {
    // Repeats until the queue is empty, so components created by a Start get theirs in the same
    // pass.
    while (!startQueue_.empty()) {
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            c->startQueued_ = false;
            // A component that is off at its turn loses its place, and OnEnable queues it again
            // later.
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
            if (!c->removed_ && !c->inUpdateLists_) {
                c->inUpdateLists_ = true;
                if (c->wantsUpdate_) updateList_.push_back(c);
                if (c->wantsFixedUpdate_) fixedList_.push_back(c);
            }
        }
    }
}

void Runtime::RunFixedUpdates() {
    for (size_t i = 0; i < fixedList_.size(); ++i) {
        Component* c = fixedList_[i];
        if (!c || c->removed_) continue;
        if (!c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        c->FixedUpdate();
        // The slot is emptied instead of erased to keep the indices steady during the loop;
        // FreeRemoved closes the gap.
        if (!c->wantsFixedUpdate_) {
            fixedList_[i] = nullptr;
            listsDirty_ = true;
        }
    }
}

void Runtime::RunUpdates() {
    for (size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i];
        if (!c || c->removed_) continue;
        if (!c->enabled_ || !c->owner_->activeInHierarchy_) continue;
        c->Update();
        if (!c->wantsUpdate_) {
            updateList_[i] = nullptr;
            listsDirty_ = true;
        }
    }
}

void Runtime::RunRemovals() {
    const double now = gameTime_ + kTimeEps;
    // An OnDestroy may destroy more objects, and further passes take those in the same frame.
    // After 16 passes the rest waits for the next frame, so a chain that keeps feeding itself
    // cannot hang this one.
    for (size_t guard = 0; guard < 16; ++guard) {
        std::vector<PendingRemoval> due;
        for (auto it = removals_.begin(); it != removals_.end();) {
            if (it->due <= now) {
                due.push_back(std::move(*it));
                it = removals_.erase(it);
            } else {
                ++it;
            }
        }
        if (due.empty()) break;
        for (auto& r : due) {
            if (r.object) RemoveNow(*r.object);
            if (r.component) RemoveComponentNow(*r.component);
        }
    }
}

// Progress goes 0, 0.3, 0.6, 0.9 over three frames: from 0.3, the share 0.3 / 0.9 * 3 is 1,
// rounded and raised to 2, giving 0.9 * 2 / 3. The scene can change on the fourth frame at the
// earliest.
void Runtime::AdvanceAsyncLoads() {
    for (size_t i = 0; i < asyncLoads_.size(); ++i) {
        auto op = asyncLoads_[i];
        if (op->progress < kActivationMark) {
            int frames = static_cast<int>(op->progress / kActivationMark * kAsyncLoadFrames + 0.5f) + 1;
            op->progress = frames >= kAsyncLoadFrames ? kActivationMark
                                                      : kActivationMark * static_cast<float>(frames) / kAsyncLoadFrames;
            continue;
        }
        if (!op->allowSceneActivation) continue;
        // Taken off the list before the scene is built, since the builder may start new loads. The
        // local shared pointer keeps the operation alive for the lines below.
        asyncLoads_.erase(asyncLoads_.begin() + static_cast<std::ptrdiff_t>(i));
        ReplaceScene(op->scene_);
        op->progress = 1.0f;
        op->isDone = true;
        return;  // one activation per frame
    }
}

void Runtime::DeliverFocus(bool hasFocus) {
    for (auto* o : AllObjects()) {
        if (!o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->removed_ && c->enabled_ && c->awakened_) c->OnApplicationFocus(hasFocus);
        }
    }
}

void Runtime::FreeRemoved() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    auto dead = [](Component* c) { return !c || c->removed_ || !c->wantsUpdate_; };
    // The update lists hold plain pointers, so they are cleaned before the components behind them
    // are freed.
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), dead), updateList_.end());
    fixedList_.erase(std::remove_if(fixedList_.begin(), fixedList_.end(),
                                    [](Component* c) { return !c || c->removed_ || !c->wantsFixedUpdate_; }),
                     fixedList_.end());
    for (auto it = objects_.begin(); it != objects_.end();) {
        if ((*it)->removed_) {
            graveyard_.push_back(std::move(*it));
            it = objects_.erase(it);
        } else {
            ++it;
        }
    }
    graveyard_.clear();
    componentGraveyard_.clear();
}

void Runtime::Frame(float unscaledDeltaTime) {
    if (shutDown_) return;
    const float scaled = unscaledDeltaTime * time.timeScale;
    ++time.frameCount;
    time.unscaledDeltaTime = unscaledDeltaTime;
    time.deltaTime = scaled;
    gameTime_ += scaled;
    unscaledTime_ += unscaledDeltaTime;
    time.time = static_cast<float>(gameTime_);
    time.unscaledTime = static_cast<float>(unscaledTime_);
    clock_.SetElapsed(unscaledTime_);

    // 1. input and interface events
    input_.Apply(pendingInput_);
    // Moved out before delivery, so a focus change queued by a callback is kept for the next
    // frame.
    auto focus = std::move(pendingInput_.focusChanges);
    pendingInput_.focusChanges.clear();
    pendingInput_.backKey = false;
    for (bool f : focus) DeliverFocus(f);
    ui_->ProcessPointer(input_);

    // 2. physics steps
    RunPendingStarts();
    if (!physicsHeld_) physicsAccumulator_ += scaled;
    // Runs as many whole steps as the time covers and keeps the remainder: 0.05 seconds at a step
    // of 0.02 gives two steps and carries 0.01 over. A time scale of 0 adds nothing, and a step
    // length of 0 is refused because the loop would never end.
    while (!physicsHeld_ && physicsAccumulator_ + kTimeEps >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
        physicsAccumulator_ -= time.fixedDeltaTime;
        time.fixedTime += time.fixedDeltaTime;
        // FixedUpdate code reads the step length from deltaTime; the frame's own value is put back
        // after the loop.
        time.deltaTime = time.fixedDeltaTime;
        inFixedStep_ = true;
        RunFixedUpdates();
        for (auto* s : systems_) s->PhysicsStep(time.fixedDeltaTime);
        inFixedStep_ = false;
        RunPendingStarts();
    }
    time.deltaTime = scaled;

    // 3. updates
    RunUpdates();

    // 4. timed steps and routines
    RunTimedSteps();
    RunRoutines();

    // 5. tweens and animation
    for (auto* s : systems_) s->Animate(scaled);

    // 6. removals and scene changes
    RunRemovals();
    AdvanceAsyncLoads();
    if (sceneRequested_) {
        // Cleared before the switch, so a LoadScene called while the new scene wakes is kept for
        // the next frame.
        sceneRequested_ = false;
        ReplaceScene(requestedScene_);
    }

    // 7. commit and clean up
    if (platform_.settings) platform_.settings->Commit();
    FreeRemoved();
}

// Offers the call to each live component of the first active object with that name, not stopping
// at the first taker. True means at least one accepted it.
bool Runtime::HostCallback(std::string_view objectName, std::string_view method, std::string_view value) {
    GameObject* o = Find(objectName);
    if (!o) {
        Log("Host callback " + std::string(method) + ": no active object '" + std::string(objectName) + "'");
        return false;
    }
    bool taken = false;
    for (size_t i = 0; i < o->components_.size(); ++i) {
        Component* c = o->components_[i].get();
        if (!c->removed_ && c->CallOperation(method, value, true)) taken = true;
    }
    if (!taken) Log("Host callback: '" + std::string(objectName) + "' offers no " + std::string(method));
    return taken;
}

// Components on inactive objects are told too, provided they were ever awakened. Settings are
// committed after the callbacks, so values written there are included; from then on Frame does
// nothing.
void Runtime::Shutdown() {
    if (shutDown_) return;
    for (auto* o : AllObjects())
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->removed_ && c->awakened_) c->OnApplicationQuit();
        }
    if (platform_.settings) platform_.settings->Commit();
    shutDown_ = true;
}

}  // namespace bs
