#pragma once
// What of the interface can be left out of a frame: pieces wholly off the screen, texts
// whose widest possible layout falls off it, and pieces buried under opaque rects drawn
// after them. Plain CPU code in phone pixels, origin bottom left; no GL here.
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bs::uicull {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    bool Inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    Box Grown(float left, float bottom, float right, float top) const {
        return {x0 - left, y0 - bottom, x1 + right, y1 + top};
    }
};

// Nothing of b falls on a screen of this size (an empty box shows nothing either).
bool OffScreen(const Box& b, Vector2 screen);

// The widest a text can lay out in `rect` at `em` phone pixels a character, lines
// aligned within it (-1 left, 0 centre, 1 right) and centred on the rect's height: the
// real texture always lies inside, whatever the font.
Box TextReach(std::string_view text, float em, int align, const Box& rect);

// Opaque rects met from the last drawn back to the first: a piece drawn before them is
// hidden when it lies under one of them, or outside what they leave open of the screen.
class Cover {
public:
    explicit Cover(Vector2 screen);
    // An opaque rect drawn after every piece still to be asked about.
    void Add(const Box& opaque);
    bool Hides(const Box& piece) const;
    // The bounding box of the screen left uncovered; empty when all of it is covered.
    const Box& open() const { return open_; }

private:
    void Shrink();

    std::vector<Box> rects_;
    Box open_;
    float minArea_ = 0;
};

}  // namespace bs::uicull
