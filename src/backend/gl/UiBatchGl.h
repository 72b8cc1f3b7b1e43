#pragma once
// The interface layer's own draw: coloured, textured quads in one stream, a run of quads
// on the same texture drawn with one call. The software rasteriser pays per draw call, so
// the skin's shadows, lips, faces and icons share one atlas and one call where they can.
#include <vector>

#include "backend/gl/UiCull.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace bs {

class UiBatchGl {
public:
    // Needs the GL context current; false with a log line (the interface is then not drawn).
    bool Init();
    void Release();
    bool ready() const { return ready_; }

    void Begin();
    // Corners bottom-left, bottom-right, top-right, top-left, in phone pixels; texture 0,
    // or a u below 0, draws the plain colour without a fetch per pixel.
    void Quad(const Vector2 corners[4], float u0, float v0, float u1, float v1, Color color, unsigned texture);
    // An untextured triangle shaded between its corners' colours (glows, fades).
    void Triangle(Vector2 a, Vector2 b, Vector2 c, Color ka, Color kb, Color kc, unsigned texture);
    // Leaves out what lies off the screen or under opaque plain quads drawn after it, and
    // answers the bounding box of what the interface leaves uncovered (empty: nothing).
    uicull::Box Cull(Vector2 phone);
    // Draws the frame's quads over a phone screen of the given size.
    void Draw(Vector2 phone);
    size_t drawCalls() const { return runs_.size(); }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Run {
        unsigned texture;
        bool blend;
        int first, count;
    };
    struct Piece {
        int first, count;
        unsigned texture;
        bool opaque;
    };
    void Append(unsigned texture, bool opaque, int first, int count);

    bool ready_ = false;
    unsigned program_ = 0, plainProgram_ = 0, vao_ = 0, vbo_ = 0;
    int uProj_ = -1, uTex_ = -1, uPlainProj_ = -1;
    size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<Piece> pieces_;
    std::vector<Vertex> kept_;
};

}  // namespace bs
