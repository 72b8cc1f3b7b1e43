/*
 * Walks the drawn canvases into one list of elements (texts, buttons, icons, other images) and one
 * list of opaque covers, then keeps the elements that can be seen. Collect numbers both lists from
 * a single draw counter, so "drawn after" is a comparison of two orders from the same scan.
 * ShownOf drops what lies off the screen or under a later cover. Check runs on what is left: first
 * each box against the screen edges, then the boxes pair by pair, with LayoutIntent marks able to
 * excuse either finding.
 */
#include "app/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>

#include "platform/LayoutIntent.h"

namespace bs {
namespace {

// An opaque image that can hide things; its order comes from the same counter as
// LayoutElement::order.
struct Cover {
    Rect box;
    float radius = 0;  // screen pixels
    int order = 0;
    Ref<GameObject> object;
};

// A negative size is flipped to a positive one over the same area: x 10 with width -4 becomes x 6
// with width 4. The tests below rely on positive sizes.
Rect Normalized(const Rect& r) {
    return {std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), std::fabs(r.width), std::fabs(r.height)};
}

// Boxes that are apart give a size of 0, not a negative one: spans 0..10 and 15..20 give x0 = 15
// and x1 = 10, so width 0. Callers must test the size, as x and y mean nothing then.
Rect Intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool InsideRounded(const Cover& c, Vector2 p) {
    const Rect& r = c.box;
    if (p.x < r.x || p.x > r.x + r.width || p.y < r.y || p.y > r.y + r.height) return false;
    // The radius is held to half the shorter side; a larger one would cross the clamp bounds
    // below.
    const float rad = std::min({c.radius, r.width * 0.5f, r.height * 0.5f});
    if (rad <= 0) return true;
    // Takes the nearest point of the rect shrunk by the radius and measures from there, so only
    // the corner zones can fail. In a 100x40 box at 0,0 with radius 10, (3,3) gives 49 + 49 = 98
    // and is inside, while (0,0) gives 200 against 100 and is outside. The small addend absorbs
    // float rounding on the arc.
    const float cx = std::clamp(p.x, r.x + rad, r.x + r.width - rad);
    const float cy = std::clamp(p.y, r.y + rad, r.y + r.height - rad);
    const float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= rad * rad + 1e-3f;
}

// A rounded rect is convex: a box whose corners lie inside it lies inside it.
bool Covers(const Cover& c, const Rect& r) {
    return InsideRounded(c, {r.x, r.y}) && InsideRounded(c, {r.x + r.width, r.y}) &&
           InsideRounded(c, {r.x, r.y + r.height}) && InsideRounded(c, {r.x + r.width, r.y + r.height});
}

// An object counts as within itself; a null `o` or `root` gives false.
bool IsWithin(const GameObject* o, const GameObject* root) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (&t->gameObject() == root) return true;
    return false;
}

// Images the renderer draws as an icon or a shape rather than as their plain rect.
bool DrawnAsShape(const GameObject& o, const std::string& sprite) {
    for (const char* n : {"StarIcon", "HeartIcon", "BigHeart"})
        if (sprite == n || o.name == n) return true;
    for (const char* prefix : {"Icon/", "sound_", "music_"})
        if (sprite.rfind(prefix, 0) == 0) return true;
    return sprite == "Logo" || sprite == "EdgeGlow" || sprite == "Glow";
}

std::string PathOf(const GameObject& o) {
    std::string path = o.name;
    for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

// The text's scale as the renderer takes it: the canvas's, times the objects' own.
float TextScale(const GameObject& o, const Canvas& root) { return root.scaleFactor() * ScaleUnderCanvas(o, root); }

// A mark on the object or on an ancestor is enough; a disabled mark is passed over and the climb
// goes on.
bool Bleeds(const GameObject* o) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
        const auto* mark = t->gameObject().GetComponent<LayoutIntent>();
        if (mark && mark->isActiveAndEnabled() && mark->bleeds) return true;
    }
    return false;
}

// Looks at the marks above `o` only, so Check asks in both directions. A mark without `over`
// allows an overlap with anything; one with `over` allows it only with that object and what lies
// inside it, and if that does not match, marks higher up are still tried.
bool OverlapAllowedBy(const GameObject* o, const GameObject* other) {
    for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
        const auto* mark = t->gameObject().GetComponent<LayoutIntent>();
        if (!mark || !mark->isActiveAndEnabled() || !mark->overlaps) continue;
        if (!mark->over || IsWithin(other, mark->over.get())) return true;
    }
    return false;
}

// The nearest enabled Selectable at or above the object; a disabled one does not stop the climb.
GameObject* OwningButton(GameObject& o) {
    for (Transform* t = &o.transform(); t; t = t->parent()) {
        auto* b = t->gameObject().GetComponent<Selectable>();
        if (b && b->isActiveAndEnabled()) return &t->gameObject();
    }
    return nullptr;
}

struct Scan {
    std::vector<LayoutElement> elements;
    std::vector<Cover> covers;
};

Scan Collect(Runtime& rt, const TextMeasure& measure) {
    Scan scan;
    // The renderer's order: canvases by sorting order, then depth first.
    std::vector<std::pair<Canvas*, GameObject*>> roots;
    DrawnCanvases(rt, roots);
    // A pager shows the page nearest its middle; the others rest beside it by design.
    std::set<const GameObject*> resting;
    // Puts every active page into `resting`, then takes the nearest one out again. On equal
    // distances the earlier child stays, and with no active page the erase of null changes
    // nothing.
    for (ScrollRect* scroll : rt.FindObjectsOfType<ScrollRect>()) {
        const auto* view = scroll->gameObject().GetComponent<RectTransform>();
        if (!scroll->gameObject().activeInHierarchy() || !scroll->content || !view) continue;
        const Vector2 middle = view->ScreenRect().center();
        const GameObject* nearest = nullptr;
        float nearestDistance = 0;
        for (Transform* child : scroll->content->transform().children()) {
            const auto* rect = child->gameObject().GetComponent<RectTransform>();
            if (!rect || !child->gameObject().activeInHierarchy()) continue;
            resting.insert(&child->gameObject());
            const Vector2 c = rect->ScreenRect().center();
            const float d = (c.x - middle.x) * (c.x - middle.x) + (c.y - middle.y) * (c.y - middle.y);
            if (!nearest || d < nearestDistance) {
                nearest = &child->gameObject();
                nearestDistance = d;
            }
        }
        resting.erase(nearest);
    }
    int order = 0;
    std::function<void(GameObject&, Canvas&)> walk = [&](GameObject& o, Canvas& root) {
        // Returning here leaves out the whole subtree, which is how a resting page takes its
        // contents with it.
        if (!o.activeInHierarchy() || resting.count(&o)) return;
        if (auto* own = o.GetComponent<Canvas>(); own && !own->enabled()) return;
        if (auto* rect = o.GetComponent<RectTransform>()) {
            const Rect r = Normalized(rect->ScreenRect());
            bool buttonSeen = false;
            for (auto& comp : o.Components()) {
                if (!comp->isActiveAndEnabled()) continue;
                if (auto* image = dynamic_cast<Image*>(comp.get())) {
                    // The number is taken before the visibility test, so unseen images leave gaps;
                    // orders are only compared, never used as indexes.
                    const int at = order++;
                    if (image->color.a <= 0) continue;
                    const std::string sprite = image->sprite ? image->sprite->name : std::string();
                    const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                    // A partly filled image covers its left part only: width 200 at fill 0.25
                    // covers 50 pixels.
                    const Rect filled{r.x, r.y, r.width * fill, r.height};
                    if (image->color.a >= 0.99f && !DrawnAsShape(o, sprite))
                        scan.covers.push_back({filled, image->cornerRadius * root.scaleFactor(), at, &o});
                    LayoutElement e;
                    e.path = PathOf(o);
                    e.box = filled;
                    e.order = at;
                    e.object = &o;
                    e.button = OwningButton(o);
                    const bool icon = DrawnAsShape(o, sprite) && sprite != "EdgeGlow" && sprite != "Glow";
                    // Only the object's first visible image stands for its button, and only while
                    // its Selectable is enabled; further images on it become icons or plain
                    // images.
                    e.kind = !buttonSeen && o.GetComponent<Selectable>() && e.button.get() == &o
                                 ? LayoutElement::Kind::Button
                             : icon ? LayoutElement::Kind::Icon
                                    : LayoutElement::Kind::Image;
                    if (e.kind == LayoutElement::Kind::Button) {
                        // A button keeps its whole rect whatever the fill, while its cover above
                        // keeps the filled part.
                        e.box = r;
                        buttonSeen = true;
                    }
                    scan.elements.push_back(std::move(e));
                } else if (auto* label = dynamic_cast<Text*>(comp.get())) {
                    const int at = order++;
                    if (label->text.empty() || label->color.a <= 0) continue;
                    Rect box = r;
                    if (measure) {
                        const float px = static_cast<float>(label->fontSize) * TextScale(o, root);
                        // Written as a negation so that NaN is refused too, before the rounding
                        // below.
                        if (!(px > 0) || !std::isfinite(px)) continue;
                        const auto m = measure(label->text, std::clamp(static_cast<int>(std::lround(px)), 4, 400));
                        if (!m || m->inkBottom <= m->inkTop) continue;  // nothing drawn, or only spaces
                        // A text wider than its rect spills out according to its alignment: 80
                        // pixels centred in a rect at x 100 with width 50 start at 85.
                        const float tx = label->alignment == Text::Alignment::Left    ? r.x
                                         : label->alignment == Text::Alignment::Right ? r.x + r.width - m->width
                                                                                      : r.x + (r.width - m->width) * 0.5f;
                        // Screen y grows upwards, but the ink rows count down from the text's top.
                        // With r.y 100, height 40, text height 20 and ink rows 4 to 16, top is 130
                        // and the ink spans 114 to 126.
                        const float top = r.y + (r.height + m->height) * 0.5f;
                        box = {tx, top - m->inkBottom, m->width, m->inkBottom - m->inkTop};
                    }
                    LayoutElement e;
                    e.kind = LayoutElement::Kind::Text;
                    e.path = PathOf(o);
                    e.box = box;
                    e.order = at;
                    e.object = &o;
                    e.button = OwningButton(o);
                    scan.elements.push_back(std::move(e));
                }
            }
        }
        // Children come after their parent's own images and texts, so they get higher orders and
        // can cover them.
        for (Transform* child : o.transform().children()) walk(child->gameObject(), root);
    };
    for (auto& [canvas, root] : roots) walk(*root, *canvas);
    return scan;
}

// Hidden where an opaque image drawn after it, not part of it, lies over the whole box.
bool Hidden(const std::vector<Cover>& covers, const Rect& box, int after, int before, const GameObject* own) {
    // One cover must hide the whole box alone; two side by side do not add up. Both order bounds
    // are exclusive.
    for (const Cover& c : covers)
        if (c.order > after && c.order < before && !IsWithin(c.object.get(), own) && Covers(c, box)) return true;
    return false;
}

std::string Box(const Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.0f,%.0f %.0fx%.0f]", r.x, r.y, r.width, r.height);
    return buf;
}

}  // namespace

std::string LayoutFinding::Describe() const {
    if (kind == Kind::OffScreen) return "off screen: " + first + " " + Box(a);
    return "overlap: " + first + " " + Box(a) + " and " + second + " " + Box(b);
}

namespace {

// Moves the shown elements out of the scan but leaves its covers, which Check still needs for the
// overlaps.
std::vector<LayoutElement> ShownOf(Scan& scan, Vector2 size) {
    const Rect screen{0, 0, size.x, size.y};
    std::vector<LayoutElement> shown;
    for (auto& e : scan.elements) {
        const Rect on = Intersection(e.box, screen);
        if (on.width <= 0 || on.height <= 0) continue;
        // A button is hidden under things other than its own parts.
        const GameObject* own = e.button ? e.button.get() : e.object.get();
        // INT32_MAX sets no upper limit, so any later cover counts.
        if (Hidden(scan.covers, e.box, e.order, INT32_MAX, own)) continue;
        shown.push_back(std::move(e));
    }
    return shown;
}

}  // namespace

std::vector<LayoutElement> LayoutCheck::Shown(Runtime& rt) const {
    Scan scan = Collect(rt, measure_);
    return ShownOf(scan, rt.ui().screenSize());
}

std::vector<LayoutFinding> LayoutCheck::Check(Runtime& rt) const {
    Scan scan = Collect(rt, measure_);
    const std::vector<LayoutElement> shown = ShownOf(scan, rt.ui().screenSize());
    const Vector2 size = rt.ui().screenSize();
    std::vector<LayoutFinding> findings;
    for (const auto& e : shown) {
        const Rect& b = e.box;
        // With a tolerance of 1, a box starting at x -0.6 passes and one at -1.5 is reported.
        const bool inside = b.x >= -tolerance && b.y >= -tolerance && b.x + b.width <= size.x + tolerance &&
                            b.y + b.height <= size.y + tolerance;
        if (!inside && !Bleeds(e.object.get())) findings.push_back({LayoutFinding::Kind::OffScreen, e.path, {}, b, {}});
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto& a = shown[i];
        if (a.kind == LayoutElement::Kind::Image) continue;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const auto& b = shown[j];
            if (b.kind == LayoutElement::Kind::Image) continue;
            const Rect both = Intersection(a.box, b.box);
            // Both sides of the shared area must exceed the tolerance, so a strip of 50x0.8 is let
            // through.
            if (both.width <= tolerance || both.height <= tolerance) continue;
            const GameObject* ao = a.object.get();
            const GameObject* bo = b.object.get();
            if (IsWithin(ao, bo) || IsWithin(bo, ao)) continue;
            // The null test matters: without it, two elements that belong to no button would
            // compare equal and their overlap would be lost.
            if (a.button && a.button == b.button) continue;
            if (OverlapAllowedBy(ao, bo) || OverlapAllowedBy(bo, ao)) continue;
            const auto& first = a.order < b.order ? a : b;
            const auto& second = a.order < b.order ? b : a;
            const GameObject* own = first.button ? first.button.get() : first.object.get();
            // Only the shared area has to be hidden, by a cover drawn between the two: with orders
            // 3 and 9, a panel at 5 can separate them, one at 12 cannot.
            if (Hidden(scan.covers, both, first.order, second.order, own)) continue;
            findings.push_back({LayoutFinding::Kind::Overlap, first.path, second.path, first.box, second.box});
        }
    }
    return findings;
}

}  // namespace bs
