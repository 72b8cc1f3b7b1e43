/*
 * Lays out interface elements against a canvas, finds the object under the pointer, and turns
 * pointer state into press, click and drag events for the widgets. Layout is worked out afresh for
 * each query by climbing to the outermost canvas, so changes to fields take effect at once.
 * ProcessPointer chooses its targets at the press and keeps them until the release, while the
 * widgets react in their handlers. ScrollRect joins the two: drag events move its content, and its
 * Update measures the speed, then coasts or springs back.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

namespace {

// Per-axis scale and offset: how a rect transform's own layout space maps to canvas units.
struct Affine2 {
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
    Vector2 Apply(Vector2 p) const { return Vector2::Scale(p, scale) + offset; }
    // The corner is mapped and the size is merely scaled, so a negative scale yields a negative
    // width or height.
    Rect Apply(const Rect& r) const {
        Vector2 corner = Apply(Vector2{r.x, r.y});
        return {corner.x, corner.y, r.width * scale.x, r.height * scale.y};
    }
    // Applies this map first and `outer` second. Scale 2, offset 10 followed by scale 3, offset 1
    // gives scale 6, offset 31: the point 1 goes to 12, then 37.
    Affine2 Then(const Affine2& outer) const {
        return {Vector2::Scale(scale, outer.scale), outer.Apply(offset)};
    }
};

// A rect transform's layout: its unscaled rect and pivot point (what children lay out
// against) in its own space, and the map from that space to canvas units.
struct Layout {
    Rect rect;
    Vector2 pivotPoint;
    Affine2 toCanvas;
};

// Keeps climbing after a match, so the canvas nearest the top wins and a nested canvas never
// becomes the root. Null when there is none.
Canvas* OutermostCanvas(const GameObject& o) {
    Canvas* found = nullptr;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

// The screen in canvas units: 1920 x 1080 pixels at a factor of 1.5 is 1280 x 720.
Rect ScreenCanvasRect(const Canvas& root) {
    Vector2 screen = root.runtime().ui().screenSize();
    float s = root.scaleFactor();
    return {0, 0, screen.x / s, screen.y / s};
}

// Walks up to the root canvas, which covers the whole screen whatever its own fields say.
Layout LayoutOf(const GameObject& o, const Canvas& root) {
    // Ends the recursion with an identity map.
    if (&o == &root.gameObject()) {
        Rect r = ScreenCanvasRect(root);
        return {r, r.center(), {}};
    }
    // Ancestors without a RectTransform are passed over, so their scale and position play no part
    // in the layout.
    const Transform* up = o.transform().parent();
    while (up && &up->gameObject() != &root.gameObject() && !up->gameObject().GetComponent<RectTransform>())
        up = up->parent();
    Layout parent = up ? LayoutOf(up->gameObject(), root) : LayoutOf(root.gameObject(), root);

    const RectTransform* rt = o.GetComponent<RectTransform>();
    // A plain object stands in for its parent's rect unchanged; its own scale is not applied.
    if (!rt) return {parent.rect, parent.pivotPoint, parent.toCanvas};

    const Rect& p = parent.rect;
    // Anchors are fractions of the parent's unscaled rect. In a parent 400 wide, anchors 0 and 1
    // with a sizeDelta of -20 give a width of 380; a pivot of 0.5 then sits at 200 and the left
    // edge at 10.
    Vector2 amin{p.x + p.width * rt->anchorMin.x, p.y + p.height * rt->anchorMin.y};
    Vector2 amax{p.x + p.width * rt->anchorMax.x, p.y + p.height * rt->anchorMax.y};
    Vector2 size = (amax - amin) + rt->sizeDelta;
    Vector2 pivotPoint = amin + Vector2::Scale(amax - amin, rt->pivot) + rt->anchoredPosition;
    Vector2 corner = pivotPoint - Vector2::Scale(size, rt->pivot);

    // The transform's scale works about the pivot and carries down to the children.
    Vector3 ls = o.transform().localScale;
    Vector2 s{ls.x, ls.y};
    // The offset keeps the pivot in place. With the pivot at 200 and scale 2 it is -200, so 200
    // stays at 200 and 210 goes to 220.
    Affine2 own{s, pivotPoint - Vector2::Scale(pivotPoint, s)};
    // The rect is returned unscaled, because children lay out against it and pick up the scale
    // through the map.
    return {{corner.x, corner.y, size.x, size.y}, pivotPoint, own.Then(parent.toCanvas)};
}

// Sends one kind of event to every enabled component of `target` that takes it.
void DeliverTo(GameObject* target, unsigned bit, const PointerEvent& e) {
    // `bit` must be a single flag: a combined mask would pass the filter below but match no case
    // in the switch.
    if (!target) return;
    // A handler may add or remove components; walk a snapshot of weak handles.
    std::vector<Ref<Component>> handlers;
    for (auto& c : target->Components())
        if (c->InterfaceEvents() & bit) handlers.emplace_back(c.get());
    for (auto& h : handlers) {
        Component* c = h.get();
        // Checked again for each handler, as an earlier one may have destroyed or disabled this
        // component.
        if (!c || !c->isActiveAndEnabled()) continue;
        switch (bit) {
            case kPointerDown: c->OnPointerDown(e); break;
            case kPointerUp: c->OnPointerUp(e); break;
            case kPointerClick: c->OnPointerClick(e); break;
            case kBeginDrag: c->OnBeginDrag(e); break;
            case kDrag: c->OnDrag(e); break;
            case kEndDrag: c->OnEndDrag(e); break;
            default: break;
        }
    }
}

// Builds an event as if the pointer rested on the element's pivot: no motion, and the press at the
// same place.
PointerEvent EventAt(const Component& c) {
    auto* rt = c.gameObject().GetComponent<RectTransform>();
    Vector2 p = rt ? rt->ScreenPosition() : Vector2{};
    return {p, {}, p};
}

}  // namespace

// ---- Canvas ------------------------------------------------------------------

void DrawnCanvases(const Runtime& rt, std::vector<std::pair<Canvas*, GameObject*>>& out) {
    out.clear();
    // Canvases count here just when they sit on root objects; nested ones are not listed.
    for (GameObject* root : rt.RootObjects()) {
        if (!root->activeInHierarchy()) continue;
        Canvas* c = root->GetComponent<Canvas>();
        if (c && c->enabled()) out.push_back({c, root});
    }
    // The sort is stable so that canvases of equal order stay in the order of the root objects.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });
}

// The product of the vertical scales from the object up to the root canvas, whose own scale is
// left out as it is in the layout. A flipped element still gives a positive factor.
float ScaleUnderCanvas(const GameObject& o, const Canvas& root) {
    float s = 1;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        if (&t->gameObject() == &root.gameObject()) break;
        s *= std::fabs(t->localScale.y);
    }
    return s;
}

float Canvas::scaleFactor() const {
    Vector2 screen = runtime().ui().screenSize();
    Vector2 ref = referenceResolution;
    // Written as a negated test so that NaN sizes land here too. Without it the logarithms below
    // would give infinities or NaN.
    if (!(screen.x > 0 && screen.y > 0 && ref.x > 0 && ref.y > 0)) {
        // One flag serves all canvases, so the message appears once per run and not every frame.
        static bool told = false;
        if (!told) {
            told = true;
            Log("Canvas '" + gameObject().name + "': screen or reference size is not positive (" +
                std::to_string(screen.x) + "x" + std::to_string(screen.y) + ", reference " +
                std::to_string(ref.x) + "x" + std::to_string(ref.y) + "); the canvas is drawn unscaled");
        }
        return 1;
    }
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // clamp lets NaN through, hence the separate test on the raw field.
    if (std::isnan(matchWidthOrHeight)) match = 0.5f;
    // Blending logarithms makes doubling and halving cancel out: a screen twice as wide and half
    // as high as the reference gives 1 and -1, so a match of 0.5 yields a factor of 1, where a
    // plain average would give 1.25.
    float logW = std::log2(screen.x / ref.x);
    float logH = std::log2(screen.y / ref.y);
    return std::exp2(logW + (logH - logW) * match);
}

// ---- RectTransform -----------------------------------------------------------

Canvas* RectTransform::RootCanvas() const { return OutermostCanvas(gameObject()); }

// In canvas units with the scales applied. An element outside any canvas gets an empty rect.
Rect RectTransform::CanvasRect() const {
    Canvas* root = RootCanvas();
    if (!root) return {};
    Layout f = LayoutOf(gameObject(), *root);
    return f.toCanvas.Apply(f.rect);
}

Rect RectTransform::ScreenRect() const {
    Canvas* root = RootCanvas();
    if (!root) return {};
    Rect r = CanvasRect();
    float s = root->scaleFactor();
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vector2 RectTransform::ScreenPosition() const {
    Canvas* root = RootCanvas();
    if (!root) return {};
    Layout f = LayoutOf(gameObject(), *root);
    // An element's own scale does not move this point, since it works about the pivot; the scales
    // of its ancestors do.
    return f.toCanvas.Apply(f.pivotPoint) * root->scaleFactor();
}

// ---- Graphics ----------------------------------------------------------------

void Image::Fields(FieldVisitor& v) {
    v.Field("sprite", sprite ? sprite->name : std::string());
    v.Field("fillAmount", fillAmount);
    v.Field("raycastTarget", raycastTarget);
}

void Text::Fields(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("fontSize", fontSize);
    const char* align = alignment == Alignment::Left ? "Left" : alignment == Alignment::Right ? "Right" : "Center";
    v.Field("alignment", align);
    v.Field("raycastTarget", raycastTarget);
}

// ---- Button ------------------------------------------------------------------

void Button::OnPointerDown(const PointerEvent&) {
    // A press refused here leaves pressed_ false, so the matching pointer up calls no release
    // listeners.
    if (!interactable || !isActiveAndEnabled()) return;
    pressed_ = true;
    onPress.Invoke();
}

// No test of interactable here: a press that was announced must be let go even if the button was
// switched off meanwhile.
void Button::OnPointerUp(const PointerEvent&) { LetGo(); }

void Button::Update() {
    // A button made non-interactable while held lets go at its next update, without waiting for
    // the pointer.
    if (pressed_ && !interactable) LetGo();
}

void Button::LetGo() {
    // Once per press: a button that went away while held has let go already.
    if (!pressed_) return;
    // Cleared before the listeners run, so one that leads back here does not release twice.
    pressed_ = false;
    onRelease.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

// The driver's press reaches every handler on the button's object, as a finger would.
void Button::Press() { DeliverTo(&gameObject(), kPointerDown, EventAt(*this)); }

// The position is taken before the first delivery and the object is held weakly, because a pointer
// up handler may destroy the button. The click is sent without a hit test.
void Button::Release(bool click) {
    Ref<GameObject> self(&gameObject());
    PointerEvent e = EventAt(*this);
    DeliverTo(self.get(), kPointerUp, e);
    if (click) DeliverTo(self.get(), kPointerClick, e);
}

// ---- Toggle ------------------------------------------------------------------

void Toggle::SetIsOn(bool on, bool notify) {
    // The checkmark follows even when nothing changed or `notify` is false; listeners hear of real
    // changes alone.
    bool changed = isOn != on;
    isOn = on;
    if (checkmark) checkmark->SetActive(on);
    if (!notify || !changed) return;
    auto listeners = onValueChanged;  // a listener may change the list
    for (auto& f : listeners)
        if (f) f(on);
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (!interactable || !isActiveAndEnabled()) return;
    SetIsOn(!isOn);
}

void Toggle::Start() {
    // Brings the checkmark in line with an isOn that was set directly and not through SetIsOn.
    if (checkmark) checkmark->SetActive(isOn);
}

void Toggle::Fields(FieldVisitor& v) {
    v.Field("isOn", isOn);
    v.Field("interactable", interactable);
}

// ---- Slider ------------------------------------------------------------------

void Slider::SetValue(float v) {
    // NaN would pass through clamp and compare unequal to everything, so it would be stored and
    // reported as a change.
    if (std::isnan(v)) {
        Log("Slider '" + gameObject().name + "': value is not a number; kept at " + std::to_string(value_));
        return;
    }
    // The limits may be reversed, and clamp needs them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    float clamped = std::clamp(v, lo, hi);
    bool changed = clamped != value_;
    value_ = clamped;
    // Updated even for an unchanged value, so setting the same value again refreshes the bar after
    // the limits moved.
    if (fillRect) {
        fillRect->anchorMin.x = 0;
        fillRect->anchorMax.x = normalizedValue();
    }
    if (!changed) return;
    auto listeners = onValueChanged;  // a listener may change the list
    for (auto& f : listeners)
        if (f) f(clamped);
}

float Slider::normalizedValue() const {
    // The span keeps its sign, so reversed limits fill the other way: from 10 to 0, a value of 2.5
    // gives -7.5 / -10 = 0.75.
    float span = maxValue - minValue;
    if (span == 0) return 0;
    return std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::Fields(FieldVisitor& v) {
    v.Field("value", value_);
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("interactable", interactable);
}

// ---- UiSystem ----------------------------------------------------------------

GameObject* UiSystem::HitTest(Vector2 screenPoint) const {
    // Topmost wins: higher sortingOrder first, then later in depth-first order.
    GameObject* best = nullptr;
    int bestOrder = 0;
    uint64_t seq = 0, bestSeq = 0;

    // Visits parents before children and numbers the objects under a canvas as it goes, so a
    // larger number means drawn later. A switched-off object hides its whole subtree.
    std::function<void(GameObject&, Canvas*)> walk = [&](GameObject& o, Canvas* canvas) {
        if (!o.activeInHierarchy()) return;
        if (auto* own = o.GetComponent<Canvas>()) {
            if (!own->enabled()) return;  // a switched-off canvas shows nothing
            // The outermost canvas stays in force, so the sortingOrder of a nested canvas has no
            // say.
            if (!canvas) canvas = own;
        }
        if (canvas) {
            ++seq;
            bool hit = false;
            if (auto* rect = o.GetComponent<RectTransform>()) {
                for (auto* g : o.GetComponents<Graphic>()) {
                    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
                    hit = rect->ScreenRect().Contains(screenPoint);
                    // One usable graphic settles it, as all graphics of an object share the same
                    // rect.
                    break;
                }
            }
            // Order 5 with number 3 beats order 0 with number 40; numbers decide between equal
            // orders.
            if (hit && (!best || canvas->sortingOrder > bestOrder ||
                        (canvas->sortingOrder == bestOrder && seq > bestSeq))) {
                best = &o;
                bestOrder = canvas->sortingOrder;
                bestSeq = seq;
            }
        }
        // Children are tried even if the parent was missed, since they may reach outside its rect.
        for (auto* child : o.transform().children()) walk(child->gameObject(), canvas);
    };
    for (auto* root : rt_.RootObjects()) walk(*root, nullptr);
    return best;
}

// ---- ScrollRect --------------------------------------------------------------

namespace {

// A critically damped spring towards `target`; `speed` carries over between frames.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    // The floor keeps the division below finite for a zero or negative time.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) by a quotient that stays between 0 and 1 for x >= 0, so a long frame
    // settles the spring instead of throwing it out.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never past the target.
    if ((target - current > 0) == (result > target)) {
        result = target;
        speed = 0;
    }
    return result;
}

}  // namespace

void ScrollRect::OnBeginDrag(const PointerEvent&) {
    if (!content) return;
    dragging_ = true;
    // Taking hold of moving content stops it.
    velocity_ = {};
    lastPosition_ = content->anchoredPosition;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    if (!dragging_ || !content) return;
    Canvas* canvas = content->RootCanvas();
    float s = canvas ? canvas->scaleFactor() : 1.0f;
    if (!(s > 0)) s = 1.0f;
    // Pointer motion is in pixels and the content moves in canvas units: 30 pixels at a factor of
    // 1.5 move it by 20.
    Vector2 d = e.delta / s;
    if (horizontal) content->anchoredPosition.x += d.x;
    if (vertical) content->anchoredPosition.y += d.y;
}

void ScrollRect::OnEndDrag(const PointerEvent&) {
    if (!dragging_) return;
    dragging_ = false;
    // Motion delivered in the release frame counts towards the flick.
    float dt = runtime().time.deltaTime;
    // If nothing moved since the last Update, the speed measured there stands; a zero dt would
    // make the division meaningless.
    if (content && dt > 0 && content->anchoredPosition != lastPosition_)
        velocity_ = (content->anchoredPosition - lastPosition_) / dt;
    // Without inertia nothing carries past the release, not even into the pull-back.
    if (!inertia) velocity_ = {};
}

void ScrollRect::OnDisable() {
    // With the flag cleared, later drag events of the same gesture are ignored if the component
    // comes back on.
    dragging_ = false;
    velocity_ = {};
}

// The shift that would bring the content back into place, zero on an axis that needs none. For a
// view from 0 to 100 and content from -150 to 50, the far edge falls short and the result is 50.
Vector2 ScrollRect::OutOfBounds() const {
    auto* own = gameObject().GetComponent<RectTransform>();
    if (!content || !own) return {};
    Rect view = own->CanvasRect();
    Rect c = content->CanvasRect();
    auto axis = [](float vMin, float vSize, float cMin, float cSize) {
        float vMax = vMin + vSize, cMax = cMin + cSize;
        // Content narrower than the view is held at the view's start.
        if (cSize < vSize) return vMin - cMin;
        if (cMin > vMin) return vMin - cMin;
        if (cMax < vMax) return vMax - cMax;
        return 0.0f;
    };
    // Mirrored content has a negative size, so its true start is the smaller end and its length
    // the absolute value.
    return {axis(view.x, std::abs(view.width), std::min(c.x, c.x + c.width), std::abs(c.width)),
            axis(view.y, std::abs(view.height), std::min(c.y, c.y + c.height), std::abs(c.height))};
}

void ScrollRect::Update() {
    if (!content) return;
    float dt = runtime().time.deltaTime;
    if (dragging_) {
        // Speed is measured from the distance covered since the last update: 12 units in 0.02 s is
        // 600 per second. OnEndDrag leaves it behind as the flick.
        if (dt > 0) velocity_ = (content->anchoredPosition - lastPosition_) / dt;
        lastPosition_ = content->anchoredPosition;
        return;
    }
    // While game time stands still the content rests too, and its speed is kept for later.
    if (dt <= 0) return;
    Vector2 offset = OutOfBounds();
    Vector2 pos = content->anchoredPosition;
    auto step = [&](bool enabled, float& p, float& v, float off) {
        if (!enabled) {
            v = 0;
            return;
        }
        if (off != 0) {
            // The target is worked out anew each frame. The flick's speed feeds the spring, so
            // content may run further out before it returns.
            p = SmoothDamp(p, p + off, v, elasticity, dt);
        } else if (inertia) {
            // Raising the rate to dt makes the slowdown independent of the frame rate: at a rate
            // of 0.25, two half-second frames keep 0.5 each, which is 0.25 for the second.
            v *= std::pow(decelerationRate, dt);
            if (std::abs(v) < 1) v = 0;
            p += v * dt;
        } else {
            v = 0;
        }
    };
    step(horizontal, pos.x, velocity_.x, offset.x);
    step(vertical, pos.y, velocity_.y, offset.y);
    content->anchoredPosition = pos;
    // The next drag or release measures from here, so this has to follow motion made without a
    // pointer too.
    lastPosition_ = pos;
}

void ScrollRect::Fields(FieldVisitor& v) {
    v.Field("horizontal", horizontal);
    v.Field("vertical", vertical);
    v.Field("inertia", inertia);
    v.Field("decelerationRate", decelerationRate);
    v.Field("elasticity", elasticity);
}

// Climbs from the hit object to the nearest one with an enabled component that takes one of the
// bits, so a press on a label reaches the button around it. Here a combined mask is allowed.
GameObject* UiSystem::HandlerFor(GameObject* hit, unsigned bit) const {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject().Components())
            if ((c->InterfaceEvents() & bit) && c->isActiveAndEnabled()) return &t->gameObject();
    return nullptr;
}

void UiSystem::Deliver(GameObject* target, unsigned bit, const PointerEvent& e) { DeliverTo(target, bit, e); }

void UiSystem::ProcessPointer(const Input& input) {
    Vector2 pos = input.mousePosition();

    if (input.GetMouseButtonDown()) {
        GameObject* hit = HitTest(pos);
        // The three targets are found separately: a button inside a scroll list can take the press
        // and click while the list takes the drag. They stay fixed even if the pointer leaves
        // them.
        pressTarget_ = HandlerFor(hit, kPointerDown);
        clickTarget_ = HandlerFor(hit, kPointerClick);
        dragTarget_ = HandlerFor(hit, kBeginDrag | kDrag | kEndDrag);
        dragging_ = false;
        pressPosition_ = lastPosition_ = pos;
        lastDelta_ = {};
        Deliver(pressTarget_.get(), kPointerDown, {pos, {}, pos});
        return;
    }

    if (input.GetMouseButton()) {
        Vector2 delta = pos - lastPosition_;
        if (!dragging_) {
            // lastPosition_ is left at the press until the threshold is passed. With a threshold
            // of 10 and motion to 6 and then 12, the first delta is the full 12.
            if (!dragTarget_ || (pos - pressPosition_).Length() <= dragThreshold) return;
            dragging_ = true;
            lastPosition_ = pos;
            lastDelta_ = delta;
            PointerEvent e{pos, delta, pressPosition_};
            // The motion that starts a drag is also its first drag step, so the steps
            // add up to the whole motion from the press.
            Deliver(dragTarget_.get(), kBeginDrag, e);
            Deliver(dragTarget_.get(), kDrag, e);
            return;
        }
        if (delta == Vector2{}) return;
        lastPosition_ = pos;
        lastDelta_ = delta;
        Deliver(dragTarget_.get(), kDrag, {pos, delta, pressPosition_});
        return;
    }

    if (!input.GetMouseButtonUp()) return;

    Vector2 delta = pos - lastPosition_;
    if (dragging_ && delta != Vector2{}) {
        // Motion in the release frame still belongs to the drag.
        lastPosition_ = pos;
        lastDelta_ = delta;
        Deliver(dragTarget_.get(), kDrag, {pos, delta, pressPosition_});
    }
    // On release the order is the last drag step, pointer up, end of drag, then click.
    Deliver(pressTarget_.get(), kPointerUp, {pos, delta, pressPosition_});
    if (dragging_) Deliver(dragTarget_.get(), kEndDrag, {pos, lastDelta_, pressPosition_});

    // The gesture's state is copied and cleared first, so a click handler finds no press in
    // progress.
    Ref<GameObject> click = clickTarget_;
    bool dragged = dragging_;
    pressTarget_.reset();
    clickTarget_.reset();
    dragTarget_.reset();
    dragging_ = false;
    // A click needs a gesture that never became a drag and a release over something that leads to
    // the same click handler as the press did.
    if (!dragged && click && HandlerFor(HitTest(pos), kPointerClick) == click.get())
        Deliver(click.get(), kPointerClick, {pos, delta, pressPosition_});
}

// A forgotten target gets nothing more from the gesture, since deliveries to null are dropped; the
// other targets carry on.
void UiSystem::Forget(GameObject& o) {
    if (pressTarget_ == &o) pressTarget_.reset();
    if (clickTarget_ == &o) clickTarget_.reset();
    if (dragTarget_ == &o) dragTarget_.reset();
}

}  // namespace bs
