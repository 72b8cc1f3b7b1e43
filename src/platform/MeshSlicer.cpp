// Cuts a mesh by a plane into the part behind it and the part in front, and closes each
// part with a cap in the plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/runtime.h"

namespace bs {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

struct Point2 {
    double x = 0, y = 0;
};

double Cross2(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Identity of a position, so that copies of one corner (split normals, texture seams)
// count as the same point of the surface.
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}
struct PositionKeyHash {
    size_t operator()(const PositionKey& k) const {
        return static_cast<size_t>(Mix((static_cast<uint64_t>(k.x) << 32 | k.y) ^ Mix(k.z)));
    }
};
struct EdgeKeyHash {
    size_t operator()(uint64_t k) const { return static_cast<size_t>(Mix(k)); }
};

// Open addressing with linear probing: a cut fills a few hundred small entries, and a
// node allocation for each would cost more than the cut itself.
template <class K, class V, class Hash>
class FlatMap {
public:
    explicit FlatMap(size_t expected = 16) {
        size_t cap = 32;
        while (cap < expected * 2) cap <<= 1;
        slots_.resize(cap);
    }
    // The value for a key, value-initialised on first use; `fresh` tells which.
    V& At(const K& key, bool* fresh = nullptr) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {key, V{}, true};
                ++size_;
                if (fresh) *fresh = true;
                return s.value;
            }
            if (s.key == key) {
                if (fresh) *fresh = false;
                return s.value;
            }
        }
    }
    template <class F>
    void ForEach(F f) const {
        for (const Slot& s : slots_)
            if (s.used) f(s.key, s.value);
    }

private:
    struct Slot {
        K key{};
        V value{};
        bool used = false;
    };
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        size_ = 0;
        for (const Slot& s : old)
            if (s.used) At(s.key) = s.value;
    }
    std::vector<Slot> slots_;
    size_t size_ = 0;
};
uint32_t FloatBits(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 are one point
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
PositionKey KeyOf(Vector3 p) { return {FloatBits(p.x), FloatBits(p.y), FloatBits(p.z)}; }

bool LessByPosition(Vector3 a, Vector3 b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

// One side's mesh as it is built.
struct Piece {
    Mesh mesh;
    std::vector<uint8_t> onPlane;       // per piece vertex
    std::vector<uint32_t> fromSource;   // source vertex -> piece vertex
    bool withUv = false;

    uint32_t Add(Vector3 p, Vector3 n, Vector2 uv, bool inPlane) {
        mesh.vertices.push_back(p);
        mesh.normals.push_back(n);
        if (withUv) mesh.uv.push_back(uv);
        onPlane.push_back(inPlane ? 1 : 0);
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }
};

struct Slicer {
    const Mesh& src;
    std::vector<float> dist;
    std::vector<int8_t> side;  // -1 behind, 0 in the plane, +1 in front
    bool srcNormals = false;
    Piece behind, front;
    // Crossing of a source edge (lower index << 32 | higher) -> its vertex in each piece.
    FlatMap<uint64_t, std::pair<uint32_t, uint32_t>, EdgeKeyHash> crossings;

    explicit Slicer(const Mesh& m) : src(m), crossings(m.vertices.size()) {}

    Vector3 SourceNormal(uint32_t i) const { return srcNormals ? src.normals[i] : Vector3{}; }

    uint32_t FromSource(Piece& piece, uint32_t i) {
        uint32_t& slot = piece.fromSource[i];
        if (slot == kNone)
            slot = piece.Add(src.vertices[i], SourceNormal(i), piece.withUv ? src.uv[i] : Vector2{}, side[i] == 0);
        return slot;
    }

    // The point where edge i-j meets the plane, the same in both pieces and computed from
    // the same end whichever triangle asks, so neighbours share it to the last bit.
    std::pair<uint32_t, uint32_t> Crossing(uint32_t i, uint32_t j) {
        uint64_t key = (static_cast<uint64_t>(std::min(i, j)) << 32) | std::max(i, j);
        bool fresh = false;
        auto& slot = crossings.At(key, &fresh);
        if (!fresh) return slot;
        uint32_t a = i, b = j;
        if (LessByPosition(src.vertices[b], src.vertices[a])) std::swap(a, b);
        float t = dist[a] / (dist[a] - dist[b]);
        Vector3 p = src.vertices[a] + (src.vertices[b] - src.vertices[a]) * t;
        Vector3 n = (SourceNormal(a) + (SourceNormal(b) - SourceNormal(a)) * t).Normalized();
        Vector2 uv;
        if (behind.withUv) uv = src.uv[a] + (src.uv[b] - src.uv[a]) * t;
        slot = {behind.Add(p, n, uv, true), front.Add(p, n, uv, true)};
        return slot;
    }

    static void Emit(std::vector<uint32_t>& tris, uint32_t a, uint32_t b, uint32_t c) {
        tris.push_back(a);
        tris.push_back(b);
        tris.push_back(c);
    }

    void Keep(int s, size_t sub, uint32_t i0, uint32_t i1, uint32_t i2) {
        Piece& piece = s < 0 ? behind : front;
        Emit(piece.mesh.submeshes[sub], FromSource(piece, i0), FromSource(piece, i1), FromSource(piece, i2));
    }

    void SplitTriangle(size_t sub, std::array<uint32_t, 3> v) {
        std::array<int8_t, 3> s{side[v[0]], side[v[1]], side[v[2]]};
        // Rotating keeps the winding.
        auto rotate = [&] {
            std::rotate(v.begin(), v.begin() + 1, v.end());
            std::rotate(s.begin(), s.begin() + 1, s.end());
        };
        int zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0);
        if (zeros == 1) {
            while (s[0] != 0) rotate();
            // v0 in the plane, v1 and v2 on opposite sides.
            auto x = Crossing(v[1], v[2]);
            Piece& p1 = s[1] < 0 ? behind : front;
            Piece& p2 = s[2] < 0 ? behind : front;
            uint32_t x1 = s[1] < 0 ? x.first : x.second, x2 = s[2] < 0 ? x.first : x.second;
            Emit(p1.mesh.submeshes[sub], FromSource(p1, v[0]), FromSource(p1, v[1]), x1);
            Emit(p2.mesh.submeshes[sub], FromSource(p2, v[0]), x2, FromSource(p2, v[2]));
            return;
        }
        // No vertex in the plane: v0 alone on its side.
        while (s[0] == s[1] || s[0] == s[2]) rotate();
        auto x01 = Crossing(v[0], v[1]);
        auto x02 = Crossing(v[0], v[2]);
        Piece& lone = s[0] < 0 ? behind : front;
        Piece& pair = s[0] < 0 ? front : behind;
        bool loneBehind = s[0] < 0;
        uint32_t l01 = loneBehind ? x01.first : x01.second, l02 = loneBehind ? x02.first : x02.second;
        uint32_t p01 = loneBehind ? x01.second : x01.first, p02 = loneBehind ? x02.second : x02.first;
        Emit(lone.mesh.submeshes[sub], FromSource(lone, v[0]), l01, l02);
        uint32_t a = FromSource(pair, v[1]), b = FromSource(pair, v[2]);
        Emit(pair.mesh.submeshes[sub], p01, a, b);
        Emit(pair.mesh.submeshes[sub], p01, b, p02);
    }
};

// ---- caps ----------------------------------------------------------------------------

bool PointInTriangle(Point2 p, Point2 a, Point2 b, Point2 c, double tol) {
    return Cross2(a, b, p) >= -tol && Cross2(b, c, p) >= -tol && Cross2(c, a, p) >= -tol;
}

double SignedArea(const std::vector<Point2>& pts, const std::vector<uint32_t>& loop) {
    double a = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        Point2 p = pts[loop[i]], q = pts[loop[(i + 1) % loop.size()]];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5;
}

bool InsideLoop(const std::vector<Point2>& pts, const std::vector<uint32_t>& loop, Point2 p) {
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        Point2 a = pts[loop[i]], b = pts[loop[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

bool SegmentsCross(Point2 a, Point2 b, Point2 c, Point2 d) {
    double d1 = Cross2(a, b, c), d2 = Cross2(a, b, d), d3 = Cross2(c, d, a), d4 = Cross2(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Joins a hole into its outer loop through the nearest outer vertex that sees the hole's
// rightmost vertex, giving one polygon that ear clipping can take.
void Bridge(const std::vector<Point2>& pts, std::vector<uint32_t>& outer, const std::vector<uint32_t>& hole,
            const std::vector<std::vector<uint32_t>>& otherHoles) {
    size_t m = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (pts[hole[i]].x > pts[hole[m]].x) m = i;
    Point2 pm = pts[hole[m]];
    auto blocked = [&](Point2 a, Point2 b, const std::vector<uint32_t>& loop) {
        for (size_t i = 0; i < loop.size(); ++i) {
            Point2 c = pts[loop[i]], d = pts[loop[(i + 1) % loop.size()]];
            if (SegmentsCross(a, b, c, d)) return true;
        }
        return false;
    };
    size_t best = kNone;
    double bestDist = 0;
    for (size_t i = 0; i < outer.size(); ++i) {
        Point2 pv = pts[outer[i]];
        double d = (pv.x - pm.x) * (pv.x - pm.x) + (pv.y - pm.y) * (pv.y - pm.y);
        if (best != kNone && d >= bestDist) continue;
        if (blocked(pm, pv, outer) || blocked(pm, pv, hole)) continue;
        bool hidden = false;
        for (auto& h : otherHoles) hidden = hidden || blocked(pm, pv, h);
        if (hidden) continue;
        best = i;
        bestDist = d;
    }
    if (best == kNone) best = 0;  // nothing visible: a sliver is better than a hole in the cap
    std::vector<uint32_t> merged;
    merged.reserve(outer.size() + hole.size() + 2);
    merged.insert(merged.end(), outer.begin(), outer.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    for (size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(m + k) % hole.size()]);
    merged.insert(merged.end(), outer.begin() + static_cast<std::ptrdiff_t>(best), outer.end());
    outer = std::move(merged);
}

// Triangulates a counter-clockwise polygon (in pts' plane) by clipping ears.
void EarClip(const std::vector<Point2>& pts, std::vector<uint32_t> poly, double tol,
             std::vector<std::array<uint32_t, 3>>& out) {
    size_t guard = poly.size() * poly.size() + 8;
    size_t cursor = 0;
    while (poly.size() > 3 && guard-- > 0) {
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t step = 0; step < n; ++step) {
            size_t i = (cursor + step) % n;
            uint32_t a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
            Point2 pa = pts[a], pb = pts[b], pc = pts[c];
            if (Cross2(pa, pb, pc) <= tol) continue;
            bool empty = true;
            for (size_t k = 0; k < n && empty; ++k) {
                uint32_t q = poly[k];
                Point2 pq = pts[q];
                // Bridge copies of the corners themselves do not block the ear.
                auto same = [&](Point2 r) { return r.x == pq.x && r.y == pq.y; };
                if (q == a || q == b || q == c || same(pa) || same(pb) || same(pc)) continue;
                if (PointInTriangle(pq, pa, pb, pc, tol)) empty = false;
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
            cursor = i % poly.size();
            clipped = true;
            break;
        }
        if (!clipped) break;
    }
    // What is left is a last triangle, or a polygon no ear could be cut from (rounding):
    // fan it rather than leave a hole.
    for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
}

// Closes one piece: the piece's edges in the plane that no other triangle of it shares
// are the rims of its holes; caps in the plane facing `capNormal` close them.
void Cap(Piece& piece, Vector3 capNormal, Vector3 planePoint) {
    auto& caps = piece.mesh.submeshes.emplace_back();
    const size_t solidSubmeshes = piece.mesh.submeshes.size() - 1;

    // Welded ids of the in-plane vertices.
    const size_t inPlane = static_cast<size_t>(std::count(piece.onPlane.begin(), piece.onPlane.end(), 1));
    FlatMap<PositionKey, uint32_t, PositionKeyHash> weldOf{inPlane};
    std::vector<uint32_t> weld(piece.mesh.vertices.size(), kNone);
    std::vector<Vector3> weldPos;
    auto weldId = [&](uint32_t v) {
        if (weld[v] != kNone) return weld[v];
        bool fresh = false;
        uint32_t& id = weldOf.At(KeyOf(piece.mesh.vertices[v]), &fresh);
        if (fresh) {
            id = static_cast<uint32_t>(weldPos.size());
            weldPos.push_back(piece.mesh.vertices[v]);
        }
        return weld[v] = id;
    };
    // Edge (lower << 32 | higher) -> directed count, +1 for lower->higher.
    FlatMap<uint64_t, int, EdgeKeyHash> balance{inPlane};
    for (size_t s = 0; s < solidSubmeshes; ++s) {
        const auto& tris = piece.mesh.submeshes[s];
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            for (int e = 0; e < 3; ++e) {
                uint32_t u = tris[t + static_cast<size_t>(e)], v = tris[t + static_cast<size_t>((e + 1) % 3)];
                if (!piece.onPlane[u] || !piece.onPlane[v]) continue;
                uint32_t a = weldId(u), b = weldId(v);
                if (a == b) continue;
                uint64_t key = (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
                balance.At(key) += a < b ? 1 : -1;
            }
        }
    }
    // The cap runs each open rim edge backwards. Edges sorted by their start, with
    // each vertex's run of them, and how far the walk below has used it.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    balance.ForEach([&](uint64_t key, int count) {
        uint32_t lo = static_cast<uint32_t>(key >> 32), hi = static_cast<uint32_t>(key & 0xFFFFFFFFu);
        for (int k = 0; k < std::abs(count); ++k) edges.push_back(count > 0 ? std::pair{hi, lo} : std::pair{lo, hi});
    });
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end());
    const size_t edgeCount = edges.size();
    std::vector<uint32_t> used(weldPos.size() + 1, 0), end(weldPos.size() + 1, 0);
    for (auto& e : edges) ++end[e.first + 1];
    for (size_t v = 1; v < end.size(); ++v) end[v] += end[v - 1];
    for (size_t v = 0; v + 1 < end.size(); ++v) used[v] = end[v];
    end.erase(end.begin());
    auto takeNext = [&](uint32_t v, uint32_t& to) {
        if (used[v] >= end[v]) return false;
        to = edges[used[v]++].second;
        return true;
    };

    // The plane's own 2D frame, with cross(e1, e2) = capNormal, so a counter-clockwise
    // loop there faces capNormal.
    Vector3 helper = std::fabs(capNormal.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    Vector3 e1 = Vector3::Cross(helper, capNormal).Normalized();
    Vector3 e2 = Vector3::Cross(capNormal, e1);
    std::vector<Point2> pts(weldPos.size());
    double extent = 0;
    for (size_t i = 0; i < weldPos.size(); ++i) {
        Vector3 d = weldPos[i] - planePoint;
        pts[i] = {Vector3::Dot(d, e1), Vector3::Dot(d, e2)};
        extent = std::max({extent, std::fabs(pts[i].x), std::fabs(pts[i].y)});
    }
    const double tol = 1e-9 * std::max(extent * extent, 1e-12);

    // Chain the edges into closed loops; an open chain (a torn mesh) is dropped.
    std::vector<std::vector<uint32_t>> outers, holes;
    for (uint32_t startVertex = 0; startVertex < weldPos.size(); ++startVertex) {
        uint32_t at = 0;
        while (takeNext(startVertex, at)) {
            std::vector<uint32_t> loop{startVertex};
            bool closed = false;
            for (size_t guard = 0; guard <= edgeCount; ++guard) {
                if (at == startVertex) {
                    closed = true;
                    break;
                }
                loop.push_back(at);
                if (!takeNext(at, at)) break;
            }
            if (!closed || loop.size() < 3) continue;
            double area = SignedArea(pts, loop);
            if (std::fabs(area) <= tol) continue;
            (area > 0 ? outers : holes).push_back(std::move(loop));
        }
    }

    // Each hole goes into the smallest outer loop around it.
    std::vector<std::vector<std::vector<uint32_t>>> holesOf(outers.size());
    for (auto& h : holes) {
        size_t owner = kNone;
        double ownerArea = 0;
        for (size_t o = 0; o < outers.size(); ++o) {
            if (!InsideLoop(pts, outers[o], pts[h[0]])) continue;
            double a = SignedArea(pts, outers[o]);
            if (owner == kNone || a < ownerArea) {
                owner = o;
                ownerArea = a;
            }
        }
        if (owner != kNone) holesOf[owner].push_back(std::move(h));
    }

    std::vector<std::array<uint32_t, 3>> tris;  // in welded ids
    std::vector<uint32_t> centreOf;             // welded ids of fan centres added below
    for (size_t o = 0; o < outers.size(); ++o) {
        auto& poly = outers[o];
        auto& inner = holesOf[o];
        // Rim points on one straight run come out of the crossings with rounding in them;
        // a turn back by a hair is still straight.
        bool convex = inner.empty();
        for (size_t i = 0; convex && i < poly.size(); ++i) {
            Point2 p0 = pts[poly[i]], p1 = pts[poly[(i + 1) % poly.size()]], p2 = pts[poly[(i + 2) % poly.size()]];
            double l1 = (p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y);
            double l2 = (p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y);
            convex = Cross2(p0, p1, p2) >= -1e-4 * std::sqrt(l1 * l2);
        }
        if (convex) {
            // A fan from the centroid: no slivers from runs of collinear rim points.
            Point2 c;
            Vector3 c3;
            for (uint32_t v : poly) {
                c.x += pts[v].x;
                c.y += pts[v].y;
                c3 += weldPos[v];
            }
            const double n = static_cast<double>(poly.size());
            c = {c.x / n, c.y / n};
            uint32_t centre = static_cast<uint32_t>(weldPos.size());
            weldPos.push_back(c3 / static_cast<float>(poly.size()));
            pts.push_back(c);
            for (size_t i = 0; i < poly.size(); ++i) tris.push_back({centre, poly[i], poly[(i + 1) % poly.size()]});
            continue;
        }
        std::sort(inner.begin(), inner.end(), [&](const auto& a, const auto& b) {
            auto maxX = [&](const std::vector<uint32_t>& l) {
                double m = pts[l[0]].x;
                for (uint32_t v : l) m = std::max(m, pts[v].x);
                return m;
            };
            return maxX(a) > maxX(b);
        });
        for (size_t h = 0; h < inner.size(); ++h) {
            std::vector<std::vector<uint32_t>> rest(inner.begin() + static_cast<std::ptrdiff_t>(h) + 1, inner.end());
            Bridge(pts, poly, inner[h], rest);
        }
        EarClip(pts, poly, tol, tris);
    }

    // Cap vertices: their own normals, texture coordinates laid flat in the plane and fitted
    // to the cut's own outline, so an end-grain texture centres its rings on a cut log.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (auto& t : tris)
        for (uint32_t w : t) {
            lo[0] = std::min(lo[0], pts[w].x), hi[0] = std::max(hi[0], pts[w].x);
            lo[1] = std::min(lo[1], pts[w].y), hi[1] = std::max(hi[1], pts[w].y);
        }
    const double mid[2] = {(lo[0] + hi[0]) * 0.5, (lo[1] + hi[1]) * 0.5};
    const double toUv = 0.5 / std::max({(hi[0] - lo[0]) * 0.5, (hi[1] - lo[1]) * 0.5, 1e-9});
    std::vector<uint32_t> capVertex(weldPos.size(), kNone);
    auto vertexFor = [&](uint32_t w) {
        if (capVertex[w] == kNone)
            capVertex[w] = piece.Add(weldPos[w], capNormal,
                                     {static_cast<float>(0.5 + (pts[w].x - mid[0]) * toUv),
                                      static_cast<float>(0.5 + (pts[w].y - mid[1]) * toUv)},
                                     true);
        return capVertex[w];
    };
    caps.reserve(tris.size() * 3);
    for (auto& t : tris) {
        caps.push_back(vertexFor(t[0]));
        caps.push_back(vertexFor(t[1]));
        caps.push_back(vertexFor(t[2]));
    }
}

}  // namespace

namespace MeshSlicer {

MeshHalves SliceMesh(const Mesh& mesh, Vector3 localPoint, Vector3 localNormal) {
    MeshHalves out;
    Vector3 n = localNormal.Normalized();
    if (n.SqrLength() == 0) {
        Log("MeshSlicer: the cutting plane has no normal; nothing is cut");
        return out;
    }
    const size_t count = mesh.vertices.size();
    Slicer s(mesh);
    s.srcNormals = mesh.normals.size() == count;
    if (!s.srcNormals && !mesh.normals.empty())
        Log("MeshSlicer: " + std::to_string(mesh.normals.size()) + " normals for " + std::to_string(count) +
            " vertices; the pieces get none from the mesh");
    const bool withUv = !mesh.uv.empty() && mesh.uv.size() == count;
    if (!mesh.uv.empty() && !withUv)
        Log("MeshSlicer: " + std::to_string(mesh.uv.size()) + " texture points for " + std::to_string(count) +
            " vertices; the pieces get none");

    // Points this close to the plane count as in it, so a vertex on the line makes no
    // sliver.
    const Bounds b = mesh.bounds();
    const float eps = 1e-5f * std::max({b.size().x, b.size().y, b.size().z, 1e-3f});
    s.dist.resize(count);
    s.side.resize(count);
    for (size_t i = 0; i < count; ++i) {
        float d = Vector3::Dot(mesh.vertices[i] - localPoint, n);
        s.dist[i] = d;
        s.side[i] = d < -eps ? -1 : (d > eps ? 1 : 0);
    }

    bool anyBehind = false, anyFront = false;
    size_t badTriangles = 0, straddling = 0, triangles = 0;
    for (auto& sub : mesh.submeshes)
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            if (sub[t] >= count || sub[t + 1] >= count || sub[t + 2] >= count) {
                ++badTriangles;
                continue;
            }
            ++triangles;
            bool behind = false, front = false;
            for (int k = 0; k < 3; ++k) {
                int8_t sd = s.side[sub[t + static_cast<size_t>(k)]];
                behind = behind || sd < 0;
                front = front || sd > 0;
            }
            straddling += behind && front;
            anyBehind = anyBehind || behind;
            anyFront = anyFront || front;
        }
    if (badTriangles > 0)
        Log("MeshSlicer: " + std::to_string(badTriangles) + " triangles point past the " + std::to_string(count) +
            " vertices; they are left out");
    if (!anyBehind || !anyFront) return out;

    // Room for everything a piece can get, so that nothing grows while it is built: its
    // source vertices, two crossings a split triangle and a cap vertex for each of them
    // (and a centre a rim); two more triangles a split one.
    const size_t vertexRoom = count + 4 * straddling + 16;
    for (Piece* p : {&s.behind, &s.front}) {
        p->withUv = withUv;
        p->fromSource.assign(count, kNone);
        p->mesh.submeshes.reserve(mesh.submeshes.size() + 1);
        p->mesh.submeshes.resize(mesh.submeshes.size());
        for (size_t sub = 0; sub < mesh.submeshes.size(); ++sub)
            p->mesh.submeshes[sub].reserve(mesh.submeshes[sub].size() + 6 * straddling);
        p->mesh.vertices.reserve(vertexRoom);
        p->mesh.normals.reserve(vertexRoom);
        if (withUv) p->mesh.uv.reserve(vertexRoom);
        p->onPlane.reserve(vertexRoom);
    }
    for (size_t sub = 0; sub < mesh.submeshes.size(); ++sub) {
        const auto& tris = mesh.submeshes[sub];
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            uint32_t i0 = tris[t], i1 = tris[t + 1], i2 = tris[t + 2];
            if (i0 >= count || i1 >= count || i2 >= count) continue;
            int8_t a = s.side[i0], b2 = s.side[i1], c = s.side[i2];
            bool hasBehind = a < 0 || b2 < 0 || c < 0, hasFront = a > 0 || b2 > 0 || c > 0;
            if (hasBehind && hasFront) s.SplitTriangle(sub, {i0, i1, i2});
            else if (hasBehind) s.Keep(-1, sub, i0, i1, i2);
            else if (hasFront) s.Keep(1, sub, i0, i1, i2);
            else {
                // Lying in the plane: it bounds whichever side it faces away from.
                Vector3 fn = Vector3::Cross(mesh.vertices[i1] - mesh.vertices[i0], mesh.vertices[i2] - mesh.vertices[i0]);
                s.Keep(Vector3::Dot(fn, n) > 0 ? -1 : 1, sub, i0, i1, i2);
            }
        }
    }
    Cap(s.behind, n, localPoint);
    Cap(s.front, -n, localPoint);
    out.behind = std::move(s.behind.mesh);
    out.front = std::move(s.front.mesh);
    out.cut = true;
    return out;
}

SliceResult Slice(GameObject& target, Vector3 planePoint, Vector3 planeNormal, const MaterialPtr& capMaterial) {
    SliceResult result{&target, nullptr};
    auto* filter = target.GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) {
        Log("MeshSlicer: '" + target.name + "' has no mesh to cut");
        return result;
    }
    Transform& t = target.transform();
    // A plane n.(x - p) = 0 maps into local space with the transposed linear part of the
    // local-to-world transform: through each level, root first, undo the rotation and
    // multiply by the scale.
    std::vector<const Transform*> chain;
    for (const Transform* at = &t; at; at = at->parent()) chain.push_back(at);
    Vector3 localNormal = planeNormal;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        localNormal = Vector3::Scale((*it)->localScale, (*it)->localRotation.Inverse() * localNormal);
    if (localNormal.SqrLength() < 1e-20f) {
        Log("MeshSlicer: '" + target.name + "' has a zero scale or the plane no normal; nothing is cut");
        return result;
    }
    MeshPtr source = filter->mesh;
    MeshHalves halves = SliceMesh(*source, t.InverseTransformPoint(planePoint), localNormal.Normalized());
    if (!halves.cut) return result;

    // One material per submesh of the source, then the cap's.
    auto* renderer = target.GetComponent<MeshRenderer>();
    std::vector<MaterialPtr> materials = renderer ? renderer->materials : std::vector<MaterialPtr>{};
    const size_t solid = source->submeshes.size();
    if (!renderer) Log("MeshSlicer: '" + target.name + "' has no renderer; its piece is drawn plain");
    if (materials.size() > solid) materials.resize(solid);
    while (materials.size() < solid) materials.push_back(materials.empty() ? nullptr : materials.back());
    materials.push_back(capMaterial);

    filter->mesh = std::make_shared<const Mesh>(std::move(halves.behind));
    if (renderer) renderer->materials = materials;

    GameObject* piece = target.runtime().CreateObject(target.name + " (piece)");
    Transform& pt = piece->transform();
    pt.localPosition = t.position();
    pt.localRotation = t.rotation();
    pt.localScale = t.lossyScale();
    piece->AddComponent<MeshFilter>()->mesh = std::make_shared<const Mesh>(std::move(halves.front));
    piece->AddComponent<MeshRenderer>()->materials = std::move(materials);
    result.piece1 = piece;
    return result;
}

}  // namespace MeshSlicer
}  // namespace bs
