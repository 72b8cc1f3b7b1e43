#include "backend/gl/UiCull.h"

#include <algorithm>

namespace bs::uicull {
namespace {

// Enough to cover the large panels that hide whole screens; small opaque keys hide
// little and would only cost time.
constexpr size_t kMaxRects = 48;
constexpr float kMinShare = 0.01f;  // of the screen's area

// No glyph of the game's fonts is wider than an em and a fifth, nor a line taller than
// 1.6 em; two pixels more all round for the snap to whole framebuffer pixels.
constexpr float kGlyphWidth = 1.2f;
constexpr float kLineHeight = 1.6f;
constexpr float kSnap = 2;

}  // namespace

bool OffScreen(const Box& b, Vector2 screen) {
    return b.empty() || !b.Meets(Box{0, 0, screen.x, screen.y});
}

Box TextReach(std::string_view text, float em, int align, const Box& rect) {
    int lines = 1, widest = 0, run = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            ++lines;
            run = 0;
            continue;
        }
        if ((c & 0xC0) != 0x80) widest = std::max(widest, ++run);  // a character starts
    }
    const float w = static_cast<float>(widest) * em * kGlyphWidth;
    const float h = static_cast<float>(lines) * em * kLineHeight;
    const float midY = (rect.y0 + rect.y1) * 0.5f;
    float x0 = (rect.x0 + rect.x1 - w) * 0.5f;
    if (align < 0) x0 = rect.x0;
    if (align > 0) x0 = rect.x1 - w;
    return Box{x0, midY - h * 0.5f, x0 + w, midY + h * 0.5f}.Grown(kSnap, kSnap, kSnap, kSnap);
}

Cover::Cover(Vector2 screen) : open_{0, 0, screen.x, screen.y}, minArea_(kMinShare * screen.x * screen.y) {}

void Cover::Add(const Box& opaque) {
    // A rect outside the open part hides only what is hidden already.
    if (open_.empty() || !opaque.Meets(open_)) return;
    const float area = (opaque.x1 - opaque.x0) * (opaque.y1 - opaque.y0);
    if (area < minArea_) return;
    if (rects_.size() >= kMaxRects) {
        // Keep the larger ones.
        auto smallest = std::min_element(rects_.begin(), rects_.end(), [](const Box& a, const Box& b) {
            return (a.x1 - a.x0) * (a.y1 - a.y0) < (b.x1 - b.x0) * (b.y1 - b.y0);
        });
        if ((smallest->x1 - smallest->x0) * (smallest->y1 - smallest->y0) >= area) return;
        *smallest = opaque;
    } else {
        rects_.push_back(opaque);
    }
    Shrink();
}

// A rect across the whole open width (or height) that reaches over one of its edges
// moves that edge; one shrink can let another rect reach, so it repeats until still.
void Cover::Shrink() {
    for (bool moved = true; moved && !open_.empty();) {
        moved = false;
        for (const Box& r : rects_) {
            if (!r.Meets(open_)) continue;
            const bool acrossX = r.x0 <= open_.x0 && r.x1 >= open_.x1;
            const bool acrossY = r.y0 <= open_.y0 && r.y1 >= open_.y1;
            Box next = open_;
            if (acrossX && r.y0 <= open_.y0) next.y0 = r.y1;
            else if (acrossX && r.y1 >= open_.y1) next.y1 = r.y0;
            else if (acrossY && r.x0 <= open_.x0) next.x0 = r.x1;
            else if (acrossY && r.x1 >= open_.x1) next.x1 = r.x0;
            if (next.x0 != open_.x0 || next.y0 != open_.y0 || next.x1 != open_.x1 || next.y1 != open_.y1) {
                open_ = next;
                moved = true;
                if (open_.empty()) return;
            }
        }
    }
}

bool Cover::Hides(const Box& piece) const {
    if (!piece.Meets(open_)) return true;
    return std::any_of(rects_.begin(), rects_.end(), [&](const Box& r) { return piece.Inside(r); });
}

}  // namespace bs::uicull
