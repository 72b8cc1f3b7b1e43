/*
 * Judges triangle meshes by their geometry alone, so that tests can check a surface without
 * knowing how its vertices were laid out. Corners that share a position count as one, whatever
 * their normals or texture points.
 */
#pragma once
// Geometry checks shared by the mesh and slicer tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/render.h"

namespace bs::test {

using PosKey = std::tuple<uint32_t, uint32_t, uint32_t>;
// Positions match only when they are equal bit for bit, so two triangles on one edge need the very
// same corner values; a near miss counts as a gap.
inline PosKey KeyOfPosition(Vector3 p) {
    auto bits = [](float f) {
        // Turns -0 into +0. The two compare equal but differ in their bits, and would split one
        // corner in two.
        if (f == 0.0f) f = 0.0f;
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    return {bits(p.x), bits(p.y), bits(p.z)};
}

// Empty when the surface is closed: welding copies of a corner by position, every edge
// is run once in each direction (so two triangles share it, wound oppositely).
inline std::string ClosedSurfaceFault(const Mesh& m) {
    std::map<std::pair<PosKey, PosKey>, int> runs;
    for (size_t s = 0; s < m.submeshes.size(); ++s) {
        const auto& t = m.submeshes[s];
        if (t.size() % 3 != 0) return "submesh " + std::to_string(s) + " is not made of triangles";
        for (size_t i = 0; i < t.size(); i += 3) {
            for (int k = 0; k < 3; ++k)
                if (t[i + static_cast<size_t>(k)] >= m.vertices.size())
                    return "index past the vertices in submesh " + std::to_string(s);
            PosKey a = KeyOfPosition(m.vertices[t[i]]), b = KeyOfPosition(m.vertices[t[i + 1]]),
                   c = KeyOfPosition(m.vertices[t[i + 2]]);
            if (a == b || b == c || c == a) return "triangle with a repeated corner in submesh " + std::to_string(s);
            ++runs[{a, b}];
            ++runs[{b, c}];
            ++runs[{c, a}];
        }
    }
    for (auto& [edge, n] : runs) {
        if (n != 1) return std::to_string(n) + " triangles run one edge the same way";
        auto back = runs.find({edge.second, edge.first});
        if (back == runs.end()) return "an edge with a triangle on one side only";
    }
    return {};
}

// i is the place of the triangle's first index. The result is twice the triangle's area long, and
// its direction follows the winding.
inline Vector3 FaceCross(const Mesh& m, const std::vector<uint32_t>& t, size_t i) {
    Vector3 a = m.vertices[t[i]], b = m.vertices[t[i + 1]], c = m.vertices[t[i + 2]];
    return Vector3::Cross(b - a, c - a);
}

inline double SubmeshArea(const Mesh& m, size_t s) {
    double area = 0;
    // Testing i + 2 against the size lets an empty submesh give 0 without unsigned wraparound.
    for (size_t i = 0; i + 2 < m.submeshes[s].size(); i += 3) area += 0.5 * FaceCross(m, m.submeshes[s], i).Length();
    return area;
}

}  // namespace bs::test
