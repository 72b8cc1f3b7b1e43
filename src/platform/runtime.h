#pragma once
// The runtime: owns the objects, runs the lifecycle and the frame, loads scenes and
// templates, and holds the platform backends chosen where the program is composed.
//
// One frame, in order:
//   1. input is sampled; focus changes and interface events are delivered
//   2. physics: while the accumulated scaled time holds a step, every FixedUpdate,
//      then one physics step, then contact and trigger notices
//   3. every Update
//   4. due timed steps run; routines whose wait ended resume
//   5. tweens and animation state machines advance (frame systems)
//   6. due removals happen; a requested scene load happens
//   7. settings written in this frame are committed; the frame is drawn (not headless)
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/host_app.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/settings.h"
#include "platform/time.h"

namespace bs {

class UiSystem;
class PhysicsWorld;
class TweenSystem;
class AnimationSystem;

// The backends of one runtime.
class GameServices;
class Keychain;
class SavedGames;
class Web;

struct Platform {
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<HostApp> host;
    std::unique_ptr<Device> device;
    std::unique_ptr<AdsSdk> ads;
    std::unique_ptr<PhysicsWorld> physics;  // none: a world where nothing collides
    std::unique_ptr<Web> web;
    std::unique_ptr<GameServices> gameServices;
    std::unique_ptr<SavedGames> savedGames;
    std::unique_ptr<Keychain> keychain;

    // Out of line: the physics world is only declared here.
    Platform();
    ~Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
};

// A part of the frame owned by a subsystem (physics, tweens, animation, drawing).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void PhysicsStep(float /*dt*/) {}   // phase 2, after every FixedUpdate
    virtual void Animate(float /*dt*/) {}       // phase 5
    virtual void ObjectRemoved(GameObject&) {}  // an object leaves the tree
};

// A background scene load. Progress climbs to 0.9 and holds there until activation is
// allowed; then the scene replaces the current one and the load is done.
class AsyncOperation {
public:
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return scene_; }

private:
    friend class Runtime;
    std::string scene_;
};

using SceneBuilder = std::function<void(Runtime&)>;
// Builds a template's object tree and returns its root.
using TemplateBuilder = std::function<GameObject*(Runtime&)>;
struct ModelAsset;  // render.h

class Runtime {
public:
    explicit Runtime(Platform platform);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // ---- services
    Settings& settings() { return *platform_.settings; }
    AudioBackend& audio() { return *platform_.audio; }
    HostApp& host() { return *platform_.host; }
    Device& device() { return *platform_.device; }
    AdsSdk& ads() { return *platform_.ads; }
    // Null where the composition has no such service; callers log and carry on.
    Web* web() { return platform_.web.get(); }
    GameServices* gameServices() { return platform_.gameServices.get(); }
    SavedGames* savedGames() { return platform_.savedGames.get(); }
    Keychain* keychain() { return platform_.keychain.get(); }
    Random& random() { return random_; }
    Input& input() { return input_; }
    Clock& clock() { return clock_; }
    UiSystem& ui() { return *ui_; }
    PhysicsWorld& physics() { return *platform_.physics; }
    TweenSystem& tweens() { return *tweens_; }
    AnimationSystem& animation() { return *animation_; }
    Time time;

    // Application-wide plain objects created on first use and kept to the end.
    template <class T>
    T& Shared();
    template <class T>
    T* FindShared() const;

    void AddFrameSystem(FrameSystem* system);
    void RemoveFrameSystem(FrameSystem* system);

    // ---- objects
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Removal at the end of this frame, or after `delay` seconds of game time.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component);
    // Removal at once: deactivated now, no further calls, not even its start step.
    void DestroyImmediate(GameObject* object);
    void DontDestroyOnLoad(GameObject* object);

    // Finding sees active objects only.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;
    // Every live object, in creation order (for the dump and the renderer).
    std::vector<GameObject*> AllObjects() const;
    std::vector<GameObject*> RootObjects() const;

    // ---- scenes and templates
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Replaces the current scene at the end of this frame (phase 6).
    void LoadScene(std::string_view name);
    // Replaces the current scene now (start-up, tests).
    bool LoadSceneNow(std::string_view name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }

    void RegisterTemplate(std::string path, TemplateBuilder builder);
    bool HasTemplate(std::string_view path) const;
    // A copy named after the template with "(Clone)"; null with a log line when the
    // path holds no template.
    GameObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    GameObject* Instantiate(std::string_view path, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);

    // Stored models: read by path, never placed (their pose, mesh and material are copied).
    void RegisterModel(std::string path, std::shared_ptr<const ModelAsset> model);
    // A model built at its first load, then kept like one registered made.
    using ModelMaker = std::function<std::shared_ptr<const ModelAsset>()>;
    void RegisterModel(std::string path, ModelMaker make);
    // Null with a log line when the path holds no model.
    const ModelAsset* LoadModel(std::string_view path) const;
    bool HasModel(std::string_view path) const {
        return models_.find(path) != models_.end() || modelMakers_.find(path) != modelMakers_.end();
    }

    // Objects created inside a construction get their creation and enable calls when
    // the outermost construction ends (scene builders, templates).
    void BeginConstruction();
    void EndConstruction();

    // ---- the frame
    void SetInput(const InputSample& sample) { pendingInput_ = sample; }
    void QueueFocusChange(bool hasFocus) { pendingInput_.focusChanges.push_back(hasFocus); }
    void Frame(float unscaledDeltaTime);

    // Holds the physics steps: while held a frame takes none (no FixedUpdate, no
    // simulation, no contact or trigger notices), so every body keeps its pose and
    // velocity; game time, updates, timed steps, routines and animation go on. The time
    // owed to the step in progress is kept for the release. Belongs to the scene that set
    // it: loading a scene releases it.
    void HoldPhysics(bool held) { physicsHeld_ = held; }
    bool physicsHeld() const { return physicsHeld_; }

    // The host calls a named object's operation; only operations offered to the host
    // are reached. False when nothing took the call.
    bool HostCallback(std::string_view objectName, std::string_view method, std::string_view value);

    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Sends OnApplicationQuit and commits the settings.
    void Shutdown();

    // Exact game and unscaled time in seconds.
    double gameTime() const { return gameTime_; }
    double unscaledTimeExact() const { return unscaledTime_; }

    // Internal: used by components, objects and routines.
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c, bool enabled);
    void ObjectActiveChanged(GameObject& o, bool active);
    void ScheduleStep(Component& owner, std::string name, float delay, std::function<void()> step);
    void CancelSteps(const Component& owner, std::string_view name, bool all);
    bool HasStep(const Component& owner, std::string_view name) const;
    uint64_t StartRoutine(Component& owner, Routine routine);
    void StopRoutines(const Component& owner, uint64_t id, bool all);
    void ReparentObject(GameObject& child, Transform* newParent);

private:
    struct TimedStep {
        Ref<Component> owner;
        const Component* ownerPtr;
        std::string name;
        double due;
        int64_t createdFrame;
        uint64_t seq;
        std::function<void()> step;
    };
    struct RunningRoutine {
        Ref<Component> owner;
        const Component* ownerPtr;
        uint64_t id;
        Routine::Handle handle;
    };
    struct PendingRemoval {
        Ref<GameObject> object;
        Ref<Component> component;
        double due;
    };

    void Awaken(GameObject& o);
    void RunPendingStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void RunTimedSteps();
    void RunRoutines();
    void ResumeRoutine(RunningRoutine& r);
    void RunRemovals();
    void AdvanceAsyncLoads();
    void ReplaceScene(const std::string& name);
    GameObject* InstantiateAt(std::string_view path, Transform* parent, const Vector3* position,
                              const Quaternion* rotation);
    void RemoveNow(GameObject& o);
    void RemoveComponentNow(Component& c);
    void StopRoutinesOf(GameObject& o);
    void DeliverFocus(bool hasFocus);
    void PropagateActive(GameObject& o, bool parentActive);
    void FreeRemoved();

    Platform platform_;
    Random random_;
    Input input_;
    InputSample pendingInput_;
    Clock clock_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<AnimationSystem> animation_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
    std::vector<FrameSystem*> systems_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    uint64_t nextCreation_ = 1;
    int constructionDepth_ = 0;
    std::vector<Ref<GameObject>> constructed_;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Component*> updateList_;
    std::vector<Component*> fixedList_;
    bool listsDirty_ = false;

    std::vector<TimedStep> steps_;
    uint64_t nextStepSeq_ = 1;
    std::vector<RunningRoutine> routines_;
    uint64_t nextRoutineId_ = 1;
    std::vector<PendingRemoval> removals_;

    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::map<std::string, TemplateBuilder, std::less<>> templates_;
    mutable std::map<std::string, std::shared_ptr<const ModelAsset>, std::less<>> models_;
    mutable std::map<std::string, ModelMaker, std::less<>> modelMakers_;
    std::string activeScene_;
    int activeSceneId_ = 0;
    std::string requestedScene_;
    bool sceneRequested_ = false;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads_;

    // Time is summed in double so long runs do not drift; Time holds the float view.
    double gameTime_ = 0;
    double unscaledTime_ = 0;
    double physicsAccumulator_ = 0;
    bool inFixedStep_ = false;
    bool physicsHeld_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
};

template <class T>
T& Runtime::Shared() {
    auto it = shared_.find(typeid(T));
    if (it == shared_.end()) it = shared_.emplace(typeid(T), std::make_shared<T>(*this)).first;
    return *static_cast<T*>(it->second.get());
}

template <class T>
T* Runtime::FindShared() const {
    auto it = shared_.find(typeid(T));
    return it == shared_.end() ? nullptr : static_cast<T*>(it->second.get());
}

template <class T>
T* Runtime::FindObjectOfType() const {
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy())
            if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
std::vector<T*> Runtime::FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy())
            o->AppendComponents(out);
    return out;
}

}  // namespace bs

namespace bs {

// For components that serve the whole application: the first copy takes the slot and
// survives scene changes; a later copy removes its own object at once. True for the
// copy that stays.
template <class T, class Slot>
bool KeepFirstCopy(T& self, Slot& slot) {
    if (slot && slot.get() != &self) {
        self.runtime().DestroyImmediate(&self.gameObject());
        return false;
    }
    slot = &self;
    self.runtime().DontDestroyOnLoad(&self.gameObject());
    return true;
}

}  // namespace bs
