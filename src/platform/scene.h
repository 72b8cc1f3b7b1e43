#pragma once
// Objects, components, weak references, class-wide slots and the object tree.
// The runtime that owns them is in runtime.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/time.h"

namespace bs {

class Runtime;
class GameObject;
class Component;
struct Collision;
class Collider;
struct PointerEvent;

// Shared liveness block: a reference tests false once its target is removed.
struct Life {
    bool alive = true;
};

class Object {
public:
    Object() : life_(std::make_shared<Life>()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { life_->alive = false; }
    bool IsAlive() const { return life_->alive; }
    const std::shared_ptr<Life>& LifeBlock() const { return life_; }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<Life> life_;
};

// Weak handle to an object or component.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? p->LifeBlock() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.get()->LifeBlock() : nullptr) {}

    explicit operator bool() const { return ptr_ && life_ && life_->alive; }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { ptr_ = nullptr; life_.reset(); }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Life> life_;
};

// Field listing for the driver's dump: plain-typed fields under their design names.
using FieldValue = std::variant<bool, int64_t, double, std::string>;
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(const char* name, const FieldValue& value) = 0;
    void Field(const char* name, bool v) { Visit(name, v); }
    void Field(const char* name, int v) { Visit(name, static_cast<int64_t>(v)); }
    void Field(const char* name, int64_t v) { Visit(name, v); }
    void Field(const char* name, float v) { Visit(name, static_cast<double>(v)); }
    void Field(const char* name, double v) { Visit(name, v); }
    void Field(const char* name, const std::string& v) { Visit(name, v); }
    void Field(const char* name, const char* v) { Visit(name, std::string(v)); }
};

class Reflected {
public:
    virtual ~Reflected() = default;
    virtual void Fields(FieldVisitor&) {}
};

// Class-wide (static) state that a fresh application starts from anew: every
// runtime resets it when it is created.
class ClassWideRegistry {
public:
    static void Add(std::function<void()> reset);
    static void ResetAll();
};

template <class T>
class ClassWide {
public:
    explicit ClassWide(T initial) : initial_(initial), value_(initial) {
        ClassWideRegistry::Add([this] { value_ = initial_; });
    }
    operator const T&() const { return value_; }
    T& get() { return value_; }
    const T& get() const { return value_; }
    ClassWide& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    ClassWide& operator+=(const T& v) {
        value_ += v;
        return *this;
    }
    ClassWide& operator-=(const T& v) {
        value_ -= v;
        return *this;
    }

private:
    T initial_;
    T value_;
};

// Keepers reachable through a class-wide instance slot, for the dump.
struct KeeperEntry {
    const char* className;
    std::function<Reflected*(Runtime&)> get;
};
class KeeperRegistry {
public:
    static void Add(KeeperEntry entry);
    static const std::vector<KeeperEntry>& All();
};

// A class-wide instance slot: a weak reference registered under its class name.
template <class T>
class InstanceSlot : public Ref<T> {
public:
    explicit InstanceSlot(const char* className) {
        KeeperRegistry::Add({className, [this](Runtime&) -> Reflected* { return this->get(); }});
    }
    InstanceSlot& operator=(T* p) {
        Ref<T>::operator=(Ref<T>(p));
        return *this;
    }
    InstanceSlot& operator=(std::nullptr_t) {
        this->reset();
        return *this;
    }
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    GameObject& gameObject() const { return owner_; }

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale = Vector3::One();

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const;
    // Direct child by name (inactive ones too); a '/' separated path goes deeper.
    Transform* Find(std::string_view path) const;
    Transform* root();
    int GetSiblingIndex() const;
    void SetAsLastSibling();
    // Re-parents; with worldPositionStays the world pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    bool IsChildOf(const Transform& other) const;

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation = Quaternion::Euler(e); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }
    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);

private:
    friend class Runtime;
    GameObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

class GameObject : public Object {
public:
    GameObject(Runtime& rt, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Runtime& runtime() const { return rt_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool IsPersistent() const;

    template <class T>
    T* AddComponent();
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // GetComponents and GetComponentsInChildren, added to the end of `out`.
    template <class T>
    void AppendComponents(std::vector<T*>& out) const;
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

    // Moves on whenever any object anywhere gets a new parent or gains or loses a
    // component: what was found by walking parents for components holds until it moves.
    static uint64_t StructureVersion() { return structureVersion_; }
    static void StructureChanged() { ++structureVersion_; }

private:
    static inline uint64_t structureVersion_ = 0;
    friend class Runtime;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> c);

    Runtime& rt_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool removed_ = false;    // removed: gets no further calls
    int sceneId_ = 0;         // -1 = persistent
    uint64_t creationIndex_ = 0;
};

// A named operation that a component offers: to animation keyframes, interface
// bindings and (when marked) the host application.
using Operation = std::function<void(std::string_view argument)>;

class Component : public Object, public Reflected {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    Runtime& runtime() const { return owner_->runtime(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy() && !removed_; }

    // Lifecycle, called by the runtime (see the frame order in runtime.h).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions tell the runtime that the component has none, so it is skipped.
    virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void Update() { wantsUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // Interface events on this component's object; InterfaceEvents says which it takes.
    virtual unsigned InterfaceEvents() const { return 0; }
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}

    // Timed steps: run once after `delay` seconds of game time, never in the frame
    // that schedules them; survive deactivation, cancelled by name or removal.
    void Invoke(std::string name, float delay, std::function<void()> step);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Routines run at once up to their first wait; they stop when the object is
    // deactivated or removed.
    uint64_t StartCoroutine(Routine routine);
    void StopCoroutine(uint64_t id);
    void StopAllCoroutines();

    void DefineOperation(std::string name, Operation op, bool hostCallable = false);
    // An operation taking a whole decimal number; any other argument is logged and dropped.
    void DefineIntOperation(std::string name, std::function<void(int)> op);
    // Calls a named operation; false when there is none (or, from the host, when it is
    // not offered to the host).
    bool CallOperation(std::string_view name, std::string_view argument, bool fromHost = false);
    bool HasOperation(std::string_view name) const;

private:
    friend class Runtime;
    friend class GameObject;
    struct NamedOperation {
        std::string name;
        Operation op;
        bool hostCallable;
    };

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool removed_ = false;
    bool inUpdateLists_ = false;
    bool wantsUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    std::vector<NamedOperation> operations_;
};

// ---- templates -------------------------------------------------------------

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(Attach(std::make_unique<T>()));
}

// Whether a component is a T, as dynamic_cast says, without casting every component
// of every look-up: a class's answer never changes, so each class is asked once (a table
// by the address of its type; a class landing in another's slot is asked again) and a
// component of exactly class T needs no cast at all.
template <class T>
class ComponentCast {
public:
    static T* Of(Component* c) {
        const std::type_info* type = &typeid(*c);
        if (type == &typeid(T)) return static_cast<T*>(c);
        Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(type) >> 3) % kSlots];
        if (slot.type != type) slot = {type, dynamic_cast<T*>(c) != nullptr};
        return slot.is ? dynamic_cast<T*>(c) : nullptr;
    }

private:
    struct Slot {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static constexpr std::size_t kSlots = 64;
    static inline std::array<Slot, kSlots> slots_{};
};

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (!c->removed_)
            if (auto* t = ComponentCast<T>::Of(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::AppendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
        if (!c->removed_)
            if (auto* t = ComponentCast<T>::Of(c.get())) out.push_back(t);
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* ch : transform_.children())
        if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    AppendComponents(out);
    for (auto* ch : transform_.children()) ch->gameObject().AppendComponentsInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    AppendComponentsInChildren(out, includeInactive);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace bs
