#pragma once
// The interface layer: rect transforms in a canvas scaled from a 1080 x 1920 reference,
// texts, images, sliders, toggles and buttons, hit-tested against the pointer.
// Screen points are pixels with the origin at the bottom left.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

class Input;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: bottom-left corner
    bool Contains(Vector2 p) const {
        float x0 = std::min(x, x + width), x1 = std::max(x, x + width);
        float y0 = std::min(y, y + height), y1 = std::max(y, y + height);
        return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// A picture shown by an image; drawn by name.
struct Sprite {
    std::string name;
};
using SpriteRef = std::shared_ptr<const Sprite>;
inline SpriteRef MakeSprite(std::string name) {
    return std::make_shared<const Sprite>(Sprite{std::move(name)});
}

// A list of listeners, like a button's click.
class UiEvent {
public:
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke() const {
        auto copy = listeners_;  // a listener may change the list
        for (auto& f : copy) f();
    }
    size_t size() const { return listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
};

struct PointerEvent {
    Vector2 position;       // screen pixels
    Vector2 delta;          // motion since the previous event, screen pixels
    Vector2 pressPosition;  // where the press began
};

// Which pointer events a component takes (Component::InterfaceEvents).
enum InterfaceEventBits : unsigned {
    kPointerDown = 1u << 0,
    kPointerUp = 1u << 1,
    kPointerClick = 1u << 2,
    kBeginDrag = 1u << 3,
    kDrag = 1u << 4,
    kEndDrag = 1u << 5,
};

class Canvas : public Component {
public:
    Vector2 referenceResolution{1080, 1920};
    // 0 matches the width, 1 the height; between them a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    // Canvas units to screen pixels.
    float scaleFactor() const;
};

// The root canvases that are drawn, in drawing order: by sorting order, then as found.
void DrawnCanvases(const Runtime& rt, std::vector<std::pair<Canvas*, GameObject*>>& out);
// The product of the y scales from an object up to its root canvas, the canvas's own left
// out: a text grows with its parents.
float ScaleUnderCanvas(const GameObject& o, const Canvas& root);

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};  // negative sizes are kept

    // Own rect in canvas units, bottom-left origin of the root canvas.
    Rect CanvasRect() const;
    // Own rect in screen pixels.
    Rect ScreenRect() const;
    // The pivot in screen pixels.
    Vector2 ScreenPosition() const;
    Canvas* RootCanvas() const;

    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Stretches over the whole parent.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;
};

// Sprites the renderer draws by name (icons and shapes; a name it does not know is
// drawn as the plain rect): "Icon/Star", "Icon/Heart", "Icon/Pause", "Icon/Play",
// "Icon/Sound", "Icon/SoundOff", "Icon/Music", "Icon/MusicOff", "Icon/Leaderboard",
// "Icon/Settings", "Icon/Lock", "Icon/Video", "Icon/Hand", "Icon/Arrow", "Icon/Check",
// "Icon/Close", "Icon/Clock", "Icon/Plus", "Icon/Gift", "Logo", "EdgeGlow", "Glow".
// Icons keep their shape inside the rect, tinted by the colour: "Icon/Arrow" points right,
// "Icon/Hand" points up, "Logo" is a ribbon twice as wide as high; the object's z rotation
// turns an icon and a negative width or height mirrors it. A pressed button is drawn
// darker and a little smaller, with everything on it.
class Image : public Graphic {
public:
    SpriteRef sprite;
    float fillAmount = 1;
    float cornerRadius = 0;  // canvas units; a rounded rect when above 0 (plain images only)
    bool shadow = false;     // a soft drop shadow under the image
    void Fields(FieldVisitor& v) override;
};

class Text : public Graphic {
public:
    enum class Alignment { Left, Center, Right };
    std::string text;
    int fontSize = 48;
    Alignment alignment = Alignment::Center;
    Text() { raycastTarget = false; }
    void Fields(FieldVisitor& v) override;
};

class Selectable : public Component {
public:
    bool interactable = true;
};

// Press, release and click hooks; the click follows a release over the same button.
// Every press gets exactly one release: a held button that is hidden (its object or a
// parent deactivated, or removed), switched off or made not interactable lets go then.
class Button : public Selectable {
public:
    UiEvent onClick;
    UiEvent onPress;
    UiEvent onRelease;
    bool isPressed() const { return pressed_; }

    unsigned InterfaceEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override;
    void OnPointerClick(const PointerEvent&) override;
    void OnDisable() override { LetGo(); }
    // Notices `interactable` turned off under a held press.
    void Update() override;
    // The driver's press and release of a button by name.
    void Press();
    void Release(bool click);

private:
    void LetGo();

    bool pressed_ = false;
};

class Toggle : public Selectable {
public:
    bool isOn = true;
    Ref<GameObject> checkmark;  // shown while on
    std::vector<std::function<void(bool)>> onValueChanged;

    void SetIsOn(bool on, bool notify = true);
    unsigned InterfaceEvents() const override { return kPointerClick; }
    void OnPointerClick(const PointerEvent&) override;
    void Start() override;
    void Fields(FieldVisitor& v) override;
};

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    float value() const { return value_; }
    void SetValue(float v);  // clamped to [minValue, maxValue]
    float normalizedValue() const;
    Ref<RectTransform> fillRect;  // drawn to the value's share of the slider
    std::vector<std::function<void(float)>> onValueChanged;
    void Fields(FieldVisitor& v) override;

private:
    float value_ = 0;
};

// A scroll view: drags on its own object move the content on the enabled axes; after a
// release the content glides on and is pulled back until it covers the view again.
class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed kept after one second
    float elasticity = 0.1f;          // seconds the pull-back takes, roughly

    Vector2 velocity() const { return velocity_; }  // canvas units per second
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }

    unsigned InterfaceEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void Update() override;
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;

private:
    // How far the content must move, per axis, to cover the view again.
    Vector2 OutOfBounds() const;

    Vector2 velocity_;
    Vector2 lastPosition_;
    bool dragging_ = false;
};

// Routes pointer input to the interface: hit tests, press, release, click, drag.
class UiSystem {
public:
    explicit UiSystem(Runtime& rt) : rt_(rt) {}

    Vector2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vector2 s) { screenSize_ = s; }

    // The topmost raycast target under a screen point, or null.
    GameObject* HitTest(Vector2 screenPoint) const;
    // Phase 1 of the frame: turns this frame's pointer state into events.
    void ProcessPointer(const Input& input);
    // Drops press and drag targets that belong to removed objects.
    void Forget(GameObject& o);

    // Pixels the pointer must move before a press becomes a drag.
    float dragThreshold = 10;

private:
    GameObject* HandlerFor(GameObject* hit, unsigned bit) const;
    void Deliver(GameObject* target, unsigned bit, const PointerEvent& e);

    Runtime& rt_;
    Vector2 screenSize_{1080, 1920};
    Ref<GameObject> pressTarget_;
    Ref<GameObject> clickTarget_;
    Ref<GameObject> dragTarget_;
    bool dragging_ = false;
    Vector2 pressPosition_;
    Vector2 lastPosition_;
    Vector2 lastDelta_;  // the drag-end event repeats it
};

}  // namespace bs
