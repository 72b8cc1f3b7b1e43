#include "backend/gl/RendererGl.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

#include "backend/gl/TextGl.h"
#include "backend/gl/UiBatchGl.h"
#include "backend/gl/UiShapes.h"
#include "backend/gl/UiSkinGl.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

namespace {

// Column-major, as GL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& b) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * b.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
};

// Model matrix from a world pose: translate * rotate * scale.
Mat4 Pose(Vector3 p, Quaternion q, Vector3 s) {
    const Vector3 cols[3] = {q * Vector3::Right() * s.x, q * Vector3::Up() * s.y, q * Vector3::Forward() * s.z};
    Mat4 r;
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = cols[c].z;
    }
    r.at(0, 3) = p.x;
    r.at(1, 3) = p.y;
    r.at(2, 3) = p.z;
    return r;
}

// Normals go through rotate * inverse scale.
void NormalMatrix(Quaternion q, Vector3 s, float out[9]) {
    auto inv = [](float v) { return std::fabs(v) > 1e-8f ? 1.0f / v : 0.0f; };
    const Vector3 cols[3] = {q * Vector3::Right() * inv(s.x), q * Vector3::Up() * inv(s.y),
                             q * Vector3::Forward() * inv(s.z)};
    for (int c = 0; c < 3; ++c) {
        out[c * 3 + 0] = cols[c].x;
        out[c * 3 + 1] = cols[c].y;
        out[c * 3 + 2] = cols[c].z;
    }
}

// World to GL eye space: into the camera's frame, then z flipped (left- to right-handed).
Mat4 View(Vector3 eye, Quaternion q) {
    const Quaternion inv = q.Inverse();
    const Vector3 cols[3] = {inv * Vector3::Right(), inv * Vector3::Up(), inv * Vector3::Forward()};
    Mat4 r;
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = cols[c].x;
        r.at(1, c) = cols[c].y;
        r.at(2, c) = -cols[c].z;
    }
    const Vector3 t = inv * (-eye);
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = -t.z;
    return r;
}

Mat4 Perspective(float fovDeg, float aspect, float n, float f) {
    Mat4 p;
    const float t = 1.0f / std::tan(std::clamp(fovDeg, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    p.at(0, 0) = t / aspect;
    p.at(1, 1) = t;
    p.at(2, 2) = (f + n) / (n - f);
    p.at(2, 3) = 2 * f * n / (n - f);
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    return p;
}

[[maybe_unused]] Mat4 Ortho(float w, float h) {
    Mat4 p;
    p.at(0, 0) = 2 / w;
    p.at(1, 1) = 2 / h;
    p.at(2, 2) = -1;
    p.at(0, 3) = -1;
    p.at(1, 3) = -1;
    return p;
}

struct Vertex {
    float p[3];
    float n[3];
    float uv[2];
};

// Lighting per vertex: the software rasteriser pays per pixel, and the shapes are simple.
// Modes: 0 flat colour, 1 lambert, 2 tinted texture.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat3 uNormal;
uniform int uMode;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uAmbient;
out vec3 vShade;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vShade = vec3(1.0);
    if (uMode == 1) {
        vec3 n = uNormal * aNormal;
        float len = length(n);
        float d = len > 1e-5 ? max(dot(n / len, uToLight), 0.0) : 0.5;
        vShade = uAmbient + (1.0 - uAmbient) * d * uLightColor;
    }
    vUv = aUv;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vShade;
in vec2 vUv;
uniform vec4 uColor;
uniform int uMode;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vec4(uColor.rgb * vShade, uColor.a);
    if (uMode == 2) c *= texture(uTex, vUv);
    fragColor = c;
}
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log(std::string("Renderer: shader does not compile: ") + info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

struct DrawItem {
    GLuint vao;
    GLsizei first;  // index offset, in indices
    GLsizei count;
    Mat4 mvp;
    float normal[9];
    Color color;
    float depth;  // along the view, for sorting
};

// A run of streamed triangles: every line, particle burst and interface piece of a frame
// goes into one buffer, uploaded once, so no draw waits on the one before it.
struct Batch {
    int layer;  // 0 lines, 1 particles, 2 interface
    GLint first;
    GLsizei count;
    Mat4 mvp;
    Color color;
    int mode;
    GLuint texture;
};

}  // namespace

struct RendererGl::Impl {
    struct GpuMesh {
        std::weak_ptr<const Mesh> mesh;
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<std::pair<GLsizei, GLsizei>> submeshes;  // first, count
    };

    bool ready = false;
    GLuint program = 0;
    GLint uMvp = -1, uNormal = -1, uColor = -1, uMode = -1, uToLight = -1, uLightColor = -1, uAmbient = -1,
          uTex = -1;
    GLuint dynVao = 0, dynVbo = 0;  // lines, particles, interface quads
    size_t dynCapacity = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> blended;
    std::vector<Batch> batches;
    size_t batchStart = 0;
    int layer = 0;
    GLuint batchTexture = 0;
    std::vector<Vertex> scratch;
    std::vector<std::pair<Canvas*, GameObject*>> roots;
    std::vector<Vector2> outline;
    std::vector<Vertex> meshScratch;
    std::vector<uint32_t> indexScratch;
    TextGl text;
    UiSkinGl skin;
    UiBatchGl ui;
    Viewport lastViewport{0, 0, 0, 0};
    bool haveFrame = false;
    double lastSeconds = 0;
    uint64_t frame = 0;
    int errorsTold = 0;

    // Per-frame camera state.
    Mat4 viewProj;
    Vector3 eye;
    Vector3 camRight{1, 0, 0}, camUp{0, 1, 0};

    void Release();
    const GpuMesh* Upload(const MeshPtr& mesh);
    void SweepMeshes();
    void Collect3D(Runtime& rt, Camera& camera, float aspect);
    void CollectLines(Runtime& rt);
    void CollectParticles(Runtime& rt);
    void CollectUi(Runtime& rt, Vector2 screen, float pixelScale);
    void AddBatch(const Mat4& mvp, Color color, int shaderMode);
    void UploadBatches();
    void DrawBatches(int which);
    void DrawItems(const std::vector<DrawItem>& items);
    void Quad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0);
    void CheckErrors(const char* where);
};

void RendererGl::Impl::CheckErrors(const char* where) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (errorsTold < 10) {
        ++errorsTold;
        Log(std::string("Renderer: GL error ") + std::to_string(e) + " in " + where);
    }
}

void RendererGl::Impl::Release() {
    for (auto& [key, g] : meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    meshes.clear();
    if (dynVao) glDeleteVertexArrays(1, &dynVao);
    if (dynVbo) glDeleteBuffers(1, &dynVbo);
    if (program) glDeleteProgram(program);
    dynVao = dynVbo = program = 0;
    text.Release();
    skin.Release();
    ui.Release();
    ready = false;
}

static void SetupLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, n)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
}

const RendererGl::Impl::GpuMesh* RendererGl::Impl::Upload(const MeshPtr& mesh) {
    auto it = meshes.find(mesh.get());
    if (it != meshes.end()) {
        // The address may belong to a new mesh once the old one died.
        if (it->second.mesh.lock() == mesh) return &it->second;
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ebo);
        meshes.erase(it);
    }
    const Mesh& m = *mesh;
    const size_t n = m.vertices.size();
    const bool haveNormals = m.normals.size() == n;
    const bool haveUv = m.uv.size() == n;
    meshScratch.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = meshScratch[i];
        v.p[0] = m.vertices[i].x, v.p[1] = m.vertices[i].y, v.p[2] = m.vertices[i].z;
        Vector3 nn = haveNormals ? m.normals[i] : Vector3{};
        v.n[0] = nn.x, v.n[1] = nn.y, v.n[2] = nn.z;
        v.uv[0] = haveUv ? m.uv[i].x : 0, v.uv[1] = haveUv ? m.uv[i].y : 0;
    }
    GpuMesh g;
    g.mesh = mesh;
    indexScratch.clear();
    for (const auto& sub : m.submeshes) {
        const auto first = static_cast<GLsizei>(indexScratch.size());
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            // A broken index drops its triangle, not the mesh.
            if (sub[t] >= n || sub[t + 1] >= n || sub[t + 2] >= n) continue;
            indexScratch.insert(indexScratch.end(), {sub[t], sub[t + 1], sub[t + 2]});
        }
        g.submeshes.push_back({first, static_cast<GLsizei>(indexScratch.size()) - first});
    }
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vertex)), meshScratch.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexScratch.size() * sizeof(uint32_t)),
                 indexScratch.data(), GL_STATIC_DRAW);
    SetupLayout();
    glBindVertexArray(0);
    return &(meshes[mesh.get()] = std::move(g));
}

void RendererGl::Impl::SweepMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void RendererGl::Impl::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const Vertex a{{x0, y0, 0}, {0, 0, 1}, {u0, v0}}, b{{x1, y0, 0}, {0, 0, 1}, {u1, v0}},
        c{{x1, y1, 0}, {0, 0, 1}, {u1, v1}}, d{{x0, y1, 0}, {0, 0, 1}, {u0, v1}};
    scratch.insert(scratch.end(), {a, b, c, a, c, d});
}

void RendererGl::Impl::AddBatch(const Mat4& mvp, Color color, int shaderMode) {
    const size_t end = scratch.size();
    if (end == batchStart) return;
    batches.push_back({layer, static_cast<GLint>(batchStart), static_cast<GLsizei>(end - batchStart), mvp, color,
                       shaderMode, shaderMode == 2 ? batchTexture : 0});
    batchStart = end;
}

void RendererGl::Impl::UploadBatches() {
    if (scratch.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    const size_t bytes = scratch.size() * sizeof(Vertex);
    if (bytes > dynCapacity) dynCapacity = std::max(bytes, dynCapacity * 2);
    // Fresh storage each frame: the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), scratch.data());
}

void RendererGl::Impl::DrawBatches(int which) {
    bool bound = false;
    for (const Batch& b : batches) {
        if (b.layer != which) continue;
        if (!bound) {
            glBindVertexArray(dynVao);
            bound = true;
        }
        if (b.mode == 2) glBindTexture(GL_TEXTURE_2D, b.texture);
        glUniformMatrix4fv(uMvp, 1, GL_FALSE, b.mvp.m);
        glUniform4f(uColor, b.color.r, b.color.g, b.color.b, b.color.a);
        glUniform1i(uMode, b.mode);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
}

void RendererGl::Impl::DrawItems(const std::vector<DrawItem>& items) {
    GLuint vao = 0;
    const DrawItem* last = nullptr;
    for (const DrawItem& item : items) {
        if (item.vao != vao) {
            glBindVertexArray(item.vao);
            vao = item.vao;
        }
        // Submeshes of one object share its matrices.
        if (!last || std::memcmp(last->mvp.m, item.mvp.m, sizeof item.mvp.m) != 0) {
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, item.mvp.m);
            glUniformMatrix3fv(uNormal, 1, GL_FALSE, item.normal);
        }
        last = &item;
        glUniform4f(uColor, item.color.r, item.color.g, item.color.b, item.color.a);
        glDrawElements(GL_TRIANGLES, item.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(item.first) * sizeof(uint32_t)));
    }
}

void RendererGl::Impl::Collect3D(Runtime& rt, Camera& camera, float aspect) {
    Transform& ct = camera.transform();
    eye = ct.position();
    const Quaternion cq = ct.rotation();
    camRight = cq * Vector3::Right();
    camUp = cq * Vector3::Up();
    const Vector3 camForward = cq * Vector3::Forward();
    float n = camera.nearClipPlane, f = camera.farClipPlane;
    if (!(n > 0)) n = 0.01f;
    if (!(f > n)) f = n + 1000;
    viewProj = Perspective(camera.fieldOfView, aspect, n, f) * View(eye, cq);

    Vector3 toLight{0.3f, 0.8f, -0.5f};
    Color lightColor{1, 1, 1, 1};
    for (Light* l : rt.FindObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        toLight = -l->transform().forward();
        const float k = std::max(0.0f, l->intensity);
        lightColor = {l->color.r * k, l->color.g * k, l->color.b * k, 1};
        break;
    }
    toLight = toLight.Normalized();
    glUniform3f(uToLight, toLight.x, toLight.y, toLight.z);
    glUniform3f(uLightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform1f(uAmbient, 0.45f);

    for (MeshRenderer* r : rt.FindObjectsOfType<MeshRenderer>()) {
        if (!r->isActiveAndEnabled()) continue;
        MeshFilter* filter = r->gameObject().GetComponent<MeshFilter>();
        if (!filter || !filter->mesh || filter->mesh->vertices.empty()) continue;
        const GpuMesh* g = Upload(filter->mesh);
        if (!g) continue;
        Transform& t = r->transform();
        const Vector3 pos = t.position();
        const Quaternion rot = t.rotation();
        const Vector3 scale = t.lossyScale();
        DrawItem item{};
        item.vao = g->vao;
        item.mvp = viewProj * Pose(pos, rot, scale);
        NormalMatrix(rot, scale, item.normal);
        item.depth = Vector3::Dot(r->bounds().center - eye, camForward);
        for (size_t i = 0; i < g->submeshes.size(); ++i) {
            if (g->submeshes[i].second == 0) continue;
            const MaterialPtr& mat = r->materials.empty() ? nullptr : r->materials[std::min(i, r->materials.size() - 1)];
            item.color = mat ? mat->color : Color{0.6f, 0.6f, 0.6f, 1};
            item.first = g->submeshes[i].first;
            item.count = g->submeshes[i].second;
            (item.color.a < 1 ? blended : opaque).push_back(item);
        }
    }
    // Opaque near to far so hidden pixels fail the depth test early; see-through far to near.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    layer = 0;
    CollectLines(rt);
    layer = 1;
    CollectParticles(rt);
}

void RendererGl::Impl::CollectLines(Runtime& rt) {
    for (LineRenderer* line : rt.FindObjectsOfType<LineRenderer>()) {
        if (!line->isActiveAndEnabled() || line->positions.size() < 2) continue;
        Transform& t = line->transform();
        const size_t count = line->positions.size();
        for (size_t i = 0; i + 1 < count; ++i) {
            Vector3 a = line->positions[i], b = line->positions[i + 1];
            if (!line->useWorldSpace) a = t.TransformPoint(a), b = t.TransformPoint(b);
            const float ta = static_cast<float>(i) / static_cast<float>(count - 1);
            const float tb = static_cast<float>(i + 1) / static_cast<float>(count - 1);
            const float wa = Mathf::Lerp(line->startWidth, line->endWidth, ta) * 0.5f;
            const float wb = Mathf::Lerp(line->startWidth, line->endWidth, tb) * 0.5f;
            // A ribbon turned towards the eye.
            Vector3 side = Vector3::Cross(b - a, (a + b) * 0.5f - eye).Normalized();
            if (side.SqrLength() < 0.5f) side = camRight;
            const Vector3 p[4] = {a - side * wa, a + side * wa, b + side * wb, b - side * wb};
            auto v = [](Vector3 q) { return Vertex{{q.x, q.y, q.z}, {0, 0, 0}, {0, 0}}; };
            scratch.insert(scratch.end(), {v(p[0]), v(p[1]), v(p[2]), v(p[0]), v(p[2]), v(p[3])});
        }
        AddBatch(viewProj, line->color, 0);
    }
}

void RendererGl::Impl::CollectParticles(Runtime& rt) {
    for (ParticleSystem* ps : rt.FindObjectsOfType<ParticleSystem>()) {
        if (!ps->isActiveAndEnabled() || !ps->isPlaying() || ps->count <= 0) continue;
        const float duration = ps->duration > 0 ? ps->duration : 1.0f;
        float age = ps->playedTime();
        if (ps->loop) age = std::fmod(age, duration);
        if (age < 0 || age > duration) continue;
        const float life = age / duration;
        const Vector3 origin = ps->transform().position();
        const int count = std::min(ps->count, 2000);
        const float half = std::max(0.005f, ps->size) * 0.5f * (1.0f - 0.5f * life);
        const Vector3 r = camRight * half, u = camUp * half;
        for (int i = 0; i < count; ++i) {
            // Directions spread over the upper half-sphere by the golden angle.
            const float k = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
            const float y = 1.0f - k;
            const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float phi = static_cast<float>(i) * 2.39996323f;
            const Vector3 dir{ring * std::cos(phi), y, ring * std::sin(phi)};
            const float speed = ps->speed * (0.6f + 0.4f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f));
            Vector3 c = origin + dir * (speed * age);
            c.y -= 4.9f * age * age;
            auto v = [](Vector3 q) { return Vertex{{q.x, q.y, q.z}, {0, 0, 0}, {0, 0}}; };
            scratch.insert(scratch.end(), {v(c - r - u), v(c + r - u), v(c + r + u), v(c - r - u), v(c + r + u),
                                           v(c - r + u)});
        }
        Color color = ps->color;
        color.a *= 1.0f - life;
        AddBatch(viewProj, color, 0);
    }
}

namespace {

// Product of the y scales from an object up to its root canvas: texts grow with their parents.
float UiScale(const GameObject& o, const Canvas& root) {
    float s = 1;
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        if (&t->gameObject() == &root.gameObject()) break;
        s *= std::fabs(t->localScale.y);
    }
    return s;
}

// A uniform scale and a shift: how a held button and everything on it is squeezed.
struct Squeeze {
    float s = 1, tx = 0, ty = 0;
    float shade = 1;
    Vector2 Apply(Vector2 p) const { return {p.x * s + tx, p.y * s + ty}; }
    // This squeeze, then `k` about the (unsqueezed) point c.
    Squeeze Around(Vector2 c, float k, float darker) const {
        const Vector2 at = Apply(c);
        return {s * k, at.x - c.x * s * k, at.y - c.y * s * k, shade * darker};
    }
};

}  // namespace

void RendererGl::Impl::CollectUi(Runtime& rt, Vector2 screen, float pixelScale) {
    using uishapes::Shape;
    using uishapes::Tile;
    (void)screen;
    layer = 2;

    roots.clear();
    for (GameObject* root : rt.RootObjects()) {
        if (!root->activeInHierarchy()) continue;
        Canvas* c = root->GetComponent<Canvas>();
        if (c && c->enabled()) roots.push_back({c, root});
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const auto& a, const auto& b) { return a.first->sortingOrder < b.first->sortingOrder; });

    std::vector<uishapes::Quad> slices;
    ui.Begin();
    const unsigned atlas = skin.ready() ? skin.atlas() : 0;
    // Axis-aligned quads, squeezed.
    auto put = [&](const Squeeze& q, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   Color c, unsigned texture) {
        const Vector2 a = q.Apply({x0, y0}), b = q.Apply({x1, y1});
        const Vector2 corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
        ui.Quad(corners, u0, v0, u1, v1, c, texture);
    };
    auto plain = [&](const Squeeze& q, float x0, float y0, float x1, float y1, Color c) {
        put(q, x0, y0, x1, y1, -1, -1, -1, -1, c, atlas);
    };
    auto tinted = [&](Color c, float shade) { return Color{c.r * shade, c.g * shade, c.b * shade, c.a}; };
    auto sliced = [&](const Squeeze& q, float x0, float y0, float x1, float y1, float radius, Tile tile, Color c,
                      bool skipCentre) {
        slices.clear();
        uishapes::NineSlice(x0, y0, x1, y1, radius, skipCentre, slices);
        const uishapes::Cell t = uishapes::TileCell(tile);
        auto u = [&](float k) { return t.u0 + (t.u1 - t.u0) * k; };
        auto v = [&](float k) { return t.v0 + (t.v1 - t.v0) * k; };
        for (const auto& s : slices) {
            // The middle of a disc or shadow is solid: drawn plain, it costs no texture fetch.
            const bool solid = tile != Tile::Edge && tile != Tile::Glow && s.u0 == 0.5f && s.u1 == 0.5f &&
                               s.v0 == 0.5f && s.v1 == 0.5f;
            if (solid) plain(q, s.x0, s.y0, s.x1, s.y1, c);
            else put(q, s.x0, s.y0, s.x1, s.y1, u(s.u0), v(s.v0), u(s.u1), v(s.v1), c, atlas);
        }
    };
    auto faded = [&](Color c, float a) { return Color{c.r, c.g, c.b, c.a * a}; };
    // A soft radial glow as shaded rings: no texture over what is often a large area.
    auto glow = [&](const Squeeze& q, float x0, float y0, float x1, float y1, Color c) {
        constexpr int kSegments = 24;
        constexpr float kRings[] = {0, 0.35f, 0.7f, 1};
        constexpr float kAlpha[] = {1, 0.42f, 0.09f, 0};
        const Vector2 mid{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
        const float rx = (x1 - x0) * 0.5f, ry = (y1 - y0) * 0.5f;
        auto at = [&](int seg, int ring) {
            const float a = static_cast<float>(seg) * 2 * kPi / kSegments;
            return q.Apply({mid.x + std::cos(a) * rx * kRings[ring], mid.y + std::sin(a) * ry * kRings[ring]});
        };
        for (int i = 0; i < kSegments; ++i)
            for (int k = 0; k < 3; ++k) {
                const Color inner = faded(c, kAlpha[k]), outer = faded(c, kAlpha[k + 1]);
                ui.Triangle(at(i, k), at(i, k + 1), at(i + 1, k + 1), inner, outer, outer, atlas);
                if (k > 0) ui.Triangle(at(i, k), at(i + 1, k + 1), at(i + 1, k), inner, outer, inner, atlas);
            }
    };
    // A glow along the rect's inner edges, clear in the middle, as shaded mitred bands.
    auto edgeGlow = [&](const Squeeze& q, float x0, float y0, float x1, float y1, float width, Color c) {
        constexpr float kDepth[] = {0, 0.3f, 0.65f, 1};
        constexpr float kAlpha[] = {1, 0.34f, 0.05f, 0};
        for (int k = 0; k < 3; ++k) {
            const float a = width * kDepth[k], b = width * kDepth[k + 1];
            const Vector2 o[4] = {q.Apply({x0 + a, y0 + a}), q.Apply({x1 - a, y0 + a}), q.Apply({x1 - a, y1 - a}),
                                  q.Apply({x0 + a, y1 - a})};
            const Vector2 in[4] = {q.Apply({x0 + b, y0 + b}), q.Apply({x1 - b, y0 + b}), q.Apply({x1 - b, y1 - b}),
                                   q.Apply({x0 + b, y1 - b})};
            const Color ko = faded(c, kAlpha[k]), ki = faded(c, kAlpha[k + 1]);
            for (int side = 0; side < 4; ++side) {
                const int n = (side + 1) % 4;
                ui.Triangle(o[side], o[n], in[n], ko, ko, ki, atlas);
                ui.Triangle(o[side], in[n], in[side], ko, ki, ki, atlas);
            }
        }
    };
    // An atlas icon fitted into the rect, keeping its shape, turned by `angle` about the middle.
    auto icon = [&](const Squeeze& q, const Rect& r, Shape shape, float angle, float fit, Color c, Vector2 offset) {
        const uishapes::Cell cell = uishapes::CellOf(shape);
        const float w = std::fabs(r.width), h = std::fabs(r.height);
        float iw = std::min(w, h * cell.aspect) * fit, ih = iw / cell.aspect;
        const Vector2 mid = r.center() + offset;
        // A negative width or height mirrors the picture.
        const float u0 = r.width < 0 ? cell.u1 : cell.u0, u1 = r.width < 0 ? cell.u0 : cell.u1;
        const float v0 = r.height < 0 ? cell.v1 : cell.v0, v1 = r.height < 0 ? cell.v0 : cell.v1;
        const float cs = std::cos(angle), sn = std::sin(angle);
        auto corner = [&](float dx, float dy) {
            return q.Apply({mid.x + dx * iw * 0.5f * cs - dy * ih * 0.5f * sn, mid.y + dx * iw * 0.5f * sn + dy * ih * 0.5f * cs});
        };
        const Vector2 corners[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
        ui.Quad(corners, u0, v0, u1, v1, c, atlas);
    };

    std::function<void(GameObject&, Squeeze)> walk = [&](GameObject& o, Squeeze q) {
        if (!o.activeInHierarchy()) return;
        if (auto* own = o.GetComponent<Canvas>(); own && !own->enabled()) return;
        if (auto* rect = o.GetComponent<RectTransform>()) {
            const Rect r = rect->ScreenRect();
            const float x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
            const float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
            Canvas* root = rect->RootCanvas();
            const float unit = root ? root->scaleFactor() : 1.0f;  // canvas units to phone pixels
            auto* button = o.GetComponent<Button>();
            // A held button sinks: darker and a little smaller, with everything on it.
            if (button && button->isPressed()) q = q.Around(r.center(), 0.94f, 0.78f);
            for (auto& comp : o.Components()) {
                if (!comp->isActiveAndEnabled()) continue;
                if (auto* image = dynamic_cast<Image*>(comp.get())) {
                    const Color c = tinted(image->color, q.shade);
                    if (c.a <= 0) continue;
                    const std::string& name = image->sprite ? image->sprite->name : std::string();
                    const Shape shape = skin.ready() ? uishapes::ShapeFor(name) : Shape::None;
                    const bool legacySound = name.rfind("sound_", 0) == 0 || name.rfind("music_", 0) == 0;
                    if (shape == Shape::Glow) {
                        glow(q, x0, y0, x1, y1, c);
                        continue;
                    }
                    if (shape == Shape::EdgeGlow) {
                        edgeGlow(q, x0, y0, x1, y1, std::min(x1 - x0, y1 - y0) * 0.24f, c);
                        continue;
                    }
                    if (uishapes::InAtlas(shape) && !legacySound) {
                        const Vector3 right = o.transform().rotation() * Vector3::Right();
                        const float angle = std::atan2(right.y, right.x);
                        if (image->shadow)
                            icon(q, r, shape, angle, 1, Color{0, 0, 0, 0.28f * c.a}, {0, -5 * unit});
                        icon(q, r, shape, angle, 1, c, {});
                        continue;
                    }
                    // A plain or rounded rect; the older sound and music pictures carry a glyph on it.
                    const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
                    const float fx1 = x0 + (x1 - x0) * fill;
                    const float radius = skin.ready() ? std::max(0.0f, image->cornerRadius) * unit : 0.0f;
                    if (image->shadow && skin.ready()) {
                        const float blur = 16 * unit;
                        sliced(q, x0 - blur * 0.6f, y0 - blur * 1.1f, fx1 + blur * 0.6f, y1 + blur * 0.2f,
                               radius + blur, Tile::Shadow, Color{0, 0, 0, 0.34f * c.a}, c.a >= 1);
                    }
                    if (radius > 0) {
                        if (button) {
                            // A pressable face stands on a darker lip.
                            // Only its lower part: the face hides the rest.
                            const float lip = std::min(9 * unit, (y1 - y0) * 0.08f);
                            const float top = std::min(y1 - lip, y0 - lip + 3 * radius);
                            sliced(q, x0, y0 - lip, fx1, top, radius, Tile::Disc, tinted(c, 0.68f), false);
                        }
                        sliced(q, x0, y0, fx1, y1, radius, Tile::Disc, c, false);
                        if (button) {
                            // A shine band across the upper part, clear of the rounded corners.
                            const float r = std::min(radius, (y1 - y0) * 0.5f);
                            const Vector2 a = q.Apply({x0 + r, y1 - (y1 - y0) * 0.5f}), b = q.Apply({fx1 - r, y1 - (y1 - y0) * 0.5f});
                            const Vector2 cc = q.Apply({fx1 - r, y1 - (y1 - y0) * 0.1f}), d = q.Apply({x0 + r, y1 - (y1 - y0) * 0.1f});
                            const Color lit{1, 1, 1, 0.2f * c.a}, clear{1, 1, 1, 0};
                            ui.Triangle(a, b, cc, clear, clear, lit, atlas);
                            ui.Triangle(a, cc, d, clear, lit, lit, atlas);
                        }
                    } else {
                        plain(q, x0, y0, fx1, y1, c);
                    }
                    if (legacySound && shape != Shape::None) {
                        const Rect inner{x0 + (x1 - x0) * 0.18f, y0 + (y1 - y0) * 0.18f, (x1 - x0) * 0.64f,
                                         (y1 - y0) * 0.64f};
                        icon(q, inner, shape, 0, 1, Color{0.13f, 0.15f, 0.28f, c.a}, {});
                    }
                } else if (auto* label = dynamic_cast<Text*>(comp.get())) {
                    if (label->text.empty() || label->color.a <= 0) continue;
                    const float scale = root ? root->scaleFactor() * UiScale(o, *root) : 1.0f;
                    const float px = static_cast<float>(label->fontSize) * scale * pixelScale;
                    if (!(px > 0) || !std::isfinite(px)) continue;
                    const int size = std::clamp(static_cast<int>(std::lround(px)), 4, 400);
                    const auto align = label->alignment == Text::Alignment::Left    ? TextGl::Align::Left
                                       : label->alignment == Text::Alignment::Right ? TextGl::Align::Right
                                                                                    : TextGl::Align::Center;
                    const TextGl::Texture* tex = text.Get(label->text, size, align);
                    if (!tex) continue;
                    // The texture is in framebuffer pixels; the projection is in phone pixels.
                    const float w = static_cast<float>(tex->width) / pixelScale;
                    const float h = static_cast<float>(tex->height) / pixelScale;
                    float tx = align == TextGl::Align::Left    ? x0
                               : align == TextGl::Align::Right ? x1 - w
                                                               : (x0 + x1 - w) * 0.5f;
                    float ty = (y0 + y1 - h) * 0.5f;
                    // Snap to whole framebuffer pixels so glyphs stay sharp.
                    tx = std::round(tx * pixelScale) / pixelScale;
                    ty = std::round(ty * pixelScale) / pixelScale;
                    put(q, tx, ty, tx + w, ty + h, 0, 1, 1, 0, tinted(label->color, q.shade), tex->id);
                }
            }
        }
        for (Transform* child : o.transform().children()) walk(child->gameObject(), q);
    };
    for (auto& entry : roots) walk(*entry.second, Squeeze{});
}

RendererGl::RendererGl() : impl_(std::make_unique<Impl>()) {}

RendererGl::~RendererGl() {
    // No GL here: the context may already be gone, and its objects go with it.
}

bool RendererGl::Init() {
    Impl& d = *impl_;
    if (d.ready) return true;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        Log("Renderer: no current GL context; nothing is drawn");
        return false;
    }
    if (epoxy_gl_version() < 33) {
        Log(std::string("Renderer: GL ") + version + " is older than 3.3; nothing is drawn");
        return false;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    d.program = glCreateProgram();
    glAttachShader(d.program, vs);
    glAttachShader(d.program, fs);
    glLinkProgram(d.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(d.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(d.program, sizeof info, nullptr, info);
        Log(std::string("Renderer: shaders do not link: ") + info);
        glDeleteProgram(d.program);
        d.program = 0;
        return false;
    }
    d.uMvp = glGetUniformLocation(d.program, "uMvp");
    d.uNormal = glGetUniformLocation(d.program, "uNormal");
    d.uColor = glGetUniformLocation(d.program, "uColor");
    d.uMode = glGetUniformLocation(d.program, "uMode");
    d.uToLight = glGetUniformLocation(d.program, "uToLight");
    d.uLightColor = glGetUniformLocation(d.program, "uLightColor");
    d.uAmbient = glGetUniformLocation(d.program, "uAmbient");
    d.uTex = glGetUniformLocation(d.program, "uTex");
    glGenVertexArrays(1, &d.dynVao);
    glGenBuffers(1, &d.dynVbo);
    glBindVertexArray(d.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.dynVbo);
    SetupLayout();
    glBindVertexArray(0);
    if (glGetError() != GL_NO_ERROR) {
        Log("Renderer: GL setup fails; nothing is drawn");
        d.Release();
        return false;
    }
    d.text.Init();  // without fonts the scene still draws
    d.skin.Init();  // without it the interface is plain rects
    d.ui.Init();
    Log(std::string("Renderer: GL ") + version);
    d.ready = true;
    return true;
}

RendererGl::Viewport RendererGl::Fit(Vector2 phone, int fbW, int fbH) {
    if (fbW <= 0 || fbH <= 0) return {0, 0, std::max(fbW, 0), std::max(fbH, 0)};
    if (!(phone.x > 0 && phone.y > 0 && std::isfinite(phone.x) && std::isfinite(phone.y))) return {0, 0, fbW, fbH};
    const double scale = std::min(fbW / static_cast<double>(phone.x), fbH / static_cast<double>(phone.y));
    const int w = std::clamp(static_cast<int>(std::lround(phone.x * scale)), 1, fbW);
    const int h = std::clamp(static_cast<int>(std::lround(phone.y * scale)), 1, fbH);
    return {(fbW - w) / 2, (fbH - h) / 2, w, h};
}

void RendererGl::Draw(Runtime& rt, int framebufferWidth, int framebufferHeight) {
    const auto started = std::chrono::steady_clock::now();
    Impl& d = *impl_;
    if (!d.ready || framebufferWidth <= 0 || framebufferHeight <= 0) return;
    const Vector2 screen = rt.ui().screenSize();
    const Viewport vp = Fit(screen, framebufferWidth, framebufferHeight);
    const bool usable = screen.x > 0 && screen.y > 0 && std::isfinite(screen.x) && std::isfinite(screen.y);
    const Vector2 phone = usable ? screen : Vector2{static_cast<float>(vp.w), static_cast<float>(vp.h)};

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(d.program);
    glDisable(GL_SCISSOR_TEST);
    if (vp.w != framebufferWidth || vp.h != framebufferHeight) {
        // The bars; the phone screen is cleared below.
        glViewport(0, 0, framebufferWidth, framebufferHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    Camera* camera = Camera::main(rt);
    const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
    glViewport(vp.x, vp.y, vp.w, vp.h);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    d.opaque.clear();
    d.blended.clear();
    d.batches.clear();
    d.scratch.clear();
    d.batchStart = 0;
    if (camera) d.Collect3D(rt, *camera, phone.x / phone.y);
    d.CollectUi(rt, phone, static_cast<float>(vp.w) / phone.x);
    d.UploadBatches();
    d.CheckErrors("preparing the frame");

    if (camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUniform1i(d.uMode, 1);
        d.DrawItems(d.opaque);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniformMatrix3fv(d.uNormal, 1, GL_FALSE, identity);
        d.DrawBatches(0);
        glDepthMask(GL_FALSE);
        glUniform1i(d.uMode, 1);
        d.DrawItems(d.blended);
        d.DrawBatches(1);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        d.CheckErrors("the scene");
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(d.uTex, 0);
    d.DrawBatches(2);
    d.ui.Draw(phone);
    glDisable(GL_BLEND);
    d.CheckErrors("the interface");

    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    d.text.EndFrame();
    if (++d.frame % 120 == 0) d.SweepMeshes();
    d.lastViewport = vp;
    d.haveFrame = true;
    d.lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

bool RendererGl::SaveScreenshot(const std::string& pngPath, int framebufferWidth, int framebufferHeight) {
    Impl& d = *impl_;
    if (!d.ready || !d.haveFrame) {
        Log("Screenshot: nothing drawn yet; " + pngPath + " is not written");
        return false;
    }
    Viewport vp = d.lastViewport;
    if (vp.x + vp.w > framebufferWidth || vp.y + vp.h > framebufferHeight)
        vp = {0, 0, framebufferWidth, framebufferHeight};  // the window shrank since
    if (vp.w <= 0 || vp.h <= 0) {
        Log("Screenshot: empty framebuffer; " + pngPath + " is not written");
        return false;
    }
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(pngPath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) {
        Log("Screenshot: cannot create " + parent.string() + " (" + ec.message() + ")");
        return false;
    }
    const size_t row = static_cast<size_t>(vp.w) * 4;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(vp.h));
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp.x, vp.y, vp.w, vp.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        Log("Screenshot: reading the framebuffer fails; " + pngPath + " is not written");
        return false;
    }
    // GL rows run bottom-up; PNG rows top-down. The picture is opaque.
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < vp.h; ++y) {
        const unsigned char* src = pixels.data() + static_cast<size_t>(vp.h - 1 - y) * row;
        unsigned char* dst = flipped.data() + static_cast<size_t>(y) * row;
        for (size_t i = 0; i < row; i += 4) dst[i] = src[i], dst[i + 1] = src[i + 1], dst[i + 2] = src[i + 2], dst[i + 3] = 255;
    }
    if (!stbi_write_png(pngPath.c_str(), vp.w, vp.h, 4, flipped.data(), static_cast<int>(row))) {
        Log("Screenshot: cannot write " + pngPath);
        return false;
    }
    return true;
}

double RendererGl::lastDrawSeconds() const { return impl_->lastSeconds; }

}  // namespace bs
