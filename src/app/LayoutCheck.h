#pragma once
// The layout check: every text and button the interface shows now, in screen pixels,
// stays on the screen and clear of every other, unless it is drawn there on purpose.
//
// A pager (a scroll view's content) shows only the page nearest the view's middle; its
// neighbours rest beside it by design, wholly or partly past the edge.
//
// What counts as shown: an active, enabled text with ink (its glyphs' real extent, as
// the renderer lays them out), a button with a visible image of its own, an icon (an
// image the renderer draws as a shape, "Icon/Star" and the like; not the glows); any
// other image with colour is shown for the screen-edge rule only. Something wholly off the screen
// (a pager page or a closed panel at rest) or wholly under an opaque plain image drawn
// after it is not shown.
//
// What is on purpose: one element inside the other's object (a label in its button, an
// icon on a card); two elements of the same button (its label and its icon); an
// overlap hidden under an opaque image drawn between the two (a panel over the menu);
// and anything a LayoutIntent mark allows (see platform/LayoutIntent.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

// A text's drawn box at a pixel size and the rows its glyphs' ink covers, in pixels
// from the box's top; nullopt when nothing is drawn.
struct TextBox {
    float width = 0, height = 0;
    float inkTop = 0, inkBottom = 0;
};
using TextMeasure = std::function<std::optional<TextBox>(const std::string& text, int pixelSize)>;

struct LayoutElement {
    enum class Kind { Text, Button, Icon, Image };
    Kind kind = Kind::Text;
    std::string path;  // object names from the root, "Canvas/Panel/Label"
    Rect box;          // screen pixels, positive size
    int order = 0;     // draw order
    Ref<GameObject> object;
    Ref<GameObject> button;  // the button it belongs to (itself for a button), if any
};

struct LayoutFinding {
    enum class Kind { OffScreen, Overlap };
    Kind kind = Kind::Overlap;
    std::string first, second;  // object paths; `second` is empty for OffScreen
    Rect a, b;
    // One line: what, both paths and both boxes.
    std::string Describe() const;
};

class LayoutCheck {
public:
    // Without a measure, texts fall back to their rects.
    explicit LayoutCheck(TextMeasure measure = {}) : measure_(std::move(measure)) {}

    // Everything shown now, in draw order.
    std::vector<LayoutElement> Shown(Runtime& rt) const;
    std::vector<LayoutFinding> Check(Runtime& rt) const;

    float tolerance = 1.0f;  // pixels an overlap or a crossing may reach before it counts

private:
    TextMeasure measure_;
};

}  // namespace bs
