/*
 * Collects a frame's coloured triangles on the CPU and sends them to OpenGL as one vertex stream.
 * Init must succeed once with the context current; then a frame goes Begin, the Quad and Triangle
 * calls in painting order, Cull if wanted, and Draw. These share three lists: vertices_, pieces_
 * with one entry per shape for Cull to judge, and runs_, which joins neighbouring shapes of equal
 * state into draw calls. Cull may rewrite all three, so it comes after the last shape.
 */
#include "backend/gl/UiBatchGl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

#include "backend/gl/ShaderGl.h"
#include "platform/log.h"

namespace bs {
namespace {

// uProj is 2 over the screen size, so pixels map to -1..1: on a screen 1000 wide, x = 250 gives
// 250 * 0.002 - 1 = -0.5.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos * uProj - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Plain pieces go through a shader without a texture: the rasteriser runs both sides of
// a branch, so only a separate program saves the fetch on large plain areas.
const char* kPlainFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";


}  // namespace


bool UiBatchGl::Init() {
    if (ready_) return true;
    program_ = LinkProgram(kVertex, kFragment, "interface");
    plainProgram_ = LinkProgram(kVertex, kPlainFragment, "plain interface");
    // Both are needed, since Draw switches between them; Release skips whichever is still 0, so a
    // later Init starts afresh.
    if (!program_ || !plainProgram_) {
        Log("Renderer: the interface shaders do not build; the interface is not drawn");
        Release();
        return false;
    }
    uProj_ = glGetUniformLocation(program_, "uProj");
    uTex_ = glGetUniformLocation(program_, "uTex");
    uPlainProj_ = glGetUniformLocation(plainProgram_, "uProj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // glVertexAttribPointer records the buffer bound at that moment into the vertex array, so vbo_
    // is bound before the attributes are described.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    if (glGetError() != GL_NO_ERROR) {
        Log("Renderer: the interface batch fails to set up; the interface is not drawn");
        Release();
        return false;
    }
    ready_ = true;
    return true;
}

void UiBatchGl::Release() {
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (program_) glDeleteProgram(program_);
    if (plainProgram_) glDeleteProgram(plainProgram_);
    vao_ = vbo_ = program_ = plainProgram_ = 0;
    capacity_ = 0;
    ready_ = false;
}

void UiBatchGl::Begin() {
    vertices_.clear();
    runs_.clear();
    pieces_.clear();
}

// Opaque plain pieces are drawn without blending: the rasteriser then only writes the
// colour, and those are the interface's largest areas (backdrops, the middles of cards).
void UiBatchGl::Append(unsigned texture, bool opaque, int first, int count) {
    const bool blend = !opaque;
    // Only the last run may grow: joining an earlier one would change the painting order. Two
    // quads at 0 and 6 with equal state become one run, first 0 and count 12.
    if (!runs_.empty() && runs_.back().texture == texture && runs_.back().blend == blend &&
        runs_.back().first + runs_.back().count == first)
        runs_.back().count += count;
    else
        runs_.push_back({texture, blend, first, count});
}

void UiBatchGl::Quad(const Vector2 c[4], float u0, float v0, float u1, float v1, Color k, unsigned texture) {
    if (k.a <= 0) return;
    const unsigned tex = u0 < 0 ? 0 : texture;
    const auto first = static_cast<int>(vertices_.size());
    auto at = [&](int i, float u, float v) { return Vertex{c[i].x, c[i].y, u, v, k.r, k.g, k.b, k.a}; };
    vertices_.insert(vertices_.end(),
                     {at(0, u0, v0), at(1, u1, v0), at(2, u1, v1), at(0, u0, v0), at(2, u1, v1), at(3, u0, v1)});
    // Only an upright plain quad of full colour hides what lies under it.
    const bool upright = c[0].y == c[1].y && c[1].x == c[2].x && c[2].y == c[3].y && c[3].x == c[0].x;
    // Cull takes the bounding box as the covered area, and that box equals the quad only when it
    // is upright; a tilted one would hide things beside it.
    const bool opaque = tex == 0 && k.a >= 1 && upright;
    pieces_.push_back({first, 6, tex, opaque});
    Append(tex, opaque, first, 6);
}

void UiBatchGl::Triangle(Vector2 a, Vector2 b, Vector2 c, Color ka, Color kb, Color kc, unsigned texture) {
    if (ka.a <= 0 && kb.a <= 0 && kc.a <= 0) return;
    (void)texture;
    const unsigned tex = 0;
    const auto first = static_cast<int>(vertices_.size());
    auto at = [](Vector2 p, Color k) { return Vertex{p.x, p.y, -1, -1, k.r, k.g, k.b, k.a}; };
    vertices_.insert(vertices_.end(), {at(a, ka), at(b, kb), at(c, kc)});
    // Never opaque: the bounding box is larger than the triangle and its corners may be
    // see-through, so it must not cover anything in Cull.
    pieces_.push_back({first, 3, tex, false});
    Append(tex, false, first, 3);
}

uicull::Box UiBatchGl::Cull(Vector2 phone) {
    uicull::Cover cover(phone);
    if (!(phone.x > 0 && phone.y > 0)) return cover.open();
    // From the last drawn back: what is drawn later covers what came before.
    size_t dropped = 0;
    for (size_t i = pieces_.size(); i-- > 0;) {
        Piece& p = pieces_[i];
        const Vertex& v0 = vertices_[static_cast<size_t>(p.first)];
        uicull::Box box{v0.x, v0.y, v0.x, v0.y};
        for (int k = 1; k < p.count; ++k) {
            const Vertex& v = vertices_[static_cast<size_t>(p.first + k)];
            box = {std::min(box.x0, v.x), std::min(box.y0, v.y), std::max(box.x1, v.x), std::max(box.y1, v.y)};
        }
        // Asked before Add, or a piece would count as hidden under itself. A count of 0 marks it
        // as dropped until the rebuild below.
        if (cover.Hides(box)) {
            p.count = 0;
            ++dropped;
        } else if (p.opaque) {
            cover.Add(box);
        }
    }
    if (dropped == 0) return cover.open();
    kept_.clear();
    runs_.clear();
    for (Piece& p : pieces_) {
        if (p.count == 0) continue;
        // Dropping a piece moves the later ones down, so runs are built anew. With three quads and
        // the middle one dropped, the third moves from 12 to 6 and can join the first one's run.
        const auto first = static_cast<int>(kept_.size());
        kept_.insert(kept_.end(), vertices_.begin() + p.first, vertices_.begin() + p.first + p.count);
        p.first = first;
        Append(p.texture, p.opaque, first, p.count);
    }
    std::swap(vertices_, kept_);
    std::erase_if(pieces_, [](const Piece& p) { return p.count == 0; });
    return cover.open();
}

void UiBatchGl::Draw(Vector2 phone) {
    if (!ready_ || vertices_.empty() || !(phone.x > 0 && phone.y > 0)) return;
    // Uniforms belong to a program, so each is made current to get its own; program_ comes last
    // and is what `current` starts from.
    glUseProgram(plainProgram_);
    glUniform2f(uPlainProj_, 2.0f / phone.x, 2.0f / phone.y);
    glUseProgram(program_);
    glUniform2f(uProj_, 2.0f / phone.x, 2.0f / phone.y);
    glUniform1i(uTex_, 0);
    unsigned current = program_;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    // Growth at least doubles, so a slowly growing interface seldom changes the size: 1000 bytes
    // become 2000 when 1100 are needed, but 3000 when 3000 are.
    if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
    // Null data gives the buffer fresh storage, so the upload need not wait for earlier draws
    // still reading the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    bool blending = true;
    for (const Run& r : runs_) {
        const unsigned want = r.texture ? program_ : plainProgram_;
        if (want != current) glUseProgram(current = want);
        if (r.blend != blending) {
            if ((blending = r.blend)) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
        }
        if (r.texture) glBindTexture(GL_TEXTURE_2D, r.texture);
        glDrawArrays(GL_TRIANGLES, r.first, r.count);
    }
    // The last run may have switched blending off; it is left on whichever way the loop ends.
    glEnable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace bs
