#pragma once
// Which rows of the 3D view a thing can reach, so a big surface pays for the shadow lookup
// and the fog only in the rows where some shadow or fog can fall on it. A shadow can only
// lie in the rows that its caster's box, swept along the light down to the ground, covers.
// Plain CPU code; no GL here.
#include <array>
#include <vector>

#include "platform/math.h"

namespace bs::rows {

// Rows [lo, hi) of the view, counted from the bottom as GL does.
struct Span {
    int lo = 0, hi = 0;
    bool empty() const { return hi <= lo; }
};

// The rows covered by points projected with a column-major view-projection matrix, grown by
// one row each way. All rows when a point lies at or behind the eye; none for no points.
Span Covered(const float viewProj[16], const Vector3* points, size_t count, int height);

// The eight corners of a box.
std::array<Vector3, 8> Corners(Vector3 center, Vector3 extents);

// The corners of a box and of its shadow on the plane y = floor, the light coming from
// `toLight` (pointing up, y > 0): every point the box can shadow above that plane lies
// within them.
std::vector<Vector3> ShadowVolume(Vector3 center, Vector3 extents, Vector3 toLight, float floor);

// The part of a box at least `depth` along the view from `eye`: its corners there and the
// points where its edges cross that depth. Empty when the whole box lies nearer.
std::vector<Vector3> Beyond(Vector3 center, Vector3 extents, Vector3 eye, Vector3 forward, float depth);

// Sorted, merged spans.
std::vector<Span> Union(std::vector<Span> spans);

struct Piece {
    Span span;
    bool shadowed = false, fogged = false;
};

// `whole` cut where it enters or leaves the shadow spans (sorted and disjoint) and the fog
// span: pieces in order, together exactly `whole`, each flagged by what reaches it.
std::vector<Piece> Split(Span whole, const std::vector<Span>& shadows, Span fog);

}  // namespace bs::rows
