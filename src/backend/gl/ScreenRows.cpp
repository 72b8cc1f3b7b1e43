/*
 * Works out which screen rows boxes, their shadows and a far depth can reach, and cuts a row range
 * accordingly. ShadowVolume and Beyond turn a box into a point list, which is the form Covered
 * projects into a row span. Union tidies several such spans, and Split uses them to flag each
 * stretch of rows. The functions share no state, and an empty span stands for no rows throughout.
 */
#include "backend/gl/ScreenRows.h"

#include <algorithm>
#include <cmath>

namespace bs::rows {

Span Covered(const float m[16], const Vector3* points, size_t count, int height) {
    if (count == 0 || height <= 0) return {};
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < count; ++i) {
        const Vector3 p = points[i];
        const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        // This w is the clip-space divisor; y / w is then the height in the view, from -1 at the
        // bottom to 1 at the top.
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        // At or behind the eye a point's row is meaningless: it may reach any of them.
        if (!(w > 1e-3f) || !std::isfinite(y)) return {0, height};
        lo = std::min(lo, y / w);
        hi = std::max(hi, y / w);
    }
    const float h = static_cast<float>(height);
    // Maps -1..1 onto 0..height. With height 100 and y / w from 0 to 0.5 this gives 49 and 76.
    // Clamping while still in float keeps huge values from overflowing the int cast, and a span
    // wholly off screen collapses to an empty one.
    const float a = std::floor((lo + 1) * 0.5f * h) - 1, b = std::ceil((hi + 1) * 0.5f * h) + 1;
    Span s{static_cast<int>(std::clamp(a, 0.0f, h)), static_cast<int>(std::clamp(b, 0.0f, h))};
    return s.empty() ? Span{} : s;
}

std::array<Vector3, 8> Corners(Vector3 c, Vector3 e) {
    std::array<Vector3, 8> out;
    for (int i = 0; i < 8; ++i) out[i] = {c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y), c.z + (i & 4 ? e.z : -e.z)};
    return out;
}

std::vector<Vector3> ShadowVolume(Vector3 c, Vector3 e, Vector3 toLight, float floor) {
    std::vector<Vector3> out;
    out.reserve(16);
    // Keeps a light at the horizon from dividing by zero.
    const float up = std::max(toLight.y, 1e-3f);
    for (const Vector3& p : Corners(c, e)) {
        out.push_back(p);
        // For p.y = 3, floor = 0 and toLight.y = 0.5 the drop is 6, and 6 * 0.5 lowers the point
        // by exactly 3. Corners already below the floor stay put.
        const float drop = std::max(p.y - floor, 0.0f) / up;
        out.push_back(p - toLight * drop);
    }
    return out;
}

std::vector<Vector3> Beyond(Vector3 c, Vector3 e, Vector3 eye, Vector3 forward, float depth) {
    const std::array<Vector3, 8> corner = Corners(c, e);
    float d[8];
    for (int i = 0; i < 8; ++i) d[i] = Vector3::Dot(corner[i] - eye, forward) - depth;
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        if (d[i] >= 0) out.push_back(corner[i]);
        // Each edge once: from a corner to the one that differs in a single axis bit.
        for (int bit = 1; bit < 8; bit <<= 1) {
            const int j = i | bit;
            if (j == i || (d[i] < 0) == (d[j] < 0)) continue;
            // The signs differ here, so the divisor cannot be zero: distances -1 and 3 give t =
            // 0.25.
            const float t = d[i] / (d[i] - d[j]);
            out.push_back(corner[i] + (corner[j] - corner[i]) * t);
        }
    }
    return out;
}

std::vector<Span> Union(std::vector<Span> spans) {
    spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.empty(); }), spans.end());
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    std::vector<Span> out;
    for (const Span& s : spans) {
        // Using <= also joins spans that merely touch, so [0, 5) and [5, 9) become [0, 9).
        if (!out.empty() && s.lo <= out.back().hi) out.back().hi = std::max(out.back().hi, s.hi);
        else out.push_back(s);
    }
    return out;
}

std::vector<Piece> Split(Span whole, const std::vector<Span>& shadows, Span fog) {
    if (whole.empty()) return {};
    std::vector<int> cuts{whole.lo, whole.hi};
    auto cut = [&](int r) {
        if (r > whole.lo && r < whole.hi) cuts.push_back(r);
    };
    for (const Span& s : shadows) cut(s.lo), cut(s.hi);
    if (!fog.empty()) cut(fog.lo), cut(fog.hi);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    auto within = [](const Span& s, int row) { return row >= s.lo && row < s.hi; };
    std::vector<Piece> out;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        // No flag can change between two cuts, so testing the first row settles the whole piece.
        const int row = cuts[i];
        const bool shadowed = std::any_of(shadows.begin(), shadows.end(), [&](const Span& s) { return within(s, row); });
        const bool fogged = within(fog, row);
        // Neighbours with the same flags are drawn as one.
        if (!out.empty() && out.back().shadowed == shadowed && out.back().fogged == fogged) out.back().span.hi = cuts[i + 1];
        else out.push_back({{row, cuts[i + 1]}, shadowed, fogged});
    }
    return out;
}

}  // namespace bs::rows
