/*
 * Implements the object tree and the component plumbing that the runtime drives. Transforms store
 * only local pose and parent/child links; world values are worked out on demand by walking up the
 * parents, and world setters convert back through the same chain. Changes to activity, enabling,
 * parenting or attached components update the local state first and then notify the runtime, which
 * also keeps the timed steps and routines started here. Components additionally hold a table of
 * named operations that can be called with a text argument, and two process-wide lists collect
 * reset functions and keeper entries.
 */
#include "platform/scene.h"

#include <algorithm>
#include <charconv>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

// ---- registries ---------------------------------------------------------------

namespace {
// A function-local static is built on the first call, so Add works even when called during static
// initialisation of another source file.
std::vector<std::function<void()>>& ClassWideResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
std::vector<KeeperEntry>& Keepers() {
    static std::vector<KeeperEntry> keepers;
    return keepers;
}
}  // namespace

void ClassWideRegistry::Add(std::function<void()> reset) { ClassWideResets().push_back(std::move(reset)); }
// Runs the resets in the order they were added. A reset must not call Add, since growing the
// vector would invalidate this loop.
void ClassWideRegistry::ResetAll() {
    for (auto& r : ClassWideResets()) r();
}

void KeeperRegistry::Add(KeeperEntry entry) { Keepers().push_back(std::move(entry)); }
const std::vector<KeeperEntry>& KeeperRegistry::All() { return Keepers(); }

// ---- transform ----------------------------------------------------------------

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= childCount()) return nullptr;
    return children_[static_cast<size_t>(i)];
}

// Walks one name per level among direct children, taking the first match in sibling order without
// backtracking. "a/b" looks for "a" here, then "b" under it; "a/" ends at "a". An empty path gives
// null, not this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* c : at->children_)
            if (c->owner_.name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A root reports 0, the same as a first child.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetAsLastSibling() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    s.push_back(this);
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // Parenting under itself or a descendant would close a loop, and every walk up to the root
    // would then never end.
    if (newParent && newParent->IsChildOf(*this)) {
        Log("SetParent: refused, '" + newParent->owner_.name + "' is inside '" + owner_.name + "'");
        return;
    }
    // The world pose must be read before the links change, because it is computed through the old
    // parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    parent_ = newParent;
    GameObject::StructureChanged();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
        auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        // Divides out the new parent's scale: world scale 2 under a parent of 4 gives local 0.5. A
        // parent axis of 0 gives 0 instead of a division by zero.
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Told last, when links and pose are already final.
    owner_.runtime().ReparentObject(owner_, parent_);
}

// Scales, rotates, then offsets, and repeats in each parent. Unrotated at x = 1 with scale 2,
// local x 3 becomes 1 + 2 * 3 = 7.
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 v = localPosition + localRotation * Vector3::Scale(localScale, local);
    return parent_ ? parent_->TransformPoint(v) : v;
}

// Undoes TransformPoint from the root down, in reverse order: (7 - 1) / 2 = 3. An axis scaled to 0
// cannot be recovered and yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 v = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 r = localRotation.Inverse() * (v - localPosition);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(r.x, localScale.x), div(r.y, localScale.y), div(r.z, localScale.z)};
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vector3 p) { localPosition = parent_ ? parent_->InverseTransformPoint(p) : p; }

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

void Transform::SetRotation(Quaternion q) {
    localRotation = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q;
}

// Multiplies axis by axis up the chain; rotations between the levels are not taken into account.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    // Normalising keeps rounding from building up over repeated turns.
    if (worldSpace)
        SetRotation((q * rotation()).Normalized());
    else
        localRotation = (localRotation * q).Normalized();
}

// ---- game object ----------------------------------------------------------------

GameObject::GameObject(Runtime& rt, std::string n) : name(std::move(n)), rt_(rt) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (removed_ || activeSelf_ == active) return;
    activeSelf_ = active;
    rt_.ObjectActiveChanged(*this, active);
}

// Only the root's scene id counts, and a negative one marks the whole tree as persistent.
bool GameObject::IsPersistent() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->gameObject().sceneId_ < 0;
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    StructureChanged();
    // A removed object still takes ownership, so the returned pointer is valid, but the component
    // is marked removed and the runtime never hears of it.
    if (removed_) {
        raw->removed_ = true;
        return raw;
    }
    rt_.ComponentAttached(*raw);
    return raw;
}

// ---- component ------------------------------------------------------------------

void Component::SetEnabled(bool e) {
    if (enabled_ == e || removed_) return;
    enabled_ = e;
    runtime().ComponentEnabledChanged(*this, e);
}

void Component::Invoke(std::string name, float delay, std::function<void()> step) {
    runtime().ScheduleStep(*this, std::move(name), delay, std::move(step));
}

void Component::CancelInvoke(std::string_view name) { runtime().CancelSteps(*this, name, false); }
void Component::CancelInvoke() { runtime().CancelSteps(*this, {}, true); }
bool Component::IsInvoking(std::string_view name) const { return owner_->runtime().HasStep(*this, name); }

uint64_t Component::StartCoroutine(Routine routine) { return runtime().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(uint64_t id) { runtime().StopRoutines(*this, id, false); }
void Component::StopAllCoroutines() { runtime().StopRoutines(*this, 0, true); }

void Component::DefineIntOperation(std::string name, std::function<void(int)> op) {
    // Copied before name is moved away, for use in the log line.
    std::string label = name;
    DefineOperation(std::move(name), [label, op = std::move(op)](std::string_view a) {
        int value = 0;
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), value);
        // The whole text must be a number that fits an int: "12" passes, while "", "12x" and "+5"
        // are logged and the operation is not run.
        if (ec != std::errc() || end != a.data() + a.size()) {
            Log(label + ": аргумент \"" + std::string(a) + "\" не число");
            return;
        }
        op(value);
    });
}

// Redefining a name replaces its entry in place, so names stay unique within a component.
void Component::DefineOperation(std::string name, Operation op, bool hostCallable) {
    for (auto& o : operations_)
        if (o.name == name) {
            o.op = std::move(op);
            o.hostCallable = hostCallable;
            return;
        }
    operations_.push_back({std::move(name), std::move(op), hostCallable});
}

bool Component::HasOperation(std::string_view name) const {
    return std::any_of(operations_.begin(), operations_.end(), [&](auto& o) { return o.name == name; });
}

// True means the operation was found and invoked, not that it accepted the argument.
bool Component::CallOperation(std::string_view name, std::string_view argument, bool fromHost) {
    for (auto& o : operations_)
        if (o.name == name) {
            if (fromHost && !o.hostCallable) return false;
            // Running the copy keeps the closure alive if the call replaces this entry or makes
            // the vector reallocate.
            auto op = o.op;  // the operation may redefine itself
            op(argument);
            return true;
        }
    return false;
}

}  // namespace bs
