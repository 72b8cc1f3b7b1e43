/*
 * Builds item, belt and scenery meshes in code. Lathe, Extrude, Tube and the Mesh primitives make
 * parts, and a Builder bakes each part's scale, rotation and offset into one mesh with a submesh
 * per material slot. Stones and tree crowns pass through Roughen, which shifts welded corners by a
 * noise field, and then Facet, which gives them flat faces. SceneryOf picks a scene's builder;
 * PlaceScenery joins its mesh with the ground, drops triangles that face away from the camera's
 * room and caches the result by scene name. Slot numbers must agree with the order of the material
 * names a scenery returns.
 */
#include "content/Models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "content/ContentKit.h"
#include "platform/log.h"

namespace bs::models {
namespace {

// Winding: cross(b - a, c - a) points out of the shape (see render.cpp).

uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    // The three arrays grow together, so one index serves position, normal and uv.
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Adds a triangle wound so that its face looks along `out` (roughly).
void AddTriangleFacing(Mesh& m, size_t slot, uint32_t a, uint32_t b, uint32_t c, Vector3 out) {
    Vector3 f = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    // Swapping two corners reverses the cross product, so callers may pass corners in either
    // order. A triangle with no area, or one at right angles to `out`, keeps the order given.
    if (Vector3::Dot(f, out) < 0) std::swap(b, c);
    m.submeshes[slot].insert(m.submeshes[slot].end(), {a, b, c});
}

using Key = std::tuple<int32_t, int32_t, int32_t>;
// Copies of one corner weld by position, to a tenth of a millimetre.
Key KeyOf(Vector3 p) {
    // Whole numbers make an exact map key where floats could differ in their last bits: 0.12344
    // becomes 1234. Two points on either side of a rounding boundary get different keys however
    // close they are.
    auto q = [](float f) { return static_cast<int32_t>(std::lround(f * 1e4f)); };
    return {q(p.x), q(p.y), q(p.z)};
}

// Every triangle gets vertices of its own with the face's normal: the faceted look of a
// cut stone or a broken shard.
Mesh Facet(const Mesh& src) {
    // No corner is shared, so the result has as many vertices as indices: 20 triangles give 60.
    // The old normals are ignored and submeshes keep their order. Run this last, since moving
    // vertices afterwards would leave the normals stale.
    Mesh m;
    for (const auto& sub : src.submeshes) {
        auto& tris = m.submeshes.emplace_back();
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            Vector3 a = src.vertices[sub[i]], b = src.vertices[sub[i + 1]], c = src.vertices[sub[i + 2]];
            Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
            for (size_t k = 0; k < 3; ++k) {
                uint32_t v = sub[i + k];
                Vector2 uv = v < src.uv.size() ? src.uv[v] : Vector2{};
                tris.push_back(AddVertex(m, src.vertices[v], n, uv));
            }
        }
    }
    return m;
}

// Unsigned arithmetic makes the overflow wrap in a defined way, for negative cells too. The low 16
// bits are spread over -1 to 1: 0 gives -1 and 65535 gives 1.
float Hash(int x, int y, int z, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(z) * 83492791u ^ static_cast<uint32_t>(seed) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

// A tube of `radius` along `path` (open ends), for handles and bent wire.
Mesh Tube(const std::vector<Vector3>& path, float radius, int sides) {
    Mesh m;
    m.submeshes.emplace_back();
    // One column more than there are sides, because the seam needs two vertices in one place, with
    // u 0 and u 1. Eight sides and eleven path points give 9 * 11 = 99 vertices.
    const auto cols = static_cast<uint32_t>(sides) + 1;
    for (size_t i = 0; i < path.size(); ++i) {
        // The direction is taken across both neighbours, so the ring at a bend leans halfway
        // between the two pieces. At the ends the point itself stands in for the missing
        // neighbour.
        Vector3 t = (path[std::min(i + 1, path.size() - 1)] - path[i > 0 ? i - 1 : 0]).Normalized();
        // A helper parallel to the path would make the cross product vanish, so paths running
        // close to z switch to the x axis. u and w then span the plane of the ring.
        Vector3 helper = std::fabs(t.z) < 0.9f ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
        Vector3 u = Vector3::Cross(helper, t).Normalized(), w = Vector3::Cross(t, u);
        for (int j = 0; j <= sides; ++j) {
            // The modulo returns the last column to angle 0 exactly, so both seam vertices have
            // the same position and get the same key in KeyOf.
            float a = 2.0f * kPi * static_cast<float>(j % sides) / static_cast<float>(sides);
            Vector3 n = u * std::cos(a) + w * std::sin(a);
            AddVertex(m, path[i] + n * radius, n,
                      {static_cast<float>(j) / static_cast<float>(sides), static_cast<float>(i)});
        }
    }
    for (uint32_t i = 0; i + 1 < path.size(); ++i)
        for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
            uint32_t a = i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            // The normals at two opposite corners add up to a direction out of the tube, so the
            // winding doesn't depend on which way the path runs.
            AddTriangleFacing(m, 0, a, b, d, m.normals[a] + m.normals[d]);
            AddTriangleFacing(m, 0, a, d, c, m.normals[a] + m.normals[d]);
        }
    return m;
}

}  // namespace

// ---- builders ------------------------------------------------------------------------------

Builder::Builder(int slots) { mesh_.submeshes.resize(static_cast<size_t>(std::max(slots, 1))); }

// Copies a part behind the vertices already present: scaled first, then turned, then moved.
// `slotOf` maps a submesh of the part to a slot and must return one that exists, as nothing here
// checks it; Add and AddKeepingSlots both limit the number beforehand.
template <typename SlotOf>
void Builder::Append(const Mesh& part, SlotOf slotOf, Vector3 offset, Vector3 euler, Vector3 scale) {
    const Quaternion q = Quaternion::Euler(euler);
    const auto base = static_cast<uint32_t>(mesh_.vertices.size());
    // An odd number of negative factors turns the part inside out, so its triangles are reversed
    // below. Two negatives amount to a half turn and need no swap.
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    for (size_t i = 0; i < part.vertices.size(); ++i) {
        mesh_.vertices.push_back(q * Vector3::Scale(part.vertices[i], scale) + offset);
        Vector3 n = i < part.normals.size() ? part.normals[i] : Vector3{0, 1, 0};
        // Dividing by the scale keeps a normal at right angles to a stretched surface: with scale
        // (2, 1, 1), (1, 1, 0) becomes (0.5, 1, 0) before it is normalized. For this no scale
        // factor may be 0.
        mesh_.normals.push_back((q * Vector3{n.x / scale.x, n.y / scale.y, n.z / scale.z}).Normalized());
        mesh_.uv.push_back(i < part.uv.size() ? part.uv[i] : Vector2{});
    }
    for (size_t s = 0; s < part.submeshes.size(); ++s) {
        const auto& sub = part.submeshes[s];
        auto& tris = mesh_.submeshes[slotOf(s)];
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            // The part's indices count from its own first vertex; behind 100 existing vertices its
            // index 3 becomes 103.
            uint32_t a = sub[i] + base, b = sub[i + 1] + base, c = sub[i + 2] + base;
            if (mirrored) std::swap(b, c);
            tris.insert(tris.end(), {a, b, c});
        }
    }
}

// All submeshes of the part land in the one slot, so a part with two materials has to be split
// first. The fallback to slot 0 works because the constructor makes at least one slot.
Builder& Builder::Add(const Mesh& part, int slot, Vector3 offset, Vector3 euler, Vector3 scale) {
    if (slot < 0 || static_cast<size_t>(slot) >= mesh_.submeshes.size()) {
        Log("models::Builder: слот " + std::to_string(slot) + " вне " + std::to_string(mesh_.submeshes.size()) +
            ", беру 0");
        slot = 0;
    }
    Append(part, [slot](size_t) { return static_cast<size_t>(slot); }, offset, euler, scale);
    return *this;
}

// Submesh i goes to slot i, with no move, turn or scaling. With four slots, a part of six
// submeshes puts 3, 4 and 5 together in slot 3.
Builder& Builder::AddKeepingSlots(const Mesh& part) {
    if (part.submeshes.size() > mesh_.submeshes.size())
        Log("models::Builder: " + std::to_string(part.submeshes.size()) + " подмешей в " +
            std::to_string(mesh_.submeshes.size()) + " слотах, лишние в последний");
    const size_t last = mesh_.submeshes.size() - 1;
    Append(part, [last](size_t i) { return std::min(i, last); }, {}, {}, Vector3::One());
    return *this;
}

// Turns a profile of (radius, y) points round the y axis. The order of the points decides which
// side is out: the normal is the segment turned a quarter to the left, so an outer wall is listed
// downwards, (0, -1) giving (1, 0), and an inner wall upwards. Nothing corrects this later. With
// fewer than two points or three segments the mesh is empty but still has submesh 0.
Mesh Lathe(const std::vector<Vector2>& profile, int segments) {
    Mesh m;
    m.submeshes.emplace_back();
    if (profile.size() < 2 || segments < 3) {
        Log("models::Lathe: " + std::to_string(profile.size()) + " точек профиля, " + std::to_string(segments) +
            " сегментов: пустой меш");
        return m;
    }
    const size_t n = profile.size();
    std::vector<Vector2> segNormal(n - 1);
    std::vector<float> along(n, 0);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vector2 d = profile[i + 1] - profile[i];
        float len = d.Length();
        // A repeated point has no direction to divide by, so it gets a fixed normal; the face loop
        // skips such a segment.
        segNormal[i] = len > 1e-7f ? Vector2{-d.y / len, d.x / len} : Vector2{1, 0};
        along[i + 1] = along[i] + len;
    }
    const float total = std::max(along[n - 1], 1e-6f);
    // Segments that turn by less than 40 degrees share a normal, sharper ones keep a hard edge.
    // Nail's shaft (1, 0) and tip (0.89, -0.45) have a dot product of 0.89, above the limit of
    // about 0.77, so they blend.
    const float smooth = std::cos(40.0f * kDeg2Rad);
    // The normal of segment s at its end point p (s's own or shared with the neighbour).
    auto normalAt = [&](size_t s, size_t p) {
        // For s == 0 the subtraction wraps to a huge number, but the branch below returns or
        // replaces it before it is used as an index.
        size_t other = p == s ? s - 1 : s + 1;
        if ((p == s && s == 0) || (p != s && s + 1 >= n - 1)) {
            // A closed loop shares its seam point.
            bool loop = (profile.front() - profile.back()).Length() < 1e-6f && n > 3;
            if (!loop) return segNormal[s];
            // In a loop the first segment's neighbour is the last one, n - 2, and the last one's
            // is segment 0.
            other = p == s ? n - 2 : 0;
        }
        Vector2 a = segNormal[s], b = segNormal[other];
        if (a.x * b.x + a.y * b.y < smooth) return a;
        Vector2 mid = a + b;
        float l = mid.Length();
        return l > 1e-6f ? mid * (1.0f / l) : a;
    };
    const auto cols = static_cast<uint32_t>(segments) + 1;
    // A segment gets two rings of its own even where it blends with its neighbour, because a point
    // on a hard edge needs a different normal on either side. With 14 segments a ring has 15
    // vertices, so each piece of the profile adds 30.
    for (size_t s = 0; s + 1 < n; ++s) {
        if (along[s + 1] - along[s] < 1e-7f) continue;
        const auto base = static_cast<uint32_t>(m.vertices.size());
        for (size_t p : {s, s + 1}) {
            Vector2 nr = normalAt(s, p);
            for (int j = 0; j <= segments; ++j) {
                float a = 2.0f * kPi * static_cast<float>(j % segments) / static_cast<float>(segments);
                float c = std::cos(a), sn = std::sin(a);
                float r = profile[p].x;
                // v falls from 1 at the first profile point to 0 at the last, measured by length
                // along the profile, so long and short pieces show the texture at the same scale.
                AddVertex(m, {r * c, profile[p].y, r * sn}, Vector3{nr.x * c, nr.y, nr.x * sn}.Normalized(),
                          {static_cast<float>(j) / static_cast<float>(segments), 1.0f - along[p] / total});
            }
        }
        // On the axis a whole ring is one point, and one of the two triangles of each quad would
        // have no area; it is left out.
        const bool topPole = profile[s].x <= 1e-7f, bottomPole = profile[s + 1].x <= 1e-7f;
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            uint32_t t0 = base + j, t1 = t0 + 1, b0 = base + cols + j, b1 = b0 + 1;
            if (!topPole) m.submeshes[0].insert(m.submeshes[0].end(), {b0, t0, t1});
            if (!bottomPole) m.submeshes[0].insert(m.submeshes[0].end(), {b0, t1, b1});
        }
    }
    return m;
}

// The outline lies in the xy plane and the thickness is centred on z = 0. Its corners may run
// either way round, as faces and sides are turned outwards by test. The whole edge must be visible
// from the mean of the corners, because both faces are fans from there and would otherwise cross
// the outline.
Mesh Extrude(const std::vector<Vector2>& outline, float depth, float dome) {
    Mesh m;
    m.submeshes.emplace_back();
    if (outline.size() < 3) {
        Log("models::Extrude: контур из " + std::to_string(outline.size()) + " точек: пустой меш");
        return m;
    }
    const float h = depth * 0.5f;
    Vector2 centre, lo = outline[0], hi = outline[0];
    for (auto p : outline) {
        centre += p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    centre = centre / static_cast<float>(outline.size());
    // The faces' uvs stretch the outline's bounding box to 0..1. The lower limit in uvOf keeps an
    // outline without width or height from dividing by zero.
    Vector2 span = hi - lo;
    auto uvOf = [&](Vector2 p) {
        return Vector2{(p.x - lo.x) / std::max(span.x, 1e-6f), (p.y - lo.y) / std::max(span.y, 1e-6f)};
    };
    const size_t n = outline.size();
    // The faces: a fan from the raised middle, each facet flat.
    for (float side : {-1.0f, 1.0f}) {
        Vector3 apex{centre.x, centre.y, side * (h + dome)};
        for (size_t i = 0; i < n; ++i) {
            Vector2 p = outline[i], q = outline[(i + 1) % n];
            Vector3 a{p.x, p.y, side * h}, b{q.x, q.y, side * h};
            Vector3 f = Vector3::Cross(b - apex, a - apex);
            if (f.z * side < 0) f = f * -1.0f;
            Vector3 nrm = f.Normalized();
            uint32_t ia = AddVertex(m, apex, nrm, uvOf(centre)), ib = AddVertex(m, a, nrm, uvOf(p)),
                     ic = AddVertex(m, b, nrm, uvOf(q));
            AddTriangleFacing(m, 0, ia, ib, ic, nrm);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Vector2 p = outline[i], q = outline[(i + 1) % n];
        Vector2 e = q - p, mid = (p + q) * 0.5f - centre;
        Vector3 nrm = Vector3{e.y, -e.x, 0}.Normalized();
        // A perpendicular can point either way; the one leading from the centre towards the edge
        // is kept. The sides have corners of their own, so the rim stays sharp.
        if (nrm.x * mid.x + nrm.y * mid.y < 0) nrm = nrm * -1.0f;
        float u0 = static_cast<float>(i) / static_cast<float>(n), u1 = static_cast<float>(i + 1) / static_cast<float>(n);
        uint32_t a = AddVertex(m, {p.x, p.y, -h}, nrm, {u0, 0}), b = AddVertex(m, {q.x, q.y, -h}, nrm, {u1, 0});
        uint32_t c = AddVertex(m, {q.x, q.y, h}, nrm, {u1, 1}), d = AddVertex(m, {p.x, p.y, h}, nrm, {u0, 1});
        AddTriangleFacing(m, 0, a, b, c, nrm);
        AddTriangleFacing(m, 0, a, c, d, nrm);
    }
    return m;
}

// Blends the hash values at the eight corners of the unit cell round p, so the result is
// continuous and stays within -1 to 1. floor matters below zero: -0.25 lies in cell -1 at fraction
// 0.75, where a plain cast would give cell 0 and a negative fraction.
float Noise(Vector3 p, int seed) {
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y)),
              z = static_cast<int>(std::floor(p.z));
    // The curve is level at 0 and 1, which hides the borders between cells: 0.25 becomes 0.156,
    // while 0.5 stays 0.5.
    auto fade = [](float t) { return t * t * (3 - 2 * t); };
    const float fx = fade(p.x - static_cast<float>(x)), fy = fade(p.y - static_cast<float>(y)),
                fz = fade(p.z - static_cast<float>(z));
    float c[2][2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) c[i][j][k] = Hash(x + i, y + j, z + k, seed);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float x00 = lerp(c[0][0][0], c[1][0][0], fx), x10 = lerp(c[0][1][0], c[1][1][0], fx);
    float x01 = lerp(c[0][0][1], c[1][0][1], fx), x11 = lerp(c[0][1][1], c[1][1][1], fx);
    return lerp(lerp(x00, x10, fy), lerp(x01, x11, fy), fz);
}

// Corners in one place get one normal, across uv seams and submeshes alike, so hard edges are
// smoothed away too. A vertex that no triangle uses, or whose faces cancel out, keeps the normal
// it had.
void SmoothNormals(Mesh& m) {
    std::map<Key, Vector3> sum;
    for (const auto& sub : m.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            Vector3 a = m.vertices[sub[i]], b = m.vertices[sub[i + 1]], c = m.vertices[sub[i + 2]];
            Vector3 f = Vector3::Cross(b - a, c - a);  // area-weighted
            for (size_t k = 0; k < 3; ++k) sum[KeyOf(m.vertices[sub[i + k]])] += f;
        }
    m.normals.resize(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        auto it = sum.find(KeyOf(m.vertices[i]));
        if (it != sum.end() && it->second.SqrLength() > 1e-20f) m.normals[i] = it->second.Normalized();
    }
}

// Moves all copies of a corner as one along their summed normal, so the surface doesn't crack at
// seams. Each vertex must have a normal on entry. The noise layers weigh 0.7 and 0.3, so a corner
// moves by at most `amount`, inwards or outwards.
void Roughen(Mesh& m, float amount, float frequency, int seed) {
    std::map<Key, Vector3> normalOf;
    for (size_t i = 0; i < m.vertices.size(); ++i) normalOf[KeyOf(m.vertices[i])] += m.normals[i];
    std::map<Key, Vector3> moved;
    for (auto& [key, n] : normalOf) {
        Vector3 p{static_cast<float>(std::get<0>(key)) * 1e-4f, static_cast<float>(std::get<1>(key)) * 1e-4f,
                  static_cast<float>(std::get<2>(key)) * 1e-4f};
        Vector3 q = p * frequency;
        float d = 0.7f * Noise(q, seed) + 0.3f * Noise(q * 2.3f, seed + 17);
        moved[key] = p + n.Normalized() * (amount * d);
    }
    // Lookups use the old positions, which are also the keys of `moved`. The normals still
    // describe the old shape at this point and are rebuilt next.
    for (auto& v : m.vertices) v = moved[KeyOf(v)];
    SmoothNormals(m);
}

// Drops triangles that turn their back on the whole box of eye positions. A triangle hidden behind
// another one stays, since the direction alone counts. Vertices are left in place and an emptied
// submesh remains, so indices and material order still hold.
void KeepFacing(Mesh& m, Bounds eyes) {
    const Vector3 lo = eyes.min(), hi = eyes.max();
    for (auto& sub : m.submeshes) {
        std::vector<uint32_t> kept;
        kept.reserve(sub.size());
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            Vector3 a = m.vertices[sub[i]], b = m.vertices[sub[i + 1]], c = m.vertices[sub[i + 2]];
            Vector3 f = Vector3::Cross(b - a, c - a), centre = (a + b + c) * (1.0f / 3.0f);
            // Linear in the eye, so the box's corners decide for all of it.
            bool seen = false;
            for (int k = 0; k < 8 && !seen; ++k) {
                // The three bits of k choose the corner: 5, binary 101, is hi.x, lo.y, hi.z.
                Vector3 eye{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
                seen = Vector3::Dot(f, eye - centre) > 0;
            }
            if (seen) kept.insert(kept.end(), {sub[i], sub[i + 1], sub[i + 2]});
        }
        sub = std::move(kept);
    }
}

// PlaceScenery removes faces for eyes in this box, in the scenery mesh's own coordinates. A camera
// that goes beyond it may look at holes, so widen the box along with the camera's range.
Bounds CameraRoom() { return Bounds::FromMinMax({-2.5f, 3.0f, 4.0f}, {2.5f, 7.5f, 9.5f}); }

// Checks what Tube takes for granted. Bad input yields one empty submesh, so a caller may still
// read submesh 0.
Mesh Wire(const std::vector<Vector3>& path, float radius, int sides) {
    if (path.size() < 2 || sides < 3) {
        Log("models::Wire: " + std::to_string(path.size()) + " точек, " + std::to_string(sides) + " граней: пустой меш");
        Mesh m;
        m.submeshes.emplace_back();
        return m;
    }
    return Tube(path, radius, sides);
}

// Gives the texture a real size: a wall 14 wide with a tile of 2 shows it 7 times, which needs a
// repeating texture. The normal picks the two axes a face is measured along, and adding half the
// size starts the measure at the box's corner.
Mesh TiledBox(Vector3 size, float tile) {
    Mesh m = Mesh::Box(size);
    const float t = std::max(tile, 1e-4f);
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        Vector3 p = m.vertices[i] + size * 0.5f, n = m.normals[i];
        if (std::fabs(n.y) > 0.5f) m.uv[i] = {p.x / t, p.z / t};
        else if (std::fabs(n.x) > 0.5f) m.uv[i] = {p.z / t, p.y / t};
        else m.uv[i] = {p.x / t, p.y / t};
    }
    return m;
}

// ---- items ---------------------------------------------------------------------------------

Mesh Stump(float radius, float height, int sides) {
    // Submesh 0 becomes the side and submesh 1 both caps, over the same vertices. With 10 sides
    // the cut falls at index 60; another triangle order in Mesh::Cylinder would mix the two
    // materials.
    Mesh m = Mesh::Cylinder(radius, height, sides);
    // The cylinder lays out its side first (two triangles a column), then both caps.
    const size_t sideIndices = static_cast<size_t>(std::max(sides, 3)) * 6;
    auto& all = m.submeshes[0];
    std::vector<uint32_t> caps(all.begin() + static_cast<std::ptrdiff_t>(sideIndices), all.end());
    all.resize(sideIndices);
    m.submeshes.push_back(std::move(caps));
    return m;
}

Mesh Nail() {
    // Starting and ending at radius 0 closes the shape at head and tip. The nail is 0.625 long,
    // from 0.325 down to -0.3.
    return Lathe({{0, 0.325f},
                  {0.115f, 0.325f},
                  {0.135f, 0.31f},
                  {0.13f, 0.285f},
                  {0.055f, 0.27f},
                  {0.05f, 0.25f},
                  {0.05f, -0.2f},
                  {0.0f, -0.3f}},
                 14);
}

Mesh Rock(float radius, int variant) {
    Mesh m = Mesh::Sphere(radius, 11, 7);
    for (auto& v : m.vertices) v.y *= 0.8f;  // a little flattened, so it sits still
    // Amount and frequency follow the radius, so small and large rocks are equally lumpy: at 0.5 a
    // corner moves by up to 0.11 and the noise has 4.8 cells a unit. The variant changes the seed,
    // and so the shape.
    Roughen(m, radius * 0.22f, 2.4f / radius, 101 + variant * 7);
    return Facet(m);
}

// Coarser than Rock, with the same order of flatten, roughen and facet. A size of 0.4 starts as a
// radius of 0.22, and its corners move by up to 0.08.
Mesh Chunk(float size, int variant) {
    Mesh m = Mesh::Sphere(size * 0.55f, 5, 3);
    for (auto& v : m.vertices) v = Vector3::Scale(v, {1.0f, 0.8f, 1.0f});
    Roughen(m, size * 0.2f, 3.0f / size, 301 + variant * 13);
    return Facet(m);
}

// The profile runs from the centre over the top, round the rim and back underneath, so both faces
// are closed. PlateRim's heights fit these points and must change with them.
Mesh Plate(int segments) {
    return Lathe({{0, 0.0f},
                  {0.24f, 0.0f},
                  {0.3f, 0.02f},
                  {0.405f, 0.04f},
                  {0.42f, 0.035f},
                  {0.42f, 0.025f},
                  {0.3f, -0.015f},
                  {0.22f, -0.025f},
                  {0.2f, -0.04f},
                  {0.0f, -0.04f}},
                 segments);
}

Mesh PlateRim() {
    // A thin band raised on the rim's slope, on both faces: a plate turns either way.
    Builder b(1);
    // At radius 0.345 the plate's upper slope is about 0.0286 high, so this band, from 0.027 to
    // 0.0339, is slightly sunk and stands 0.005 proud. The second band does the same below, where
    // the slope is at 0 and the band reaches down to -0.005. Repeating the first point closes each
    // ring.
    b.Add(Lathe({{0.345f, 0.0339f}, {0.385f, 0.0419f}, {0.385f, 0.035f}, {0.345f, 0.027f}, {0.345f, 0.0339f}}, 32), 0);
    b.Add(Lathe({{0.345f, 0.002f}, {0.385f, 0.0153f}, {0.385f, 0.0083f}, {0.345f, -0.005f}, {0.345f, 0.002f}}, 32), 0);
    return b.Take();
}

// The inner profile climbs from the centre so that its normals face into the bowl, and the outer
// one descends. They meet at (0.292, 0.1), so no gap opens at the lip.
Mesh Bowl() {
    Builder b(2);
    // Inside glazed white, outside coloured.
    b.Add(Lathe({{0, -0.17f}, {0.14f, -0.16f}, {0.22f, -0.1f}, {0.265f, -0.02f}, {0.285f, 0.07f}, {0.292f, 0.1f}},
                24),
          0);
    b.Add(Lathe({{0.292f, 0.1f},
                 {0.305f, 0.102f},
                 {0.31f, 0.085f},
                 {0.295f, 0.0f},
                 {0.25f, -0.12f},
                 {0.17f, -0.2f},
                 {0.13f, -0.215f},
                 {0.13f, -0.24f},
                 {0, -0.24f}},
                24),
          1);
    return b.Take();
}

// One profile climbs the inner wall, crosses the lip and descends the outer wall, which gives the
// cup a real thickness, 0.02 at the height of 0.2.
Mesh Cup() {
    return Lathe({{0, -0.16f},
                  {0.15f, -0.15f},
                  {0.16f, 0.2f},
                  {0.17f, 0.21f},
                  {0.18f, 0.2f},
                  {0.18f, -0.17f},
                  {0.165f, -0.21f},
                  {0, -0.21f}},
                 20);
}

// The arc spans -100 to 100 degrees round (0.17, 0). Its open ends come back to x = 0.153, behind
// Cup's outer wall at 0.18, and it reaches out to 0.27.
Mesh CupHandle() {
    std::vector<Vector3> arc;
    for (int i = 0; i <= 10; ++i) {
        float a = (-100.0f + 20.0f * static_cast<float>(i)) * kDeg2Rad;
        arc.push_back({0.17f + 0.1f * std::cos(a), 0.1f * std::sin(a), 0});
    }
    return Tube(arc, 0.024f, 8);
}

Mesh Waffle(Vector3 size) {
    Mesh m = Mesh::Box(size);
    // Four texture squares a side, so a grid texture lines up with the ridges.
    for (auto& uv : m.uv) uv = uv * 4.0f;
    return m;
}

Mesh WaffleGrid(Vector3 size) {
    Builder b(1);
    const float w = 0.035f, proud = 0.014f;
    for (int i = 0; i <= 4; ++i) {
        // Five bars each way, the outer two flush with the edge: for a size of 1 the offsets run
        // from -0.4825 to 0.4825. Both directions use size.x, so this expects a square waffle.
        float t = (static_cast<float>(i) / 4.0f - 0.5f) * (size.x - w);
        for (float side : {-1.0f, 1.0f}) {
            // The bar is sunk 0.002 into the face, so it stands out by 0.012 with no gap behind
            // it.
            float z = side * (size.z * 0.5f + proud * 0.5f - 0.002f);
            b.Add(Mesh::Box({size.x, w, proud}), 0, {0, t, z});
            b.Add(Mesh::Box({w, size.y, proud}), 0, {t, 0, z});
        }
    }
    return b.Take();
}

Mesh Clock() {
    Builder b(2);
    b.Add(Lathe({{0, 0.07f}, {0.33f, 0.07f}, {0.36f, 0.05f}, {0.36f, -0.07f}, {0, -0.07f}}, 32), 0);
    // Hour marks, and the hands at ten past ten.
    for (int i = 0; i < 12; ++i) {
        // Angle 0 points to -z and 90 to +x, so mark 3 sits at x = 0.27, z = 0. The quarter marks
        // are 0.06 long, the others 0.036.
        float a = static_cast<float>(i) * 30.0f;
        float r = 0.27f, big = i % 3 == 0 ? 1.0f : 0.6f;
        b.Add(Mesh::Box({0.025f, 0.012f, 0.06f * big}), 1,
              {r * std::sin(a * kDeg2Rad), 0.074f, -r * std::cos(a * kDeg2Rad)}, {0, a, 0});
    }
    // The layers end at different heights, the marks at 0.08, the hands at 0.087 and 0.089 and the
    // cap at 0.095, so no two tops share a plane and flicker.
    b.Add(Mesh::Box({0.035f, 0.014f, 0.16f}), 1, {0.055f, 0.08f, -0.055f}, {0, 45, 0}, {1, 1, 1});
    b.Add(Mesh::Box({0.025f, 0.014f, 0.22f}), 1, {-0.07f, 0.082f, -0.07f}, {0, -45, 0});
    b.Add(Mesh::Cylinder(0.03f, 0.03f, 10), 1, {0, 0.08f, 0});
    return b.Take();
}

Mesh ClockBezel() {
    Builder b(1);
    // The ring's inner radius of 0.34 is less than the dial's 0.36, so it overlaps the edge of the
    // dial.
    b.Add(Lathe({{0.34f, 0.085f}, {0.41f, 0.07f}, {0.415f, -0.05f}, {0.34f, -0.05f}, {0.34f, 0.085f}}, 32), 0);
    // Bells on top (the dial stands up, so its -z is up) and a hammer between them.
    for (float side : {-1.0f, 1.0f}) {
        b.Add(Lathe({{0, 0.1f}, {0.06f, 0.085f}, {0.1f, 0.02f}, {0.11f, 0}, {0, 0}}, 14), 0, {side * 0.22f, 0, -0.38f},
              {-90, 0, side * 35});
        // With -z up, z = 0.4 is below the dial: these are the legs.
        b.Add(Mesh::Cylinder(0.025f, 0.3f, 6), 0, {side * 0.16f, 0, 0.4f}, {90, 0, side * 35});
    }
    b.Add(Mesh::Box({0.04f, 0.04f, 0.12f}), 0, {0, 0, -0.46f});
    return b.Take();
}

// The dome adds 0.45 of the depth on both faces, so a depth of 0.2 peaks at z = 0.19 rather than
// 0.1.
Mesh Star(float outer, float inner, float depth) { return Extrude(kit::StarOutline(outer, inner), depth, depth * 0.45f); }

Mesh Heart(float size, float depth) { return Extrude(kit::HeartOutline(size), depth, depth * 0.5f); }

// ---- the belt ------------------------------------------------------------------------------

Mesh BeltSegment(float width, float length) {
    Builder b(2);
    b.Add(TiledBox({width, 0.2f, length}, 1.0f), 0);
    // Cleats across the tread, so the motion shows.
    constexpr int kCleats = 10;
    // Half a pitch is left free at both ends, so the spacing carries on where segments meet: at
    // length 5 the cleats run from -2.25 to 2.25, 0.5 apart.
    const float pitch = length / kCleats;
    for (int s = 0; s < kCleats; ++s)
        b.Add(Mesh::Box({width - 0.04f, 0.02f, 0.1f}), 1,
              {0, 0.105f, -length * 0.5f + pitch * (0.5f + static_cast<float>(s))});
    return b.Take();
}

Mesh BeltFrame(float width, float length) {
    Builder b(2);
    const float rail = 0.14f, railH = 0.3f;
    for (float side : {-1.0f, 1.0f}) {
        // The rail's inner face touches the edge of the tread. It reaches from y = 0.06, lower
        // than the tread's top of 0.1 in BeltSegment, down to -0.24, where the legs begin.
        float x = side * (width * 0.5f + rail * 0.5f);
        b.Add(Mesh::Box({rail, railH, length}), 0, {x, -railH * 0.5f + 0.06f, 0});
        // Legs down to the ground, every few metres.
        for (float z = -length * 0.5f + 2.0f; z < length * 0.5f; z += 6.0f)
            b.Add(Mesh::Box({0.1f, 1.0f, 0.12f}), 1, {x, -0.5f - railH + 0.06f, z});
    }
    // A dark bed under the far end of the tread, seen where a segment has moved on, and the
    // rollers where the belt bends at both ends.
    b.Add(Mesh::Box({width + 0.02f, 0.04f, length * 0.3f}), 1, {0, -0.24f, -length * 0.35f});
    for (float z : {-length * 0.5f, length * 0.5f})
        b.Add(Mesh::Cylinder(0.12f, width + rail * 2, 12), 1, {0, -0.1f, z}, {0, 0, 90});
    return b.Take();
}

// ---- the world around the belt -------------------------------------------------------------

namespace {

// A small deterministic scatter: the same scenery every run.
struct Scatter {
    uint32_t state;
    float Next() {
        // The wraparound is part of the generator. The top 24 bits fit a float exactly, so the
        // result runs from 0 to just below 1. A draw depends on those before it, so an extra Range
        // call in a scene shifts everything placed after it.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// The profile returns to the axis, which closes the base. The base is at y = 0, so a cone is
// placed by its foot, not by its middle.
Mesh Cone(float radius, float height, int sides) {
    return Lathe({{0, height}, {radius, 0}, {0, 0}}, sides);
}

// A faceted blob: a crown of leaves, a hill, a boulder.
Mesh Blob(Vector3 radii, int seed, float rough = 0.18f) {
    // Roughened as a unit sphere and stretched afterwards, so `rough` is a share of the radii:
    // 0.12 on {6, 3, 4} moves a corner by up to 0.72 in x and 0.36 in y. Facet then takes its
    // normals from the stretched shape.
    Mesh m = Mesh::Sphere(1.0f, 7, 5);
    Roughen(m, rough, 1.6f, seed);
    for (auto& v : m.vertices) v = Vector3::Scale(v, radii);
    return Facet(m);
}

// Trees (trunk in `bark`, crown in `leaves`) along both sides, clear of the belt.
void Trees(Builder& b, Scatter& r, int bark, int leaves, int count, float minX, float maxX, float z0, float z1) {
    for (int i = 0; i < count; ++i) {
        float side = i % 2 == 0 ? -1.0f : 1.0f;
        float x = side * r.Range(minX, maxX), z = r.Range(z0, z1), h = r.Range(1.4f, 2.4f);
        b.Add(Mesh::Cylinder(0.18f, h, 7), bark, {x, h * 0.5f, z});
        // Each third tree is a conifer of two overlapping cones; on a trunk of 2 they span 1.4 to
        // 3.2 and 2.4 to 3.9. The others get a round crown whose seed depends on i, so crowns
        // differ.
        if (i % 3 == 0) {
            b.Add(Cone(1.1f, 1.8f, 7), leaves, {x, h * 0.7f, z});
            b.Add(Cone(0.8f, 1.5f, 7), leaves, {x, h * 0.7f + 1.0f, z});
        } else {
            float s = r.Range(0.9f, 1.3f);
            b.Add(Blob({s * 1.2f, s, s * 1.2f}, 40 + i), leaves, {x, h + s * 0.6f, z});
        }
    }
}

void Rocks(Builder& b, Scatter& r, int slot, int count, float minX, float maxX, float z0, float z1, float size) {
    for (int i = 0; i < count; ++i) {
        float side = i % 2 == 0 ? 1.0f : -1.0f;
        // A stone's centre is at 0.3 s and its half height about 0.8 s, so its lower part is in
        // the ground and it doesn't seem to float on a flat base.
        float s = size * r.Range(0.5f, 1.2f);
        b.Add(Blob({s * 1.3f, s * 0.8f, s}, 70 + i, 0.3f), slot, {side * r.Range(minX, maxX), s * 0.3f, r.Range(z0, z1)},
              {0, r.Range(0, 180), 0});
    }
}

// A log lying across the view: bark round it, rings on its ends.
void LyingLog(Builder& b, int bark, int rings, Vector3 at, float radius, float length, Vector3 euler) {
    // Builder::Add puts a whole part into one slot, so the stump is split into two meshes of one
    // submesh each. Both still carry all the vertices, so a log adds them twice.
    Mesh m = Stump(radius, length, 12);
    Mesh side = m, ends = m;
    side.submeshes = {m.submeshes[0]};
    ends.submeshes = {m.submeshes[1]};
    b.Add(side, bark, at, euler);
    b.Add(ends, rings, at, euler);
}

// Walls of a room round the belt: back at z, sides at +-x, `height` tall.
void Room(Builder& b, int wall, int trim, float x, float z, float height) {
    // The back wall is 1 wider than the room, so its ends pass the side walls and close the
    // corners. The side walls run 40 forward from z, which is -18 to 22 in the rooms below.
    b.Add(TiledBox({2 * x + 1, height, 0.3f}, 2.0f), wall, {0, height * 0.5f, z});
    for (float side : {-1.0f, 1.0f}) {
        b.Add(TiledBox({0.3f, height, 40}, 2.0f), wall, {side * x, height * 0.5f, z + 20});
        // The wall's inner face is at x - 0.15, so this trim is sunk 0.01 into it and stands out
        // by 0.07.
        b.Add(Mesh::Box({0.08f, 0.25f, 40}), trim, {side * (x - 0.18f), 0.125f, z + 20});
    }
    b.Add(Mesh::Box({2 * x, 0.25f, 0.08f}), trim, {0, 0.125f, z + 0.18f});
}

Scenery Forest(bool menu) {
    // 0 bark, 1 leaves, 2 cut wood, 3 stone
    Builder b(4);
    // The seed is all that `menu` changes: trees, stumps and rocks move, while the hills don't
    // draw from it and stay the same.
    Scatter r{menu ? 7u : 1u};
    Trees(b, r, 0, 1, 16, 3.8f, 7.5f, -19, -5);
    for (int i = 0; i < 5; ++i) {
        float side = i % 2 == 0 ? 1.0f : -1.0f;
        Vector3 at{side * r.Range(2.2f, 4.0f), 0.2f, r.Range(-14, -2)};
        Mesh s = Stump(0.3f, 0.4f, 10);
        // Split as in LyingLog, so the sides take the bark and the caps the cut wood.
        Mesh bark = s, top = s;
        bark.submeshes = {s.submeshes[0]};
        top.submeshes = {s.submeshes[1]};
        b.Add(bark, 0, at);
        b.Add(top, 2, at);
    }
    Rocks(b, r, 3, 6, 2.4f, 5.0f, -16, 0, 0.35f);
    for (int i = 0; i < 5; ++i)  // hills on the horizon
        b.Add(Blob({6, 3, 4}, 90 + i, 0.12f), 1, {-16.0f + 8.0f * static_cast<float>(i), -0.6f, -24.0f});
    // The names are in slot order, so submesh i is drawn with name i. The string after them is the
    // ground's material, which PlaceScenery adds behind the list.
    return {b.Take(), {"bark", "leaves", "woodCap", "stone"}, "ground"};
}

Scenery Workshop() {
    // 0 wall, 1 wood, 2 dark steel, 3 crates
    Builder b(4);
    Room(b, 0, 1, 6.5f, -18, 7);
    for (float side : {-1.0f, 1.0f}) {
        // Workbenches along both walls, with a vice and boxes on them.
        for (float z : {-14.0f, -7.0f}) {
            float x = side * 4.2f;
            b.Add(Mesh::Box({1.6f, 0.12f, 4.0f}), 1, {x, 1.1f, z});
            for (float dz : {-1.8f, 1.8f})
                for (float dx : {-0.7f, 0.7f}) b.Add(Mesh::Box({0.12f, 1.1f, 0.12f}), 1, {x + dx, 0.55f, z + dz});
            // Subtracting a multiple of `side` shifts a thing towards the belt on either wall, so
            // one line serves both.
            b.Add(Mesh::Box({0.3f, 0.3f, 0.4f}), 2, {x - side * 0.5f, 1.3f, z + 1.0f});
            b.Add(Mesh::Box({0.7f, 0.4f, 0.5f}), 3, {x, 1.36f, z - 1.2f});
        }
        // A pegboard with hanging tools.
        b.Add(Mesh::Box({0.06f, 2.0f, 6.0f}), 1, {side * 6.3f, 2.8f, -10});
        for (int i = 0; i < 5; ++i) {
            float z = -12.4f + 1.2f * static_cast<float>(i);
            b.Add(Mesh::Box({0.05f, 0.9f, 0.08f}), 1, {side * 6.2f, 2.8f, z});
            b.Add(Mesh::Box({0.1f, 0.18f, 0.35f}), 2, {side * 6.18f, 3.2f, z});
        }
        b.Add(Mesh::Cylinder(0.45f, 1.0f, 12), 2, {side * 2.8f, 0.5f, -4.0f});  // nail barrels
        b.Add(Mesh::Box({0.9f, 0.9f, 0.9f}), 3, {side * 3.0f, 0.45f, -17.0f}, {0, 20, 0});
        // Centred at 1.25 and 0.7 high, this crate rests on the lower one's top at 0.9.
        b.Add(Mesh::Box({0.7f, 0.7f, 0.7f}), 3, {side * 3.1f, 1.25f, -17.0f}, {0, -10, 0});
    }
    // A window in the back wall: its frame and a bright pane.
    b.Add(Mesh::Box({4.0f, 2.0f, 0.1f}), 1, {0, 4.2f, -17.8f});
    return {b.Take(), {"wall", "wood", "darkSteel", "crate"}, "planks"};
}

Scenery Quarry() {
    // 0 cliff, 1 boulders, 2 beams, 3 dark steel
    Builder b(4);
    Scatter r{3};
    for (int i = 0; i < 6; ++i) {
        float side = i % 2 == 0 ? 1.0f : -1.0f;
        float z = -22.0f + 2.4f * static_cast<float>(i);
        b.Add(Blob({3.0f, r.Range(2.5f, 4.5f), 2.5f}, 10 + i, 0.15f), 0, {side * r.Range(6.5f, 8.0f), 0.5f, z});
    }
    // These rocks are about 8 wide and 5 apart, so they overlap into a closed backdrop.
    for (int i = 0; i < 6; ++i)
        b.Add(Blob({4, r.Range(3.5f, 6.0f), 3}, 30 + i, 0.12f), 0, {-12.0f + 5.0f * static_cast<float>(i), 0, -23});
    Rocks(b, r, 1, 12, 2.6f, 5.5f, -18, 0, 0.45f);
    // Timber props and a rail track into the rock.
    for (float side : {-1.0f, 1.0f}) {
        float x = side * 4.5f;
        for (float dz : {-1.0f, 1.0f}) b.Add(Mesh::Box({0.25f, 2.6f, 0.25f}), 2, {x, 1.3f, -13 + dz});
        b.Add(Mesh::Box({0.3f, 0.3f, 2.6f}), 2, {x, 2.6f, -13});
    }
    for (float x : {-3.4f, -2.6f}) b.Add(Mesh::Box({0.08f, 0.1f, 18}), 3, {x, 0.05f, -9});
    // Sleepers 1 apart from z = -17.5 to -0.5, under rails that run from -18 to 0; x = -3 is
    // midway between the two rails.
    for (int i = 0; i < 18; ++i) b.Add(Mesh::Box({1.3f, 0.06f, 0.2f}), 2, {-3.0f, 0.02f, -17.5f + static_cast<float>(i)});
    b.Add(Mesh::Box({1.0f, 0.6f, 1.4f}), 3, {-3.0f, 0.5f, -6});  // the cart
    return {b.Take(), {"cliff", "stone", "wood", "darkSteel"}, "sand"};
}

Scenery Sawmill() {
    // 0 bark, 1 cut ends, 2 planks, 3 leaves
    Builder b(4);
    Scatter r{4};
    // Log piles on both sides, stacked three, two, one.
    for (float side : {-1.0f, 1.0f})
        for (float z : {-12.0f, -5.0f}) {
            int row = 0;
            for (int count : {3, 2, 1}) {
                for (int i = 0; i < count; ++i) {
                    // Centres each row on 3.6: three logs lie at 2.98, 3.6 and 4.22, two at 3.29
                    // and 3.91, so a log rests over the gap beneath it. The step of 0.62 leaves a
                    // little air between logs 0.6 thick.
                    float x = side * (3.6f + 0.62f * (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f));
                    LyingLog(b, 0, 1, {x, 0.3f + 0.53f * static_cast<float>(row), z}, 0.3f, 3.0f, {90, 0, 0});
                }
                ++row;
            }
        }
    // A plank shed at the back.
    b.Add(TiledBox({10, 4, 0.3f}, 1), 2, {0, 2, -21});
    b.Add(Mesh::Box({11, 0.2f, 4}), 2, {0, 4.3f, -20}, {-12, 0, 0});
    for (float x : {-4.8f, 4.8f}) b.Add(Mesh::Box({0.3f, 4, 0.3f}), 0, {x, 2, -18.5f});
    Trees(b, r, 0, 3, 8, 6.0f, 8.0f, -18, -2);
    // The bench and its logs stand on the grass.
    return {b.Take(), {"bark", "woodCap", "planks", "leaves"}, "ground", true};
}

Scenery Kitchen() {
    // 0 wall, 1 cabinets, 2 worktops, 3 china
    Builder b(4);
    Room(b, 0, 1, 6.5f, -18, 7);
    for (float side : {-1.0f, 1.0f}) {
        float x = side * 5.4f;
        b.Add(Mesh::Box({1.8f, 1.6f, 20}), 1, {x, 0.8f, -8});
        // Wider than the cabinet and shifted towards the belt, so the worktop overhangs by 0.15 in
        // front and 0.05 behind.
        b.Add(Mesh::Box({2.0f, 0.1f, 20.2f}), 2, {x - side * 0.05f, 1.65f, -8});
        b.Add(Mesh::Box({1.2f, 1.4f, 20}), 1, {side * 5.9f, 4.2f, -8});
        // Cupboard doors: handles, and plates stacked on the worktop.
        for (int i = 0; i < 6; ++i) {
            float z = -16.0f + 3.0f * static_cast<float>(i);
            b.Add(Mesh::Box({0.06f, 0.4f, 0.06f}), 2, {x - side * 0.93f, 1.1f, z});
            // True for i = 1 and 4, so each side gets two stacks, at z = -11.5 and -2.5. The
            // plates have 10 segments to keep the mesh small.
            if (i % 3 == 1)
                for (int k = 0; k < 3; ++k)
                    b.Add(Plate(10), 3, {x - side * 0.2f, 1.75f + 0.06f * static_cast<float>(k), z + 1.5f}, {},
                          {0.8f, 0.8f, 0.8f});
        }
    }
    // A fridge and a window at the back.
    b.Add(Mesh::Box({1.6f, 3.4f, 1.4f}), 2, {-4.0f, 1.7f, -16.8f});
    b.Add(Mesh::Box({3.0f, 1.8f, 0.1f}), 2, {1.5f, 3.4f, -17.8f});
    return {b.Take(), {"kitchenWall", "cabinet", "counter", "china"}, "tiles"};
}

Scenery HouseFloor() {
    // 0 wall, 1 furniture wood, 2 sofa, 3 rug
    Builder b(4);
    Room(b, 0, 1, 6.5f, -18, 7);
    // A round rug beside the belt and a potted plant.
    b.Add(Mesh::Cylinder(1.6f, 0.03f, 24), 3, {3.6f, 0.015f, -8});
    // The pot narrows from 0.35 to 0.25 at its foot. The plant on it starts at about 0.4, below
    // the pot's top of 0.6, so no gap shows; it shares the sofa's slot.
    b.Add(Lathe({{0, 0.6f}, {0.35f, 0.6f}, {0.25f, 0}, {0, 0}}, 10), 1, {2.6f, 0, -15});
    b.Add(Blob({0.6f, 0.8f, 0.6f}, 3), 2, {2.6f, 1.2f, -15});
    // A sofa on one side, a cupboard and a table on the other.
    b.Add(Mesh::Box({1.6f, 0.8f, 4.4f}), 2, {-4.8f, 0.4f, -10});
    b.Add(Mesh::Box({0.5f, 1.4f, 4.4f}), 2, {-5.6f, 0.7f, -10});
    // The arms overlap the seat by 0.1 at both ends, so no slit shows between them.
    for (float dz : {-2.3f, 2.3f}) b.Add(Mesh::Box({1.6f, 1.1f, 0.4f}), 2, {-4.8f, 0.55f, -10 + dz});
    b.Add(Mesh::Box({1.2f, 2.6f, 3.0f}), 1, {5.4f, 1.3f, -13});
    b.Add(Mesh::Box({1.6f, 0.1f, 1.6f}), 1, {4.2f, 1.0f, -6});
    for (float dx : {-0.65f, 0.65f})
        for (float dz : {-0.65f, 0.65f}) b.Add(Mesh::Box({0.1f, 1.0f, 0.1f}), 1, {4.2f + dx, 0.5f, -6 + dz});
    b.Add(Mesh::Box({2.6f, 1.6f, 0.1f}), 1, {0, 3.6f, -17.8f});  // a picture on the wall
    return {b.Take(), {"homeWall", "furniture", "sofa", "rug"}, "floor"};
}

Scenery Range() {
    // 0 hay, 1 fence wood, 2 earth bank, 3 target paint
    Builder b(4);
    Scatter r{7};
    for (float side : {-1.0f, 1.0f}) {
        for (int i = 0; i < 7; ++i) {  // the fence along the lane
            float z = -18.0f + 3.0f * static_cast<float>(i);
            b.Add(Mesh::Box({0.15f, 1.2f, 0.15f}), 1, {side * 3.4f, 0.6f, z});
        }
        // The rails run from z = -18.5 to 0.5 and so pass the first and last posts at -18 and 0.
        for (float y : {0.5f, 1.0f}) b.Add(Mesh::Box({0.08f, 0.14f, 19}), 1, {side * 3.4f, y, -9});
        for (int i = 0; i < 4; ++i) {  // hay bales
            float z = -16.0f + 4.0f * static_cast<float>(i);
            b.Add(Mesh::Box({1.2f, 0.8f, 1.8f}), 0, {side * 5.0f, 0.4f, z}, {0, r.Range(-15, 15), 0});
            // Every second bale carries another, whose bottom at 0.8 is the lower one's top. Its
            // own random turn is a further draw from r.
            if (i % 2 == 0) b.Add(Mesh::Box({1.1f, 0.7f, 1.6f}), 0, {side * 5.0f, 1.15f, z}, {0, r.Range(-15, 15), 0});
        }
        // Target boards on posts, beyond the fence.
        for (float z : {-13.0f, -6.0f}) {
            float x = side * 4.6f;
            b.Add(Mesh::Box({0.1f, 1.6f, 0.1f}), 1, {x, 0.8f, z});
            // Three discs turned to face along z. Each smaller one is 0.02 nearer the belt's
            // front, so its face isn't buried in the larger, and the slots alternate 3, 0, 3 to
            // make rings.
            b.Add(Mesh::Cylinder(0.5f, 0.06f, 20), 3, {x, 1.7f, z + 0.06f}, {90, 0, 0});
            b.Add(Mesh::Cylinder(0.34f, 0.06f, 20), 0, {x, 1.7f, z + 0.08f}, {90, 0, 0});
            b.Add(Mesh::Cylinder(0.18f, 0.06f, 20), 3, {x, 1.7f, z + 0.1f}, {90, 0, 0});
        }
    }
    // The earth bank that catches the shots.
    b.Add(Blob({16, 4, 4}, 5, 0.08f), 2, {0, 0, -22});
    return {b.Take(), {"hay", "fence", "bank", "targetRed"}, "sand"};
}

// The ground's slab, its texture repeating at the size the real thing has: floor boards a
// hand wide running along the belt, tiles a forearm across, grass and sand in broad patches.
Mesh GroundSlab(const std::string& material, Vector3 size) {
    // These names must match the ground names the sceneries return; an unlisted one, such as
    // "sand", gets the tile size of 2.
    const bool boards = material == "floor" || material == "planks";
    Mesh m = TiledBox(size, boards ? 0.8f : material == "tiles" ? 1.4f : 2.0f);
    if (boards)
        for (auto& uv : m.uv) std::swap(uv.x, uv.y);
    return m;
}

}  // namespace

// The first call for a scene builds its mesh; later calls add a new object that shares it.
// `ground` isn't part of the cache key, so a scene must be given the same bounds each time, or the
// first ones stay in force. An unknown name is cached too, with the forest.
GameObject* PlaceScenery(Runtime& rt, const std::string& scene, Bounds ground) {
    struct Made {
        MeshPtr mesh;
        std::vector<MaterialPtr> materials;
        bool shadows;
    };
    static std::map<std::string, Made> made;
    auto it = made.find(scene);
    if (it == made.end()) {
        Scenery s = SceneryOf(scene);
        // Each vertex once: the scenery keeps its submeshes, the ground's slab takes the last.
        Builder b(static_cast<int>(s.mesh.submeshes.size()) + 1);
        // The scenery goes in first and keeps its slot numbers; the extra slot behind them is the
        // ground's.
        b.AddKeepingSlots(s.mesh);
        b.Add(GroundSlab(s.ground, ground.size()), static_cast<int>(s.mesh.submeshes.size()), ground.center);
        Mesh all = b.Take();
        // Needs the mesh complete and in its final place, because the faces are judged against
        // fixed eye positions. Moving or turning the object later would bring the removed faces
        // into view.
        KeepFacing(all, CameraRoom());
        Made m{std::make_shared<const Mesh>(std::move(all)), {}, s.groundShadows};
        for (auto& name : s.materials) m.materials.push_back(kit::Mat(name));
        // Added last to line up with the ground's submesh.
        m.materials.push_back(kit::Mat(s.ground));
        it = made.emplace(scene, std::move(m)).first;
    }
    GameObject* o = rt.CreateObject("Scenery");
    o->AddComponent<MeshFilter>()->mesh = it->second.mesh;
    auto* renderer = o->AddComponent<MeshRenderer>();
    renderer->materials = it->second.materials;
    // The setting covers the whole object, so walls and trees follow it as well as the ground.
    renderer->receiveShadows = it->second.shadows;
    return o;
}

Scenery SceneryOf(const std::string& scene) {
    if (scene == "Level_1") return Forest(false);
    if (scene == "Level_2") return Workshop();
    if (scene == "Level_3") return Quarry();
    if (scene == "Level_4") return Sawmill();
    if (scene == "Level_5") return Kitchen();
    if (scene == "Level_6") return HouseFloor();
    if (scene == "Level_7") return Range();
    // "Menu" gets the menu's forest silently, and an unknown name gets the same one after a log
    // line, so the caller always has something to show.
    if (scene != "Menu") Log("models::SceneryOf: нет декораций для '" + scene + "', лес");
    return Forest(true);
}

}  // namespace bs::models
