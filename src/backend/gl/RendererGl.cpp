#include "backend/gl/RendererGl.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

#include "backend/gl/FramesInFlight.h"
#include "backend/gl/MeshCache.h"
#include "backend/gl/ScreenRows.h"
#include "backend/gl/ShaderGl.h"
#include "backend/gl/TextGl.h"
#include "backend/gl/UiBatchGl.h"
#include "backend/gl/UiCull.h"
#include "backend/gl/UiShapes.h"
#include "backend/gl/UiSkinGl.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/textures.h"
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

// The world box round a local box under a model matrix.
Bounds WorldBox(const Mat4& m, const Bounds& local) {
    const float c[3] = {local.center.x, local.center.y, local.center.z};
    const float e[3] = {local.extents.x, local.extents.y, local.extents.z};
    float wc[3], we[3];
    for (int r = 0; r < 3; ++r) {
        wc[r] = m.at(r, 3), we[r] = 0;
        for (int k = 0; k < 3; ++k) wc[r] += m.at(r, k) * c[k], we[r] += std::fabs(m.at(r, k)) * e[k];
    }
    return {{wc[0], wc[1], wc[2]}, {we[0], we[1], we[2]}};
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
// The interface, lines, particles, the sky and the flash: no lighting.
// Modes: 0 flat colour, 2 tinted texture, 3 vertex colour (carried in the normal),
// 4 vertex colour times a texture.
const char* kFlatVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform int uMode;
out vec3 vTint;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPos, 1.0);
    vTint = uMode >= 3 ? aNormal : vec3(1.0);
    vUv = aUv;
}
)";

const char* kFlatFragmentShader = R"(#version 330 core
in vec3 vTint;
in vec2 vUv;
uniform vec4 uColor;
uniform int uMode;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = uColor * vec4(vTint, 1.0);
    if (uMode == 2 || uMode == 4) c *= texture(uTex, vUv);
    fragColor = c;
}
)";

// The scene's one look. Light is worked out per vertex (the software rasteriser pays per
// pixel): a warm key, a cool sky fill over a warm ground bounce, a rim of sky on the
// silhouettes. Per pixel only the texture, one shadow lookup and the fog by view depth,
// which interpolates exactly even over the ground's few big triangles. Each of the three is
// compiled in only where a draw needs it: the rasteriser runs both sides of a branch.
const char* kSceneVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uLightMat;
uniform vec3 uEye;
uniform vec3 uForward;
uniform vec3 uToLight;
uniform vec3 uKey;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
#ifdef SHADOWED
out vec3 vAmbient;
out float vKey;
out vec3 vShadow;
#else
out vec3 vLight;
#endif
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef FOGGED
out float vDepth;
#endif
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vec3 n = uNormal * aNormal;
    float len = length(n);
    n = len > 1e-5 ? n / len : vec3(0.0, 1.0, 0.0);
    vec3 toEye = normalize(uEye - world.xyz);
    float rim = 1.0 - max(dot(n, toEye), 0.0);
    vec3 ambient = mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5) + uSkyLight * (0.45 * rim * rim * rim);
    // A little wrap, so the side away from the key does not go flat.
    float key = max((dot(n, uToLight) + 0.15) / 1.15, 0.0);
#ifdef SHADOWED
    vAmbient = ambient;
    vKey = key;
    vShadow = (uLightMat * world).xyz;
#else
    vLight = ambient + uKey * key;
#endif
#ifdef TEXTURED
    vUv = aUv;
#endif
#ifdef FOGGED
    vDepth = dot(world.xyz - uEye, uForward);
#endif
}
)";

const char* kSceneFragmentShader = R"(
uniform vec4 uColor;
uniform vec3 uKey;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFogColor;
uniform vec2 uFog;
#ifdef SHADOWED
in vec3 vAmbient;
in float vKey;
in vec3 vShadow;
#else
in vec3 vLight;
#endif
#ifdef TEXTURED
in vec2 vUv;
#endif
#ifdef FOGGED
in float vDepth;
#endif
out vec4 fragColor;
void main() {
    vec4 base = uColor;
#ifdef TEXTURED
    base *= texture(uTex, vUv);
#endif
#ifdef SHADOWED
    vec3 c = base.rgb * (vAmbient + uKey * (vKey * texture(uShadowMap, vShadow)));
#else
    vec3 c = base.rgb * vLight;
#endif
#ifdef FOGGED
    float fog = clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0);
    c = mix(c, uFogColor, fog * fog * (3.0 - 2.0 * fog));
#endif
    fragColor = vec4(c, base.a);
}
)";

// Depth from the sun, for the shadow map.
const char* kDepthVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

const char* kDepthFragmentShader = R"(#version 330 core
void main() {}
)";


struct DrawItem {
    GLuint vao;
    GLsizei first;  // index offset, in indices
    GLsizei count;
    Mat4 model;
    float normal[9];
    Color color;
    GLuint texture;  // 0: the plain tint
    bool closed;     // back faces are never seen
    bool mirrored;   // an odd number of negative scales
    bool caster;     // drawn into the shadow map
    int look;        // which scene shader: kTextured | kShadowed | kFogged
    float depth;     // along the view, for sorting
    rows::Span rows;  // the view's rows it is drawn in; empty: all of them
};

// A run of streamed triangles: every line, particle burst and interface piece of a frame
// goes into one buffer, uploaded once, so no draw waits on the one before it.
struct Batch {
    int layer;  // 0 lines, 1 particles, 2 interface, 3 sky
    GLint first;
    GLsizei count;
    Mat4 mvp;
    Color color;
    int mode;
    GLuint texture;
};

// The sun's shadow map: small, one filtered lookup gives its soft edge.
constexpr int kShadowSize = 256;
// How far along the view shadows are drawn, and the height band they fall in.
constexpr float kShadowDistance = 16;
constexpr float kShadowLow = -1, kShadowHigh = 4;
// The sky's fog, in world units along the view: the far belt melts into the horizon.
constexpr float kFogStart = 9, kFogEnd = 26;
constexpr int kTextureSize = 128;
// Frames handed to the rasteriser and not yet finished: this frame's and the one before.
constexpr int kFramesInFlight = 2;
// The most indices a big part may have to be drawn in row bands.
constexpr int kMostSplitIndices = 96;

// True when every edge (by position) runs once each way between two triangles: a closed,
// consistently wound shape, whose back faces the depth test would hide anyway.
bool IsClosed(const std::vector<Vector3>& verts, const std::vector<uint32_t>& tris) {
    if (tris.empty()) return false;
    // Corners welded by position: a seam repeats a point under two indices.
    std::unordered_map<uint64_t, uint32_t> welded;
    std::vector<uint32_t> id(verts.size());
    auto q = [](float v) { return static_cast<uint64_t>(static_cast<int64_t>(std::llround(v * 4096.0f)) & 0x1FFFFF); };
    for (size_t i = 0; i < verts.size(); ++i) {
        const uint64_t key = q(verts[i].x) | q(verts[i].y) << 21 | q(verts[i].z) << 42;
        id[i] = welded.emplace(key, static_cast<uint32_t>(welded.size())).first->second;
    }
    std::vector<uint64_t> edges, reversed;
    edges.reserve(tris.size());
    reversed.reserve(tris.size());
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const uint64_t a = id[tris[t + e]], b = id[tris[t + (e + 1) % 3]];
            if (a == b) continue;
            edges.push_back(a << 32 | b);
            reversed.push_back(b << 32 | a);
        }
    std::sort(edges.begin(), edges.end());
    std::sort(reversed.begin(), reversed.end());
    return edges == reversed;
}

void WaitFor(FramesInFlight::Fence fence) {
    const auto sync = reinterpret_cast<GLsync>(fence);
    GLenum r = GL_TIMEOUT_EXPIRED;
    while (r == GL_TIMEOUT_EXPIRED) r = glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
}

void DropFence(FramesInFlight::Fence fence) { glDeleteSync(reinterpret_cast<GLsync>(fence)); }

}  // namespace

struct RendererGl::Impl {
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<std::pair<GLsizei, GLsizei>> submeshes;  // first, count
        std::vector<bool> closed;                             // per submesh
        bool hasUv = false;
        Bounds local;  // the mesh's own box
    };

    bool ready = false;
    GLuint program = 0;  // the flat one: interface, lines, particles, sky
    GLint uMvp = -1, uColor = -1, uMode = -1, uTex = -1;
    // The scene shader by what a draw needs per pixel.
    static constexpr int kTextured = 1, kShadowed = 2, kFogged = 4, kLooks = 8;
    struct ScenePass {
        GLuint program = 0;
        GLint viewProj, model, normal, lightMat, eye, forward, toLight, key, skyLight, groundLight, color, fogColor;
    };
    std::array<ScenePass, kLooks> scenes{};
    GLuint depthProgram = 0;
    GLint uDepthMvp = -1;
    GLuint shadowFbo = 0, shadowTex = 0;
    bool shadowsOn = false;
    Mat4 lightViewProj;  // world to the shadow map's clip space
    float shadowTexel = 0;  // world size of one texel of the map
    GLint shadowClearFirst = 0;  // the far-plane quad in the streamed vertices
    std::unordered_map<std::string, GLuint> textures;
    GLuint whiteTex = 0;
    std::vector<std::string> unknownTextures;  // told once each
    GLuint dynVao = 0, dynVbo = 0;  // lines, particles, interface quads
    size_t dynCapacity = 0;
    MeshCache<GpuMesh> meshes{[](GpuMesh& g) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }};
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
    int errorsTold = 0;
    FramesInFlight inFlight{kFramesInFlight, WaitFor, DropFence};

    // Per-frame camera state.
    int viewRows = 0;  // the 3D view's height in framebuffer pixels
    int viewY = 0;     // and its bottom row in the framebuffer
    int clip[4] = {0, 0, 0, 0};  // the scissor the interface leaves the scene
    Mat4 viewProj;
    Vector3 eye;
    Vector3 camRight{1, 0, 0}, camUp{0, 1, 0}, camForward{0, 0, 1};
    Color skyTop, skyHorizon;
    float horizonNdc = 0;

    void Release();
    const GpuMesh* Upload(const MeshPtr& mesh);
    void MakeTextures();
    bool MakeShadowMap();
    GLuint TextureFor(const Material* m);
    void Collect3D(Runtime& rt, Camera& camera, float aspect);
    void FitShadow(const Camera& camera, float aspect, Vector3 toLight);
    void CollectLines(Runtime& rt);
    void CollectParticles(Runtime& rt);
    void CollectSky();
    void CollectFlash(const Camera& camera);
    void CollectUi(Runtime& rt, Vector2 screen, float pixelScale);
    void AddBatch(const Mat4& mvp, Color color, int shaderMode);
    void UploadBatches();
    void DrawBatches(int which);
    void DrawShadowMap();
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
    inFlight.Clear();
    meshes.Clear();
    for (auto& [name, id] : textures) glDeleteTextures(1, &id);
    textures.clear();
    if (whiteTex) glDeleteTextures(1, &whiteTex);
    if (shadowTex) glDeleteTextures(1, &shadowTex);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (dynVao) glDeleteVertexArrays(1, &dynVao);
    if (dynVbo) glDeleteBuffers(1, &dynVbo);
    if (program) glDeleteProgram(program);
    for (ScenePass& pass : scenes) {
        if (pass.program) glDeleteProgram(pass.program);
        pass.program = 0;
    }
    if (depthProgram) glDeleteProgram(depthProgram);
    dynVao = dynVbo = program = depthProgram = shadowTex = shadowFbo = whiteTex = 0;
    shadowsOn = false;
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

void RendererGl::Impl::MakeTextures() {
    std::vector<uint8_t> px, grey;
    for (std::string_view name : textures::Names()) {
        if (!textures::Make(name, kTextureSize, px)) continue;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Brightness alone where the picture is opaque: the sampler fetches one channel, not four.
        bool opaque = true;
        for (size_t i = 3; i < px.size(); i += 4) opaque = opaque && px[i] == 255;
        if (opaque) {
            grey.resize(px.size() / 4);
            for (size_t i = 0; i < grey.size(); ++i) grey[i] = px[i * 4];
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kTextureSize, kTextureSize, 0, GL_RED, GL_UNSIGNED_BYTE, grey.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        }
        glGenerateMipmap(GL_TEXTURE_2D);
        // Nearest between mip levels: a software sampler pays for every blend.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const bool centred = name == "rings" || name == "softDisc";
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, centred ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, centred ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        textures[std::string(name)] = id;
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTex);
    glBindTexture(GL_TEXTURE_2D, whiteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool RendererGl::Impl::MakeShadowMap() {
    glGenTextures(1, &shadowTex);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // Outside the map is sunlit.
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!complete) {
        Log("Renderer: no depth framebuffer for shadows; the scene is drawn without them");
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
        shadowFbo = shadowTex = 0;
    }
    return complete;
}

GLuint RendererGl::Impl::TextureFor(const Material* m) {
    if (!m || m->texture.empty()) return 0;
    auto it = textures.find(m->texture);
    if (it != textures.end()) return it->second;
    if (std::find(unknownTextures.begin(), unknownTextures.end(), m->texture) == unknownTextures.end()) {
        unknownTextures.push_back(m->texture);
        Log("Renderer: no texture \"" + m->texture + "\" (material \"" + m->name + "\"); drawn in its plain colour");
    }
    return 0;
}

const RendererGl::Impl::GpuMesh* RendererGl::Impl::Upload(const MeshPtr& mesh) {
    if (const GpuMesh* known = meshes.Find(mesh)) return known;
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
    g.hasUv = haveUv;
    g.local = m.bounds();
    indexScratch.clear();
    std::vector<uint32_t> sub;
    for (const auto& raw : m.submeshes) {
        const auto first = static_cast<GLsizei>(indexScratch.size());
        sub.clear();
        for (size_t t = 0; t + 2 < raw.size(); t += 3) {
            // A broken index drops its triangle, not the mesh.
            if (raw[t] >= n || raw[t + 1] >= n || raw[t + 2] >= n) continue;
            sub.insert(sub.end(), {raw[t], raw[t + 1], raw[t + 2]});
        }
        indexScratch.insert(indexScratch.end(), sub.begin(), sub.end());
        g.submeshes.push_back({first, static_cast<GLsizei>(indexScratch.size()) - first});
        g.closed.push_back(false);
    }
    // A cut piece is closed only with its cap, so closure is of the whole mesh; one wound
    // inside out would show its inside.
    const bool closed = IsClosed(m.vertices, indexScratch) && m.Volume() > 0;
    for (size_t i = 0; i < g.closed.size(); ++i) g.closed[i] = closed;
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
    return &meshes.Add(mesh, std::move(g));
}

void RendererGl::Impl::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const Vertex a{{x0, y0, 0}, {0, 0, 1}, {u0, v0}}, b{{x1, y0, 0}, {0, 0, 1}, {u1, v0}},
        c{{x1, y1, 0}, {0, 0, 1}, {u1, v1}}, d{{x0, y1, 0}, {0, 0, 1}, {u0, v1}};
    scratch.insert(scratch.end(), {a, b, c, a, c, d});
}

void RendererGl::Impl::AddBatch(const Mat4& mvp, Color color, int shaderMode) {
    const size_t end = scratch.size();
    if (end == batchStart) return;
    const bool textured = shaderMode == 2 || shaderMode == 4;
    batches.push_back({layer, static_cast<GLint>(batchStart), static_cast<GLsizei>(end - batchStart), mvp, color,
                       shaderMode, textured ? batchTexture : 0});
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
        if (b.texture) glBindTexture(GL_TEXTURE_2D, b.texture);
        glUniformMatrix4fv(uMvp, 1, GL_FALSE, b.mvp.m);
        glUniform4f(uColor, b.color.r, b.color.g, b.color.b, b.color.a);
        glUniform1i(uMode, b.mode);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
}

void RendererGl::Impl::DrawShadowMap() {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(depthProgram);
    // The far plane drawn over the whole map instead of a clear: the software rasteriser
    // clears a depth texture that is then sampled at several times the cost.
    const Mat4 identity;
    glUniformMatrix4fv(uDepthMvp, 1, GL_FALSE, identity.m);
    glDepthFunc(GL_ALWAYS);
    glBindVertexArray(dynVao);
    glDrawArrays(GL_TRIANGLES, shadowClearFirst, 6);
    glDepthFunc(GL_LESS);
    // Slope-scaled: the belt's own faces must not shadow themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    GLuint vao = 0;
    const DrawItem* last = nullptr;
    for (const DrawItem& item : opaque) {
        if (!item.caster) continue;
        if (item.vao != vao) glBindVertexArray(vao = item.vao);
        if (!last || std::memcmp(last->model.m, item.model.m, sizeof item.model.m) != 0) {
            const Mat4 mvp = lightViewProj * item.model;
            glUniformMatrix4fv(uDepthMvp, 1, GL_FALSE, mvp.m);
        }
        last = &item;
        glDrawElements(GL_TRIANGLES, item.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(item.first) * sizeof(uint32_t)));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RendererGl::Impl::DrawItems(const std::vector<DrawItem>& items) {
    GLuint vao = 0, tex = ~0u;
    int culled = -1, look = -1;
    int scissorLo = clip[1], scissorHi = clip[1] + clip[3];
    const DrawItem* last = nullptr;
    for (const DrawItem& item : items) {
        const ScenePass& su = scenes[item.look];
        if (item.vao != vao) {
            glBindVertexArray(item.vao);
            vao = item.vao;
        }
        const bool newLook = item.look != look;
        if (newLook) glUseProgram(su.program), look = item.look;
        // Submeshes of one object share its matrices.
        if (newLook || !last || std::memcmp(last->model.m, item.model.m, sizeof item.model.m) != 0) {
            glUniformMatrix4fv(su.model, 1, GL_FALSE, item.model.m);
            glUniformMatrix3fv(su.normal, 1, GL_FALSE, item.normal);
        }
        last = &item;
        // A piece of a big surface keeps to its rows, inside what the interface leaves open.
        const int lo = item.rows.empty() ? clip[1] : std::max(clip[1], viewY + item.rows.lo);
        const int hi = item.rows.empty() ? clip[1] + clip[3] : std::min(clip[1] + clip[3], viewY + item.rows.hi);
        if (hi <= lo) continue;
        if (lo != scissorLo || hi != scissorHi) glScissor(clip[0], lo, clip[2], hi - lo), scissorLo = lo, scissorHi = hi;
        if (item.texture != tex) {
            tex = item.texture;
            glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTex);
        }
        // Half the triangles of a closed shape face away: culling them halves its raster work.
        // Our winding reaches GL clockwise; a mirrored object turns it round.
        const int cull = !item.closed || item.color.a < 1 ? 0 : item.mirrored ? 2 : 1;
        if (cull != culled) {
            if (cull == 0) glDisable(GL_CULL_FACE);
            else glEnable(GL_CULL_FACE), glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
            culled = cull;
        }
        glUniform4f(su.color, item.color.r, item.color.g, item.color.b, item.color.a);
        glDrawElements(GL_TRIANGLES, item.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(item.first) * sizeof(uint32_t)));
    }
    glDisable(GL_CULL_FACE);
    if (scissorLo != clip[1] || scissorHi != clip[1] + clip[3]) glScissor(clip[0], clip[1], clip[2], clip[3]);
}

namespace {

Color Mix(Color a, Color b, float t) {
    return {Mathf::Lerp(a.r, b.r, t), Mathf::Lerp(a.g, b.g, t), Mathf::Lerp(a.b, b.b, t), Mathf::Lerp(a.a, b.a, t)};
}

}  // namespace

void RendererGl::Impl::FitShadow(const Camera& camera, float aspect, Vector3 toLight) {
    // The unshaken camera: a shake must not make the shadows swim.
    const Transform& ct = camera.transform();
    const Vector3 pos = ct.position();
    const Quaternion rot = ct.rotation();
    const float tanHalf = std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    const float n = std::max(camera.nearClipPlane, 0.01f);
    const float f = std::clamp(camera.farClipPlane, n + 0.1f, kShadowDistance);
    // The light's frame: d along the light, x and y across it.
    const Vector3 d = -toLight;
    const Vector3 helper = std::fabs(d.y) < 0.99f ? Vector3::Up() : Vector3::Forward();
    const Vector3 x = Vector3::Cross(helper, d).Normalized();
    const Vector3 y = Vector3::Cross(d, x);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    auto add = [&](Vector3 p) {
        const float c[3] = {Vector3::Dot(p, x), Vector3::Dot(p, y), Vector3::Dot(p, d)};
        for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    };
    // The part of the view where things stand: each corner ray from the near plane out to
    // the shadow distance, pulled back into the height band.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            const Vector3 dir = rot * Vector3{sx * tanHalf * aspect, sy * tanHalf, 1};
            const Vector3 nearP = pos + dir * n;
            float t = f;
            if (dir.y > 1e-4f && pos.y < kShadowHigh) t = std::min(t, (kShadowHigh - pos.y) / dir.y);
            if (dir.y < -1e-4f && pos.y > kShadowLow) t = std::min(t, (kShadowLow - pos.y) / dir.y);
            add(nearP);
            add(pos + dir * std::max(t, n));
            add(Vector3{nearP.x, kShadowLow, nearP.z});
        }
    // Casters above the view still throw shadows into it.
    lo[2] -= 30;
    // Whole texels, so the shadows' edges do not crawl as the camera glides.
    float half = std::max(hi[0] - lo[0], hi[1] - lo[1]) * 0.5f + 0.5f;
    const float texel = 2 * half / kShadowSize;
    shadowTexel = texel;
    const float cx = std::round((lo[0] + hi[0]) * 0.5f / texel) * texel;
    const float cy = std::round((lo[1] + hi[1]) * 0.5f / texel) * texel;
    const float depth = std::max(hi[2] - lo[2], 0.1f);
    Mat4 m;
    const Vector3 rows[3] = {x * (1 / half), y * (1 / half), d * (2 / depth)};
    const float offsets[3] = {-cx / half, -cy / half, -2 * lo[2] / depth - 1};
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x;
        m.at(r, 1) = rows[r].y;
        m.at(r, 2) = rows[r].z;
        m.at(r, 3) = offsets[r];
    }
    lightViewProj = m;
}

void RendererGl::Impl::Collect3D(Runtime& rt, Camera& camera, float aspect) {
    const ViewPose view = DrawnView(camera);
    eye = view.position;
    const Quaternion cq = view.rotation;
    camRight = cq * Vector3::Right();
    camUp = cq * Vector3::Up();
    camForward = cq * Vector3::Forward();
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
    // Light from below the horizon would shadow everything: the sun stays at least a little up.
    if (toLight.y < 0.2f) toLight = Vector3{toLight.x, 0.2f, toLight.z}.Normalized();

    // The sky from the camera's own colour: deeper overhead, paler at the horizon.
    const Color bg = camera.backgroundColor;
    skyTop = Mix(bg, Color{bg.r * 0.55f, bg.g * 0.7f, bg.b * 0.95f, 1}, 0.6f);
    skyHorizon = Mix(bg, Color{1, 0.98f, 0.94f, 1}, 0.45f);
    skyTop.a = skyHorizon.a = 1;
    const float tanHalf = std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    const float elevation = std::asin(std::clamp(camForward.y, -1.0f, 1.0f));
    horizonNdc = std::clamp(-std::tan(elevation) / tanHalf, -4.0f, 4.0f);

    const Vector3 key{lightColor.r * 0.66f, lightColor.g * 0.62f, lightColor.b * 0.54f};
    const Vector3 skyLight{0.34f + 0.12f * bg.r, 0.36f + 0.12f * bg.g, 0.4f + 0.12f * bg.b};
    const Vector3 groundLight{0.3f, 0.26f, 0.22f};
    shadowsOn = shadowFbo != 0;
    if (shadowsOn) {
        FitShadow(camera, aspect, toLight);
        shadowClearFirst = static_cast<GLint>(scratch.size());
        auto v = [](float x, float y) { return Vertex{{x, y, 1}, {}, {}}; };
        scratch.insert(scratch.end(), {v(-1, -1), v(1, -1), v(1, 1), v(-1, -1), v(1, 1), v(-1, 1)});
        batchStart = scratch.size();
    }
    // The map's clip space to its texture coordinates.
    Mat4 toTexture;
    for (int i = 0; i < 3; ++i) toTexture.at(i, i) = 0.5f, toTexture.at(i, 3) = 0.5f;
    const Mat4 lightMat = toTexture * lightViewProj;

    for (const ScenePass& su : scenes) {
        glUseProgram(su.program);
        glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, viewProj.m);
        glUniformMatrix4fv(su.lightMat, 1, GL_FALSE, lightMat.m);
        glUniform3f(su.eye, eye.x, eye.y, eye.z);
        glUniform3f(su.forward, camForward.x, camForward.y, camForward.z);
        glUniform3f(su.toLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(su.key, key.x, key.y, key.z);
        glUniform3f(su.skyLight, skyLight.x, skyLight.y, skyLight.z);
        glUniform3f(su.groundLight, groundLight.x, groundLight.y, groundLight.z);
        glUniform3f(su.fogColor, skyHorizon.r, skyHorizon.g, skyHorizon.b);
    }

    // The casters' boxes, and the big pieces to draw by rows.
    std::vector<Bounds> casters;
    struct Banded {
        size_t begin, end;  // its draws in `opaque`
        bool receives;
        float floor;  // its lowest point
        rows::Span whole, fog;
    };
    std::vector<Banded> banded;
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
        item.model = Pose(pos, rot, scale);
        // The mesh's own box turned into the world: walking every vertex a frame, as the
        // game's exact bounds do, cost the main thread a tenth of its time. Looser only for
        // a turned object, which every use here takes as it comes.
        const Bounds b = WorldBox(item.model, g->local);
        NormalMatrix(rot, scale, item.normal);
        item.mirrored = scale.x * scale.y * scale.z < 0;
        item.depth = Vector3::Dot(b.center - eye, camForward);
        // The ground and the long belt pieces only take shadows: in the map they would cover
        // it whole for nothing. Flat things (the slats) throw none worth a draw.
        item.caster = r->castShadows && std::max(b.extents.x, b.extents.z) < 4 && b.extents.y > 0.03f &&
                      item.depth - b.extents.Length() < kShadowDistance;
        // Nothing past the shadowed stretch of the view looks the shadows up, and only what
        // reaches past the fog's start is fogged.
        const float reach = b.extents.Length();
        const bool receives = shadowsOn && r->receiveShadows && item.depth - reach < kShadowDistance;
        const bool fogged = item.depth + reach > kFogStart;
        // The big pieces lie under everything else: drawn last, most of them is already covered.
        const bool big = std::max(b.extents.x, b.extents.z) >= 4;
        if (big) item.depth += reach;
        // Two texels more: the filtered lookup reaches one past the caster's edge.
        const float grow = 2 * shadowTexel;
        if (item.caster) casters.push_back({b.center, b.extents + Vector3{grow, grow, grow}});
        const size_t firstOfRenderer = opaque.size();
        for (size_t i = 0; i < g->submeshes.size(); ++i) {
            if (g->submeshes[i].second == 0) continue;
            const MaterialPtr& mat = r->materials.empty() ? nullptr : r->materials[std::min(i, r->materials.size() - 1)];
            item.color = mat ? mat->color : Color{0.6f, 0.6f, 0.6f, 1};
            // Without uvs every pixel would show the texture's first texel.
            item.texture = g->hasUv ? TextureFor(mat.get()) : 0;
            item.closed = g->closed[i];
            item.first = g->submeshes[i].first;
            item.count = g->submeshes[i].second;
            item.look = (item.texture ? kTextured : 0) | (receives ? kShadowed : 0) | (fogged ? kFogged : 0);
            (item.color.a < 1 ? blended : opaque).push_back(item);
        }
        if (big && (receives || fogged) && opaque.size() > firstOfRenderer) {
            Banded g{firstOfRenderer, opaque.size(), receives, b.center.y - b.extents.y, {}, {}};
            const auto corners = rows::Corners(b.center, b.extents);
            g.whole = rows::Covered(viewProj.m, corners.data(), corners.size(), viewRows);
            if (fogged) {
                const auto far = rows::Beyond(b.center, b.extents, eye, camForward, kFogStart);
                g.fog = rows::Covered(viewProj.m, far.data(), far.size(), viewRows);
            }
            banded.push_back(g);
        }
    }
    // A big surface takes the shadow lookup and the fog only in the rows where they can
    // reach it: elsewhere both come out as nothing, at their full price per pixel.
    if (!banded.empty()) {
        const std::vector<rows::Span> none;
        std::vector<rows::Span> shadows;
        const Banded* shadowsOf = nullptr;
        std::vector<DrawItem> out;
        out.reserve(opaque.size() + 8 * banded.size());
        size_t nb = 0;
        for (size_t i = 0; i < opaque.size(); ++i) {
            while (nb < banded.size() && banded[nb].end <= i) ++nb;
            if (nb == banded.size() || i < banded[nb].begin) {
                out.push_back(opaque[i]);
                continue;
            }
            const Banded& g = banded[nb];
            const DrawItem& item = opaque[i];
            // Each piece runs all of the part's vertices again: only the broad few-triangle
            // parts (a belt's top, the ground's slab) earn it.
            if (item.count > kMostSplitIndices) {
                out.push_back(item);
                continue;
            }
            if (g.receives && shadowsOf != &g) {
                // A shadow falls no lower than the surface's own bottom: sweeping each caster
                // only down to there keeps its rows tight over a belt.
                shadowsOf = &g;
                shadows.clear();
                for (const Bounds& c : casters) {
                    const auto volume = rows::ShadowVolume(c.center, c.extents, toLight, std::max(g.floor, kShadowLow));
                    shadows.push_back(rows::Covered(viewProj.m, volume.data(), volume.size(), viewRows));
                }
                shadows = rows::Union(std::move(shadows));
            }
            const bool canShadow = g.receives && (item.look & kShadowed), canFog = (item.look & kFogged) != 0;
            for (const rows::Piece& piece : rows::Split(g.whole, canShadow ? shadows : none, canFog ? g.fog : rows::Span{})) {
                DrawItem part = item;
                if (!piece.shadowed) part.look &= ~kShadowed;
                if (!piece.fogged) part.look &= ~kFogged;
                part.rows = piece.span;
                out.push_back(part);
            }
        }
        opaque.swap(out);
    }
    // Opaque near to far so hidden pixels fail the depth test early; see-through far to near.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    layer = 0;
    CollectLines(rt);
    layer = 1;
    CollectParticles(rt);
    layer = 3;
    CollectSky();
    layer = 2;
    CollectFlash(camera);
}

void RendererGl::Impl::CollectSky() {
    // In clip space at the far plane: drawn after the opaque scene, it fills only what the
    // scene left, with no pixel painted twice.
    constexpr float z = 0.99999f;
    auto v = [](float x, float y, Color c) { return Vertex{{x, y, z}, {c.r, c.g, c.b}, {0, 0}}; };
    const float h = std::clamp(horizonNdc, -1.0f, 1.0f);
    // Past the top of the screen the horizon's colour is all there is; otherwise a band to it.
    const Color top = horizonNdc >= 1 ? skyHorizon : Mix(skyHorizon, skyTop, (1 - h) / std::max(1 - horizonNdc, 1e-3f));
    // Below the horizon the frame is cleared to its colour: only the band above it is drawn,
    // and with the horizon past the top of the screen nothing is.
    if (h >= 1) return;
    scratch.insert(scratch.end(), {v(-1, h, skyHorizon), v(1, h, skyHorizon), v(1, 1, top), v(-1, h, skyHorizon),
                                   v(1, 1, top), v(-1, 1, top)});
    AddBatch(Mat4{}, Color{1, 1, 1, 1}, 3);
}

void RendererGl::Impl::CollectFlash(const Camera& camera) {
    auto* fx = camera.gameObject().GetComponent<ViewEffects>();
    if (!fx || !fx->enabled()) return;
    const Color c = fx->FlashColor();
    if (!(c.a > 0.003f)) return;
    // Over the scene, under the interface: the first thing of the interface layer.
    Quad(-1, -1, 1, 1);
    AddBatch(Mat4{}, c, 0);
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
    using Shape = ParticleSystem::Shape;
    const auto softDisc = textures.find("softDisc");
    for (ParticleSystem* ps : rt.FindObjectsOfType<ParticleSystem>()) {
        if (!ps->isActiveAndEnabled() || !ps->isPlaying() || ps->count <= 0) continue;
        const float duration = ps->duration > 0 ? ps->duration : 1.0f;
        float age = ps->playedTime();
        if (ps->loop) age = std::fmod(age, duration);
        if (age < 0 || age > duration) continue;
        const float life = age / duration;
        const int count = std::min(ps->count, 2000);
        const bool dust = ps->shape == Shape::Dust && softDisc != textures.end();
        for (int i = 0; i < count; ++i) {
            const ParticleSystem::Particle p = ps->ParticleAt(i, age);
            const float half = std::max(0.005f, p.size) * 0.5f;
            Vector3 tint{p.color.r, p.color.g, p.color.b};
            auto v = [&](Vector3 q, float u = 0, float w = 0) {
                return Vertex{{q.x, q.y, q.z}, {tint.x, tint.y, tint.z}, {u, w}};
            };
            // Turned in the view plane by the particle's spin.
            const float cs = std::cos(p.spin), sn = std::sin(p.spin);
            const Vector3 ax = camRight * cs + camUp * sn, ay = camUp * cs - camRight * sn;
            const Vector3 c = p.position;
            auto quad = [&](Vector3 a, Vector3 b) {
                scratch.insert(scratch.end(), {v(c - a - b, 0, 0), v(c + a - b, 1, 0), v(c + a + b, 1, 1),
                                               v(c - a - b, 0, 0), v(c + a + b, 1, 1), v(c - a + b, 0, 1)});
            };
            switch (ps->shape) {
                case Shape::Chip: {
                    // A flake tumbling end over end: its face narrows and widens.
                    const float face = std::max(0.18f, std::fabs(std::cos(p.spin * 1.7f)));
                    const float shade = 0.75f + 0.25f * face;
                    tint = tint * shade;
                    quad(ax * half, ay * (half * 0.45f * face));
                    break;
                }
                case Shape::Spark: {
                    // A bright streak along its flight.
                    Vector3 dir = p.velocity;
                    const float pace = dir.Length();
                    dir = pace > 1e-4f ? dir * (1 / pace) : camUp;
                    Vector3 side = Vector3::Cross(dir, c - eye).Normalized();
                    if (side.SqrLength() < 0.5f) side = camRight;
                    const Vector3 tail = dir * (half + pace * 0.035f), width = side * (half * 0.35f);
                    tint = {std::min(1.0f, tint.x * 1.2f + 0.2f), std::min(1.0f, tint.y * 1.2f + 0.2f),
                            std::min(1.0f, tint.z * 1.2f + 0.15f)};
                    scratch.insert(scratch.end(), {v(c - tail - width), v(c - tail + width), v(c + width),
                                                   v(c - tail - width), v(c + width), v(c - width)});
                    break;
                }
                case Shape::Shard: {
                    // A sliver of three uneven points.
                    const float r0 = half * 1.3f, r1 = half * (0.7f + 0.4f * std::fabs(sn)), r2 = half * 0.8f;
                    scratch.insert(scratch.end(), {v(c + ay * r0), v(c + ax * (r1 * 0.87f) - ay * (r1 * 0.5f)),
                                                   v(c - ax * (r2 * 0.87f) - ay * (r2 * 0.5f))});
                    break;
                }
                case Shape::Star: {
                    for (int k = 0; k < 10; ++k) {
                        auto point = [&](int j) {
                            const float a = static_cast<float>(j) * kPi / 5.0f;
                            const float r = j % 2 == 0 ? half * 1.2f : half * 0.5f;
                            return c + ay * (r * std::cos(a)) + ax * (r * std::sin(a));
                        };
                        scratch.insert(scratch.end(), {v(c), v(point(k)), v(point(k + 1))});
                    }
                    break;
                }
                case Shape::Dust:
                    if (dust) {
                        quad(ax * half, ay * half);
                        break;
                    }
                    [[fallthrough]];
                case Shape::Square:
                    quad(ax * half, ay * half);
                    break;
            }
        }
        // Dust swells in and thins out; the rest hold, then fade over their last part.
        const float fade = ps->shape == Shape::Dust ? std::min(1.0f, life * 8) * (1 - life)
                                                    : std::clamp((1 - life) / 0.4f, 0.0f, 1.0f);
        if (dust) batchTexture = softDisc->second;
        AddBatch(viewProj, Color{1, 1, 1, ps->color.a * fade}, dust ? 4 : 3);
    }
}

namespace {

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
    layer = 2;

    DrawnCanvases(rt, roots);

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
    // Two bands: a full-screen glow is blended over every pixel it covers, so its clear inside
    // is left out.
    auto edgeGlow = [&](const Squeeze& q, float x0, float y0, float x1, float y1, float width, Color c) {
        constexpr float kDepth[] = {0, 0.4f, 1};
        constexpr float kAlpha[] = {1, 0.25f, 0};
        for (int k = 0; k < 2; ++k) {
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
            // What a piece reaches once squeezed; children are walked whatever their parent's
            // reach, as they may stick out of it.
            auto offScreen = [&](uicull::Box b) {
                const Vector2 a = q.Apply({b.x0, b.y0}), c = q.Apply({b.x1, b.y1});
                return uicull::OffScreen({a.x, a.y, c.x, c.y}, screen);
            };
            const uicull::Box own{x0, y0, x1, y1};
            for (auto& comp : o.Components()) {
                if (!comp->isActiveAndEnabled()) continue;
                if (auto* image = dynamic_cast<Image*>(comp.get())) {
                    const Color c = tinted(image->color, q.shade);
                    if (c.a <= 0) continue;
                    const std::string& name = image->sprite ? image->sprite->name : std::string();
                    const Shape shape = skin.ready() ? uishapes::ShapeFor(name) : Shape::None;
                    // A turned icon reaches the circle round its rect; a shadow or a key's lip
                    // a little past the rect.
                    uicull::Box reach = own;
                    if (uishapes::InAtlas(shape)) {
                        const float half = 0.5f * std::hypot(x1 - x0, y1 - y0);
                        const Vector2 mid = r.center();
                        reach = {mid.x - half, mid.y - half, mid.x + half, mid.y + half};
                    }
                    if (image->shadow || button) {
                        const float m = 18 * unit;
                        reach = reach.Grown(m, m, m, m);
                    }
                    if (offScreen(reach)) continue;
                    const bool legacySound = name.rfind("sound_", 0) == 0 || name.rfind("music_", 0) == 0;
                    if (shape == Shape::Glow) {
                        glow(q, x0, y0, x1, y1, c);
                        continue;
                    }
                    if (shape == Shape::EdgeGlow) {
                        edgeGlow(q, x0, y0, x1, y1, std::min(x1 - x0, y1 - y0) * 0.17f, c);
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
                            // A gloss over the upper half, inset and rounded like the key itself.
                            const float h = y1 - y0;
                            const float inset = std::clamp(h * 0.07f, 2 * unit, 8 * unit);
                            const float r = std::max(0.0f, std::min(radius, h * 0.5f) - inset);
                            if (fx1 - x0 > 2 * inset)
                                sliced(q, x0 + inset, y0 + h * 0.5f, fx1 - inset, y1 - inset, r, Tile::Disc,
                                       Color{1, 1, 1, 0.16f * c.a}, false);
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
                    const float tween = root ? ScaleUnderCanvas(o, *root) : 1.0f;
                    const float scale = root ? root->scaleFactor() * tween : 1.0f;
                    const float px = static_cast<float>(label->fontSize) * scale * pixelScale;
                    if (!(px > 0) || !std::isfinite(px)) continue;
                    int size = std::clamp(static_cast<int>(std::lround(px)), 4, 400);
                    // A text in motion (a pop, a bounce) steps through sizes 8 % apart and is
                    // stretched in between: every new size sets the font to it and lays the
                    // text out again, frame after frame. At rest it is drawn at its own size.
                    float stretch = 1;
                    if (std::fabs(tween - 1) > 1e-3f) {
                        const float steps = std::round(std::log(px) / std::log(1.08f));
                        size = std::clamp(static_cast<int>(std::lround(std::pow(1.08f, steps))), 4, 400);
                        stretch = px / static_cast<float>(size);
                    }
                    const auto align = label->alignment == Text::Alignment::Left    ? TextGl::Align::Left
                                       : label->alignment == Text::Alignment::Right ? TextGl::Align::Right
                                                                                    : TextGl::Align::Center;
                    // Judged before the text is laid out: a text off the screen costs nothing.
                    const int side = align == TextGl::Align::Left ? -1 : align == TextGl::Align::Right ? 1 : 0;
                    if (offScreen(uicull::TextReach(label->text, px / pixelScale, side, own)))
                        continue;
                    const TextGl::Texture* tex = text.Get(label->text, size, align);
                    if (!tex) continue;
                    // The texture is in framebuffer pixels; the projection is in phone pixels.
                    const float w = static_cast<float>(tex->width) * stretch / pixelScale;
                    const float h = static_cast<float>(tex->height) * stretch / pixelScale;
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
    d.program = LinkProgram(kFlatVertexShader, kFlatFragmentShader, "interface");
    bool scenes = true;
    for (int look = 0; look < Impl::kLooks; ++look) {
        std::string head = "#version 330 core\n";
        if (look & Impl::kTextured) head += "#define TEXTURED\n";
        if (look & Impl::kShadowed) head += "#define SHADOWED\n";
        if (look & Impl::kFogged) head += "#define FOGGED\n";
        const std::string vs = head + kSceneVertexShader, fs = head + kSceneFragmentShader;
        Impl::ScenePass& pass = d.scenes[look];
        pass.program = LinkProgram(vs.c_str(), fs.c_str(), "scene");
        scenes = scenes && pass.program;
        if (!pass.program) continue;
        auto at = [&](const char* name) { return glGetUniformLocation(pass.program, name); };
        pass.viewProj = at("uViewProj"), pass.model = at("uModel"), pass.normal = at("uNormal");
        pass.lightMat = at("uLightMat"), pass.eye = at("uEye"), pass.forward = at("uForward");
        pass.toLight = at("uToLight"), pass.key = at("uKey"), pass.skyLight = at("uSkyLight");
        pass.groundLight = at("uGroundLight"), pass.color = at("uColor"), pass.fogColor = at("uFogColor");
        // What never changes is set once.
        glUseProgram(pass.program);
        glUniform1i(at("uTex"), 0);
        glUniform1i(at("uShadowMap"), 1);
        glUniform2f(at("uFog"), kFogStart, 1.0f / (kFogEnd - kFogStart));
    }
    d.depthProgram = LinkProgram(kDepthVertexShader, kDepthFragmentShader, "shadow");
    if (!d.program || !scenes || !d.depthProgram) {
        d.Release();
        return false;
    }
    d.uMvp = glGetUniformLocation(d.program, "uMvp");
    d.uColor = glGetUniformLocation(d.program, "uColor");
    d.uMode = glGetUniformLocation(d.program, "uMode");
    d.uTex = glGetUniformLocation(d.program, "uTex");
    d.uDepthMvp = glGetUniformLocation(d.depthProgram, "uMvp");
    glGenVertexArrays(1, &d.dynVao);
    glGenBuffers(1, &d.dynVbo);
    glBindVertexArray(d.dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.dynVbo);
    SetupLayout();
    glBindVertexArray(0);
    d.MakeTextures();
    d.MakeShadowMap();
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
    Impl& d = *impl_;
    if (!d.ready || framebufferWidth <= 0 || framebufferHeight <= 0) return;
    // Waiting for the rasteriser is pacing, not this frame's drawing.
    d.inFlight.BeforeFrame();
    const auto started = std::chrono::steady_clock::now();
    const Vector2 screen = rt.ui().screenSize();
    const Viewport vp = Fit(screen, framebufferWidth, framebufferHeight);
    const bool usable = screen.x > 0 && screen.y > 0 && std::isfinite(screen.x) && std::isfinite(screen.y);
    const Vector2 phone = usable ? screen : Vector2{static_cast<float>(vp.w), static_cast<float>(vp.h)};

    d.opaque.clear();
    d.blended.clear();
    d.batches.clear();
    d.scratch.clear();
    d.batchStart = 0;
    Camera* camera = Camera::main(rt);
    // The interface first: a screen it wholly covers draws no scene, and otherwise the
    // scene is drawn only where the interface leaves it open.
    const float pixelScale = static_cast<float>(vp.w) / phone.x;
    d.CollectUi(rt, phone, pixelScale);
    const uicull::Box open = d.ui.Cull(phone);
    if (open.empty()) camera = nullptr;
    d.viewRows = vp.h;
    d.viewY = vp.y;
    if (camera) d.Collect3D(rt, *camera, phone.x / phone.y);
    d.UploadBatches();
    d.CheckErrors("preparing the frame");

    const bool shadows = camera && d.shadowsOn;
    if (shadows) {
        d.DrawShadowMap();
        d.CheckErrors("the shadow map");
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    if (vp.w != framebufferWidth || vp.h != framebufferHeight) {
        // The bars; the phone screen is cleared below.
        glViewport(0, 0, framebufferWidth, framebufferHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The sky's horizon colour: the sky pass then paints only the band above it.
    const Color bg = camera ? d.skyHorizon : Color{0, 0, 0, 1};
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
    glViewport(vp.x, vp.y, vp.w, vp.h);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera) {
        // Whole framebuffer pixels round the open part, never less than it.
        const float ky = static_cast<float>(vp.h) / phone.y;
        const int sx0 = static_cast<int>(std::floor(open.x0 * pixelScale)), sy0 = static_cast<int>(std::floor(open.y0 * ky));
        const int sx1 = static_cast<int>(std::ceil(open.x1 * pixelScale)), sy1 = static_cast<int>(std::ceil(open.y1 * ky));
        d.clip[0] = vp.x + sx0, d.clip[1] = vp.y + sy0, d.clip[2] = sx1 - sx0, d.clip[3] = sy1 - sy0;
        glScissor(d.clip[0], d.clip[1], d.clip[2], d.clip[3]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? d.shadowTex : 0);
        glActiveTexture(GL_TEXTURE0);
        d.DrawItems(d.opaque);
        // The sky fills what the scene left, then what is seen through.
        glUseProgram(d.program);
        glUniform1i(d.uTex, 0);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        d.DrawBatches(3);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        d.DrawBatches(0);
        glDepthMask(GL_FALSE);
        d.DrawItems(d.blended);
        glUseProgram(d.program);
        d.DrawBatches(1);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        d.CheckErrors("the scene");
        glScissor(vp.x, vp.y, vp.w, vp.h);
    }
    glUseProgram(d.program);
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
    d.text.EndFrame(rt.unscaledTimeExact());
    d.inFlight.AfterFrame(reinterpret_cast<FramesInFlight::Fence>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)));
    d.meshes.EndFrame();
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
