/*
 * Builds the basic meshes, measures meshes and renderers, converts between screen and world
 * through a camera, and computes particles and camera effects. Spheres and capsules are lists of
 * rows turned into triangles by one lathe, while boxes and cylinders place their own vertices.
 * Particles and view effects keep little more than a start time and their settings: a caller asks
 * for the state at an age or at the current time and gets it from a formula, with no update per
 * frame. Particles run on game time, shakes and flashes on the unscaled clock.
 */
#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

// Winding: cross(b - a, c - a) points out of the shape. In our left-handed space that is
// clockwise seen from outside; once the renderer mirrors z it is OpenGL's counter-clockwise.

void Bounds::Encapsulate(Vector3 p) {
    // The current box always stays inside the result, even at zero size, so a box grown around
    // points should start at one of them.
    Vector3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    *this = FromMinMax(lo, hi);
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    // Points on the faces count as inside.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

namespace {

Bounds BoundsOf(const std::vector<Vector3>& points) {
    if (points.empty()) return {};
    // Starting from the first point rather than the origin keeps the box tight for points that lie
    // far from the origin.
    Vector3 lo = points[0], hi = points[0];
    for (const Vector3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
}

void AddTriangle(std::vector<uint32_t>& tris, uint32_t a, uint32_t b, uint32_t c) {
    tris.push_back(a);
    tris.push_back(b);
    tris.push_back(c);
}

// Angle of column j of n around the y axis; the seam column repeats column 0 exactly so
// the surface closes without a crack.
float ColumnAngle(int j, int n) { return 2.0f * kPi * static_cast<float>(j % n) / static_cast<float>(n); }

// A surface of revolution about y from a list of rows, top to bottom. A row of radius 0
// is a pole.
struct LatheRow {
    // Lathe compares this with exactly 0 to find poles, so callers must pass a true zero there.
    float radius;
    float y;
    // Outward part of the normal; with normalY it gives the slope of the surface at this row.
    // Lathe normalizes the pair.
    float normalRadial;
    float normalY;
    float v;
};

// Emits segments + 1 vertices per row and joins neighbouring rows with two triangles per segment.
// Rows must run top to bottom, or the winding turns inward. Three rows with poles at both ends and
// 3 segments give 12 vertices and 6 triangles.
Mesh Lathe(const std::vector<LatheRow>& rows, int segments) {
    Mesh m;
    m.submeshes.emplace_back();
    auto& tris = m.submeshes[0];
    // One more column than segments: the last repeats the position of the first but carries u = 1
    // instead of 0, so the texture does not run backwards over the final segment.
    const uint32_t cols = static_cast<uint32_t>(segments) + 1;
    for (const LatheRow& r : rows) {
        for (int j = 0; j <= segments; ++j) {
            float a = ColumnAngle(j, segments);
            float c = std::cos(a), s = std::sin(a);
            Vector3 p = r.radius == 0 ? Vector3{0, r.y, 0} : Vector3{r.radius * c, r.y, r.radius * s};
            Vector3 n = Vector3{r.normalRadial * c, r.normalY, r.normalRadial * s}.Normalized();
            AddVertex(m, p, n, {static_cast<float>(j) / static_cast<float>(segments), r.v});
        }
    }
    // Written as k + 1 < size because size - 1 would wrap around for an empty list.
    for (uint32_t k = 0; k + 1 < rows.size(); ++k) {
        bool topPole = rows[k].radius == 0, bottomPole = rows[k + 1].radius == 0;
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            uint32_t t0 = k * cols + j, t1 = t0 + 1;
            uint32_t b0 = (k + 1) * cols + j, b1 = b0 + 1;
            // At a pole all columns share one position, so the triangle with two corners there
            // would have no area and is left out; the other one closes the tip.
            if (!topPole) AddTriangle(tris, b0, t0, t1);
            if (!bottomPole) AddTriangle(tris, b0, t1, b1);
        }
    }
    return m;
}

}  // namespace

Bounds Mesh::bounds() const { return BoundsOf(vertices); }

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (auto& s : submeshes) n += s.size() / 3;
    return n;
}

// Sums the signed tetrahedra between the origin and each triangle, six times too large until the
// final division. The result is the volume only for a closed surface, positive when the winding
// points outward. A unit box has 12 triangles giving 0.5 each, so 6 / 6 = 1.
float Mesh::Volume() const {
    double sum = 0;
    const size_t count = vertices.size();
    for (auto& s : submeshes) {
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            // Triangles that name a missing vertex are skipped rather than read out of range.
            if (s[i] >= count || s[i + 1] >= count || s[i + 2] >= count) continue;
            Vector3 a = vertices[s[i]], b = vertices[s[i + 1]], c = vertices[s[i + 2]];
            sum += static_cast<double>(Vector3::Dot(a, Vector3::Cross(b, c)));
        }
    }
    return static_cast<float>(sum / 6.0);
}

// Each face gets its own four vertices, 24 in all, because corners shared between faces could not
// carry a flat normal for each.
Mesh Mesh::Box(Vector3 size) {
    Mesh m;
    m.submeshes.emplace_back();
    const Vector3 half = size * 0.5f;
    // Each face: its normal n and two axes u, v with cross(u, v) = n.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    // Goes round the face from u towards v; since cross(u, v) = n, both triangles below face along
    // n.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Face& f : faces) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (auto& c : corners) {
            // The sum is a corner of the cube from -1 to 1, which half then stretches. For size
            // (2, 4, 6) the first corner (1, -1, -1) becomes (1, -2, -3).
            Vector3 p = Vector3::Scale(f.n + f.u * c[0] + f.v * c[1], half);
            AddVertex(m, p, f.n, {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        AddTriangle(m.submeshes[0], base, base + 1, base + 2);
        AddTriangle(m.submeshes[0], base, base + 2, base + 3);
    }
    return m;
}

// The side and the caps repeat the rim positions because their normals differ there. With 3 sides
// this makes 8 side vertices and 4 per cap, 16 in all, and 12 triangles.
Mesh Mesh::Cylinder(float radius, float height, int sides) {
    if (sides < 3) {
        Log("Mesh::Cylinder: " + std::to_string(sides) + " sides, using 3");
        sides = 3;
    }
    Mesh m;
    m.submeshes.emplace_back();
    auto& tris = m.submeshes[0];
    const float h = height * 0.5f;
    const uint32_t cols = static_cast<uint32_t>(sides) + 1;
    // Side: smooth normals, a seam column for the texture.
    for (int row = 0; row < 2; ++row) {
        float y = row == 0 ? -h : h;
        for (int j = 0; j <= sides; ++j) {
            float a = ColumnAngle(j, sides);
            float c = std::cos(a), s = std::sin(a);
            AddVertex(m, {radius * c, y, radius * s}, {c, 0, s},
                      {static_cast<float>(j) / static_cast<float>(sides), static_cast<float>(row)});
        }
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
        // The bottom row was added first, so its column j is vertex j and the top one lies cols
        // further on.
        uint32_t b0 = j, b1 = j + 1, t0 = cols + j, t1 = cols + j + 1;
        AddTriangle(tris, b0, t0, t1);
        AddTriangle(tris, b0, t1, b1);
    }
    // Caps: flat normals around a centre vertex.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? -h : h;
        Vector3 n{0, cap == 0 ? -1.0f : 1.0f, 0};
        uint32_t centre = static_cast<uint32_t>(m.vertices.size());
        AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int j = 0; j < sides; ++j) {
            float a = ColumnAngle(j, sides);
            float c = std::cos(a), s = std::sin(a);
            AddVertex(m, {radius * c, y, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
        }
        for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
            // Caps have no seam column, so the last rim vertex wraps to the first: with 3 sides, j
            // = 2 joins centre + 3 to centre + 1.
            uint32_t r0 = centre + 1 + j, r1 = centre + 1 + (j + 1) % static_cast<uint32_t>(sides);
            // The two caps face opposite ways, so the rim is walked in opposite order to keep both
            // windings outward.
            if (cap == 0) AddTriangle(tris, centre, r0, r1);
            else AddTriangle(tris, centre, r1, r0);
        }
    }
    return m;
}

Mesh Mesh::Sphere(float radius, int segments, int rings) {
    if (segments < 3 || rings < 2) {
        Log("Mesh::Sphere: " + std::to_string(segments) + " segments, " + std::to_string(rings) +
            " rings, using at least 3 and 2");
        segments = std::max(segments, 3);
        rings = std::max(rings, 2);
    }
    std::vector<LatheRow> rows;
    for (int k = 0; k <= rings; ++k) {
        float theta = kPi * static_cast<float>(k) / static_cast<float>(rings);
        // The sine of a float pi is not exactly 0, and Lathe would then miss the bottom pole. Both
        // ends are therefore set by hand.
        bool pole = k == 0 || k == rings;
        float s = pole ? 0.0f : std::sin(theta);
        float c = k == 0 ? 1.0f : (k == rings ? -1.0f : std::cos(theta));
        rows.push_back({radius * s, radius * c, s, c, 1.0f - static_cast<float>(k) / static_cast<float>(rings)});
    }
    return Lathe(rows, segments);
}

Mesh Mesh::Capsule(float radius, float height, int segments) {
    if (segments < 3) {
        Log("Mesh::Capsule: " + std::to_string(segments) + " segments, using 3");
        segments = 3;
    }
    // Height is end to end; shorter than the two hemispheres gives a sphere.
    const float half = std::max(0.0f, height - 2.0f * radius) * 0.5f;
    // A quarter of the segments spans a quarter turn, so the ends get cells of about the same
    // angle both ways: 16 segments give 4 rings per half.
    const int hemiRings = std::max(2, segments / 4);
    const float total = 2.0f * (half + radius);
    std::vector<LatheRow> rows;
    for (int hemi = 0; hemi < 2; ++hemi) {
        for (int k = 0; k <= hemiRings; ++k) {
            // The equator row of the lower hemisphere would coincide with the upper one
            // when there is no straight part.
            if (hemi == 1 && k == 0 && half == 0) continue;
            // The upper half runs from 0 to a quarter turn and the lower one from there to a half
            // turn. With hemiRings 2, the lower row k = 1 lies at 0.75 pi.
            float theta = 0.5f * kPi * (static_cast<float>(hemi) + static_cast<float>(k) / static_cast<float>(hemiRings));
            bool topPole = hemi == 0 && k == 0, bottomPole = hemi == 1 && k == hemiRings;
            // Exact values here keep the straight part truly vertical, with its normals level.
            bool equator = (hemi == 0 && k == hemiRings) || (hemi == 1 && k == 0);
            float s = (topPole || bottomPole) ? 0.0f : (equator ? 1.0f : std::sin(theta));
            float c = topPole ? 1.0f : (bottomPole ? -1.0f : (equator ? 0.0f : std::cos(theta)));
            // Moves the two halves apart by the straight part; Lathe joins the two equator rows
            // into the side wall.
            float y = radius * c + (hemi == 0 ? half : -half);
            // Runs with height from 0 at the bottom to 1 at the top. Radius 0.5 and height 2 give
            // half 0.5 and total 2, so the top at y = 1 gets (1 + 0.5 + 0.5) / 2 = 1.
            float v = total > 0 ? (y + half + radius) / total : 0.5f;
            rows.push_back({radius * s, y, s, c, v});
        }
    }
    return Lathe(rows, segments);
}

// Goes through the whole mesh on every call and keeps no result, so the cost grows with the vertex
// count.
Bounds MeshRenderer::bounds() const {
    const Transform& t = transform();
    auto* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->vertices.empty()) return {t.position(), {}};
    // Every vertex rather than the local box's corners: the box of a turned box is loose,
    // and the perfect-strike check measures a piece along world z.
    const auto& verts = filter->mesh->vertices;
    Vector3 first = t.TransformPoint(verts[0]);
    Vector3 lo = first, hi = first;
    for (const Vector3& v : verts) {
        Vector3 p = t.TransformPoint(v);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

float Camera::aspect() const {
    Vector2 s = runtime().ui().screenSize();
    // A screen without a size counts as square, which also avoids dividing by zero.
    return s.y > 0 && s.x > 0 ? s.x / s.y : 1.0f;
}

// Maps the pixel to -1 to 1 on both axes, with (0, 0) at the lower left, then scales by the view's
// half-width and half-height at depth 1. The middle of the screen gives the camera's forward
// direction.
Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    Vector2 s = runtime().ui().screenSize();
    if (s.x <= 0 || s.y <= 0) s = {1, 1};
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    // Camera space: x right, y up, z along the view.
    Vector3 dir{(screenPoint.x / s.x * 2.0f - 1.0f) * tanHalf * aspect(), (screenPoint.y / s.y * 2.0f - 1.0f) * tanHalf,
                1.0f};
    // The origin uses dir before it is normalized: its z is 1, so dir * nearClipPlane ends exactly
    // on the near plane even at the edge of the picture.
    Quaternion r = transform().rotation();
    // The ray starts on the near plane, where the picture begins.
    return {transform().position() + r * (dir * nearClipPlane), (r * dir).Normalized()};
}

// The inverse mapping of ScreenPointToRay. The z returned is the depth along the view, not the
// distance to the point.
Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector2 s = runtime().ui().screenSize();
    if (s.x <= 0 || s.y <= 0) s = {1, 1};
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
    Vector3 local = transform().rotation().Inverse() * (world - transform().position());
    // Behind the camera there is no screen point; the depth tells the caller so.
    if (local.z <= 1e-6f) return {0, 0, local.z};
    // At depth z the half-width of the view is z * tanHalf * aspect. With tanHalf 1, aspect 1 and
    // a 200 wide screen, local (1, 0, 2) gives nx 0.5 and x 150.
    const float nx = local.x / (local.z * tanHalf * aspect());
    const float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.0f) * 0.5f * s.x, (ny + 1.0f) * 0.5f * s.y, local.z};
}

// Returns the first enabled camera on an object with the tag, or null, so callers must be ready
// for none.
Camera* Camera::main(Runtime& rt) {
    for (GameObject* o : rt.FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : o->GetComponents<Camera>())
            if (c->enabled()) return c;
    return nullptr;
}

namespace {

// A fixed pseudo-random number in 0 … 1 per particle and purpose: the burst looks the same
// every time and costs no state.
float Hash01(int index, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(index) * 0x9E3779B1u + salt * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The upper 24 bits fit a float exactly, so the result can be 0 but stays below 1.
    return static_cast<float>(h >> 8) / static_cast<float>(1u << 24);
}

}  // namespace

// The whole state follows from index and age, so calls may come in any order and nothing is
// stored. The transform is read at each call: moving or turning the object carries along particles
// already in flight.
ParticleSystem::Particle ParticleSystem::ParticleAt(int index, float age) const {
    // At least 1, since n is used as a divisor and for the remainder.
    const int n = std::max(count, 1);
    // Directions over the upper half-sphere by the golden angle, around the object's up.
    const float k = (static_cast<float>(index % n) + 0.5f) / static_cast<float>(n);
    // Equal steps in height cover equal areas of a sphere, so the directions spread evenly. With 4
    // particles y is 0.875, 0.625, 0.375 and 0.125.
    const float y = 1.0f - k;
    const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float phi = static_cast<float>(index) * 2.39996323f;
    const Quaternion turn = transform().rotation();
    const Vector3 up = turn * Vector3::Up();
    const Vector3 wide = turn * Vector3{ring * std::cos(phi), y, ring * std::sin(phi)};
    const float s = std::clamp(spread, 0.0f, 1.0f);
    // Spread 0 sends everything straight up the object's axis and 1 uses the full half-sphere.
    Vector3 dir = up * (1 - s) + wide * s;
    dir = dir.SqrLength() > 1e-8f ? dir.Normalized() : up;
    // Each particle keeps its own pace between 60 and 100 percent of speed.
    const float pace = speed * (0.6f + 0.4f * Hash01(index, 1));
    // Gravity pulls along world y however the object is turned, unlike the directions above.
    const Vector3 fall{0, -gravity, 0};
    Particle p;
    p.velocity = dir * pace + fall * age;
    p.position = transform().position() + dir * (pace * age) + fall * (0.5f * age * age);
    // Without a positive duration the particle counts as at the end of its life and takes the size
    // scaled by sizeEnd.
    const float life = duration > 0 ? std::clamp(age / duration, 0.0f, 1.0f) : 1.0f;
    p.size = std::max(0.0f, size) * Mathf::Lerp(1.0f, sizeEnd, life);
    // A starting angle anywhere in a full turn plus a steady rate between -7 and 7 radians per
    // unit of age, so particles turn both ways.
    p.spin = Hash01(index, 2) * 6.2831853f + (Hash01(index, 3) - 0.5f) * 14.0f * age;
    p.color = color;
    // A second colour with zero alpha means there is none.
    if (color2.a > 0 && Hash01(index, 4) < 0.5f) {
        // Half the particles take the second colour, each a little of the first mixed back in.
        const float t = 0.7f + 0.3f * Hash01(index, 5);
        p.color = {Mathf::Lerp(color.r, color2.r, t), Mathf::Lerp(color.g, color2.g, t),
                   Mathf::Lerp(color.b, color2.b, t), Mathf::Lerp(color.a, color2.a, t)};
    }
    return p;
}

// The shake goes into the returned pose and never into the transform, so ScreenPointToRay and
// WorldToScreenPoint keep working from the steady camera. The rotation turns the offset into the
// camera's own right and up.
ViewPose DrawnView(const Camera& camera) {
    const Transform& t = camera.transform();
    ViewPose v{t.position(), t.rotation()};
    if (auto* fx = camera.gameObject().GetComponent<ViewEffects>(); fx && fx->enabled())
        v.position = v.position + v.rotation * fx->ShakeOffset();
    return v;
}

// Calling this while already playing starts over from age 0.
void ParticleSystem::Play() {
    startedAt_ = runtime().gameTime();
    playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

// Nothing clears playing_ when the duration runs out; the end is worked out from the time at each
// call.
bool ParticleSystem::isPlaying() const {
    if (!playing_) return false;
    return loop || playedTime() < duration;
}

float ParticleSystem::playedTime() const {
    // A negative start means Play has not been called. Stop leaves the start alone, so this time
    // goes on growing afterwards, and it does not wrap for a looping system.
    return startedAt_ < 0 ? 0.0f : static_cast<float>(runtime().gameTime() - startedAt_);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

namespace {
const char* ShapeName(ParticleSystem::Shape s) {
    switch (s) {
    case ParticleSystem::Shape::Square: return "Square";
    case ParticleSystem::Shape::Chip: return "Chip";
    case ParticleSystem::Shape::Spark: return "Spark";
    case ParticleSystem::Shape::Shard: return "Shard";
    case ParticleSystem::Shape::Dust: return "Dust";
    case ParticleSystem::Shape::Star: return "Star";
    }
    // Reached only by a value outside the enum, which then reads as a square.
    return "Square";
}

// "#rrggbbaa", as a colour picker shows it.
std::string HexColor(Color c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (float f : {c.r, c.g, c.b, c.a}) {
        // Clamping keeps the byte in 0 to 255, so both digit lookups stay in range. 0.5 gives
        // 127.5, rounded to 128 and written as "80".
        const int b = static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}
}  // namespace

void ParticleSystem::Fields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("count", count);
    v.Field("speed", speed);
    v.Field("size", size);
    v.Field("color", HexColor(color));
    v.Field("shape", ShapeName(shape));
    v.Field("color2", HexColor(color2));
    v.Field("gravity", gravity);
    v.Field("spread", spread);
    v.Field("sizeEnd", sizeEnd);
    // This and playedTime are worked out at the moment of the visit and have no member of their
    // own.
    v.Field("isPlaying", isPlaying());
    v.Field("playedTime", playedTime());
}

// Finds the effects on the current main camera or adds them on first use, so null means only that
// there is no such camera.
ViewEffects* ViewEffects::On(Runtime& rt) {
    Camera* camera = Camera::main(rt);
    if (!camera) return nullptr;
    auto* fx = camera->gameObject().GetComponent<ViewEffects>();
    return fx ? fx : camera->gameObject().AddComponent<ViewEffects>();
}

void ViewEffects::Shake(Runtime& rt, float amplitude, float seconds) {
    ViewEffects* fx = On(rt);
    if (!fx || seconds <= 0) return;
    // Must be read before the fields below change, since ShakeOffset depends on them. A zero
    // offset means no shake is running; otherwise the old amplitude counts in full. A 0.1 shake
    // during a 0.3 one therefore restarts the time at 0.3.
    const float left = fx->ShakeOffset() == Vector3{} ? 0.0f : fx->amplitude_;
    fx->amplitude_ = std::max(amplitude, left);
    fx->shakeSeconds_ = seconds;
    fx->shakeAt_ = rt.unscaledTimeExact();
}

void ViewEffects::Flash(Runtime& rt, Color color, float seconds) {
    ViewEffects* fx = On(rt);
    if (!fx || seconds <= 0) return;
    // Replaces a flash still running, with no comparison of strengths as in Shake.
    fx->flash_ = color;
    fx->flashSeconds_ = seconds;
    fx->flashAt_ = rt.unscaledTimeExact();
}

Vector3 ViewEffects::ShakeOffset() const {
    if (shakeAt_ < 0) return {};
    const double t = runtime().unscaledTimeExact() - shakeAt_;
    if (t < 0 || t >= shakeSeconds_) return {};
    // Shake rejects durations of 0 or less, so the division is sound. The fade is squared below:
    // halfway through, a quarter of the amplitude remains.
    const float fade = 1.0f - static_cast<float>(t) / shakeSeconds_;
    const float a = amplitude_ * fade * fade;
    // Two incommensurate wobbles: a shake, not a circle.
    return {a * std::sin(static_cast<float>(t) * 71.0f), a * std::sin(static_cast<float>(t) * 53.0f + 1.3f), 0};
}

Color ViewEffects::FlashColor() const {
    if (flashAt_ < 0) return {flash_.r, flash_.g, flash_.b, 0};
    const double t = runtime().unscaledTimeExact() - flashAt_;
    Color c = flash_;
    // Alpha falls in a straight line, from 0.8 to 0.4 at half time, and is 0 outside the flash,
    // while the colour itself is still returned.
    c.a = (t < 0 || t >= flashSeconds_) ? 0.0f : flash_.a * (1.0f - static_cast<float>(t) / flashSeconds_);
    return c;
}

}  // namespace bs
