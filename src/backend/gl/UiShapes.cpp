/*
 * Draws the interface's icons and soft tiles from formulas and packs them into one RGBA atlas, so
 * no image files are read. Small signed-distance functions are combined by Draw into the parts of
 * an icon, Paint turns those into grey and alpha pixel by pixel, and BuildIconAtlas places the
 * results in a grid. CellOf and TileCell work out texture coordinates from the same layout
 * constants, so the constants and the drawn atlas must change together. ShapeFor leads from a
 * sprite name to a shape, and NineSlice cuts a rectangle into pieces that stretch a tile without
 * distorting its corners.
 */
#include "backend/gl/UiShapes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace bs::uishapes {
namespace {

constexpr float kPiF = 3.14159265f;

struct V {
    float x, y;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator*(V a, float s) { return {a.x * s, a.y * s}; }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
float Len(V a) { return std::sqrt(Dot(a, a)); }

// Signed distances in cell units (the square cell spans -1..1): negative inside.
float Circle(V p, V c, float r) { return Len(p - c) - r; }

// The box is shrunk by `round` and the result grown by it again, so rounding keeps the outer size.
// With half.x 0.62 and round 0.13, a point 0.62 to the side gives dx = 0.13, and 0.13 - 0.13 = 0:
// still the edge. The min term supplies the negative depth inside, where `out` is 0.
float Box(V p, V c, V half, float round = 0) {
    const float dx = std::fabs(p.x - c.x) - half.x + round, dy = std::fabs(p.y - c.y) - half.y + round;
    const float out = Len({std::max(dx, 0.0f), std::max(dy, 0.0f)});
    return out + std::min(std::max(dx, dy), 0.0f) - round;
}

float Segment(V p, V a, V b, float r) {
    const V pa = p - a, ba = b - a;
    // h is how far along the segment the nearest point lies, held to 0..1 so the ends come out
    // round. The 1e-9 floor keeps a segment of no length from dividing by zero.
    const float h = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return Len(pa - ba * h) - r;
}

// Keeps the smallest squared distance to an edge and takes the root once at the end. The sign
// starts as outside and flips at each edge crossed level with p, so an odd number means inside,
// whichever way the points run and for hollow outlines too. It needs at least one point, as v[0]
// is read at once.
float Polygon(V p, std::initializer_list<V> pts) {
    const V* v = pts.begin();
    const size_t n = pts.size();
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const V e = v[j] - v[i], w = p - v[i];
        const V b = w - e * std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-9f), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        // One end is tested with >= and the other with <, so a corner exactly level with p is not
        // counted for both edges that meet there.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A ring's arc around +x, `halfAngle` radians to either side.
float Arc(V p, V c, float r, float width, float halfAngle) {
    // Folding y makes one wedge test serve both sides. `width` is half the band's thickness, and
    // the wedge is negative while the point's angle is below halfAngle, so the arc's ends are cut
    // straight.
    const V q{p.x - c.x, std::fabs(p.y - c.y)};
    const float ring = std::fabs(Len(q) - r) - width;
    const float wedge = Dot(q, {-std::sin(halfAngle), std::cos(halfAngle)});
    return std::max(ring, wedge);
}

// Turns the sample point, so the drawn shape turns the other way. With -90 degrees the point (0,
// 1) lands on (1, 0), and an arc built around +x therefore shows at the top.
V Rotate(V p, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// The smaller distance is inside when either part is; Cut keeps a only where b is outside, which
// is why b's sign is flipped.
float Union(std::initializer_list<float> ds) { return std::min(ds); }
float Cut(float a, float b) { return std::max(a, -b); }

// The tip sits at the origin and the lobes reach up to about 1.1. Above the line x + y = 1 the
// lobe's circle is nearest; below it the nearer of the notch at (0, 1) and the diagonal x = y,
// whose side gives the sign.
float HeartAt(V p) {
    p.x = std::fabs(p.x);
    if (p.y + p.x > 1.0f) return Len(p - V{0.25f, 0.75f}) - std::sqrt(2.0f) / 4.0f;
    const float m = std::max(p.x + p.y, 0.0f) * 0.5f;
    const float a = Dot(p - V{0, 1}, p - V{0, 1}), b = Dot(p - V{m, m}, p - V{m, m});
    return std::sqrt(std::min(a, b)) * (p.x - p.y > 0 ? 1.0f : -1.0f);
}

float StarAt(V p, float outer, float inner, float round) {
    V pts[10];
    for (int i = 0; i < 10; ++i) {
        const float a = kPiF * 0.5f + static_cast<float>(i) * kPiF / 5.0f;
        // Points alternate between the two radii every 36 degrees, starting straight up. Taking
        // `round` off here and off the distance afterwards rounds the tips while they still reach
        // `outer`.
        const float r = (i % 2 == 0 ? outer : inner) - round;
        pts[i] = {r * std::cos(a), r * std::sin(a)};
    }
    return Polygon(p, {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], pts[8], pts[9]}) - round;
}

float Speaker(V p) {
    return Union({Box(p, {-0.55f, 0}, {0.17f, 0.24f}, 0.05f),
                  Polygon(p, {{-0.45f, -0.24f}, {-0.08f, -0.6f}, {-0.08f, 0.6f}, {-0.45f, 0.24f}}) - 0.03f});
}

float Note(V p) {
    const float heads = Union({Circle(p, {-0.42f, -0.52f}, 0.22f), Circle(p, {0.42f, -0.36f}, 0.22f)});
    const float stems = Union({Box(p, {-0.27f, 0.06f}, {0.07f, 0.58f}), Box(p, {0.57f, 0.22f}, {0.07f, 0.58f})});
    const float beam = Polygon(p, {{-0.34f, 0.34f}, {0.64f, 0.58f}, {0.64f, 0.82f}, {-0.34f, 0.58f}});
    return Union({heads, stems, beam});
}

// Crossed out by a slash with a clear gap either side.
float Slashed(V p, float d) {
    const float slash = Segment(p, {-0.78f, 0.78f}, {0.78f, -0.78f}, 0.07f);
    // The slash widened by 0.09 is cut out first and the slash itself added back, so it is 0.07 to
    // either side of its line and the gap runs from there to 0.16.
    return std::min(Cut(d, slash - 0.09f), slash);
}

// What a cell shows: the body, and inside it darker and half-dark parts.
struct Ink {
    // The huge defaults lie far outside, so a part left unset gets no coverage in Paint. Only
    // `body` makes pixels visible; `dark` and `mid` merely shade, so a part named there must lie
    // within the body to be seen.
    float body = 1e9f;
    float dark = 1e9f;
    float mid = 1e9f;
    bool puffy = false;  // darker towards the rim, like a stamped coin
};

// Works out the parts of shape s at one point p, with y pointing up. A shape without a case keeps
// the defaults and paints nothing.
Ink Draw(Shape s, V p) {
    Ink k;
    switch (s) {
        case Shape::Star:
            k.body = StarAt(p - V{0, -0.04f}, 0.96f, 0.44f, 0.07f);
            k.puffy = true;
            break;
        case Shape::Heart: {
            const float scale = 1.48f;
            // Dividing p enlarges the heart and multiplying the result brings the distance back to
            // cell units, which the edge smoothing relies on. The shift puts the tip at y = -0.8,
            // and the lobes end near 1.1 * 1.48 - 0.8 = 0.83.
            k.body = HeartAt({p.x / scale, (p.y + 0.8f) / scale}) * scale;
            k.puffy = true;
            break;
        }
        case Shape::Pause:
            k.body = Union({Box(p, {-0.3f, 0}, {0.17f, 0.64f}, 0.08f), Box(p, {0.3f, 0}, {0.17f, 0.64f}, 0.08f)});
            break;
        case Shape::Play:
            // Taking 0.1 off a polygon's distance grows it by that much all round and rounds its
            // corners.
            k.body = Polygon(p, {{-0.36f, -0.58f}, {0.66f, 0}, {-0.36f, 0.58f}}) - 0.1f;
            break;
        case Shape::Sound:
            k.body = Union({Speaker(p + V{0.08f, 0}), Arc(p, {-0.12f, 0}, 0.38f, 0.07f, 0.85f),
                            Arc(p, {-0.12f, 0}, 0.66f, 0.07f, 0.85f)});
            break;
        case Shape::SoundOff:
            k.body = Union({Speaker(p + V{0.12f, 0}), Segment(p, {0.25f, -0.25f}, {0.72f, 0.22f}, 0.08f),
                            Segment(p, {0.25f, 0.22f}, {0.72f, -0.25f}, 0.08f)});
            break;
        case Shape::Music:
            k.body = Note(p);
            break;
        case Shape::MusicOff:
            k.body = Slashed(p, Note(p));
            break;
        case Shape::Leaderboard:
            k.body = Union({Box(p, {-0.56f, -0.4f}, {0.22f, 0.32f}, 0.05f), Box(p, {0, -0.2f}, {0.24f, 0.52f}, 0.05f),
                            Box(p, {0.56f, -0.48f}, {0.22f, 0.24f}, 0.05f),
                            StarAt(p - V{0, 0.6f}, 0.3f, 0.14f, 0.02f)});
            break;
        case Shape::Settings: {
            const float step = 2 * kPiF / 8;
            const float a = std::atan2(p.y, p.x);
            // Folds the circle into one eighth, so a single box serves as eight teeth. A point at
            // 50 degrees rounds to step 1 and is turned back by 45, landing at 5 degrees beside
            // the tooth on +x.
            const V q = Rotate(p, -std::round(a / step) * step);
            const float teeth = Box(q, {0.72f, 0}, {0.2f, 0.15f}, 0.05f);
            k.body = Cut(Union({Circle(p, {0, 0}, 0.6f), teeth}), Circle(p, {0, 0}, 0.24f));
            break;
        }
        case Shape::Lock: {
            // The arc is the upper half of a ring, and the two segments carry it down from 0.3 to
            // 0. They end inside the case, whose top edge is at -0.36 + 0.48 = 0.12, so no gap
            // shows.
            const float shackle = Union({Arc(Rotate(p - V{0, 0.3f}, -kPiF * 0.5f), {0, 0}, 0.34f, 0.1f, kPiF * 0.5f),
                                         Segment(p, {-0.34f, 0.3f}, {-0.34f, 0}, 0.1f),
                                         Segment(p, {0.34f, 0.3f}, {0.34f, 0}, 0.1f)});
            k.body = Union({Box(p, {0, -0.36f}, {0.62f, 0.48f}, 0.13f), shackle});
            k.dark = Union({Circle(p, {0, -0.26f}, 0.13f),
                            Polygon(p, {{-0.07f, -0.28f}, {0.07f, -0.28f}, {0.11f, -0.62f}, {-0.11f, -0.62f}})});
            k.puffy = true;
            break;
        }
        case Shape::Video:
            k.body = Union({Box(p, {-0.2f, 0}, {0.55f, 0.42f}, 0.13f),
                            Polygon(p, {{0.3f, -0.1f}, {0.84f, -0.42f}, {0.84f, 0.42f}, {0.3f, 0.1f}}) - 0.03f});
            k.dark = Polygon(p, {{-0.38f, -0.2f}, {0.02f, 0}, {-0.38f, 0.2f}}) - 0.03f;
            break;
        case Shape::Hand: {
            const float finger = Segment(p, {-0.1f, 0.02f}, {-0.1f, 0.74f}, 0.15f);
            const float palm = Box(p, {0.08f, -0.36f}, {0.42f, 0.36f}, 0.2f);
            const float knuckles = Union({Circle(p, {0.2f, -0.02f}, 0.14f), Circle(p, {0.42f, -0.1f}, 0.13f)});
            const float thumb = Segment(p, {-0.26f, -0.34f}, {-0.56f, -0.02f}, 0.13f);
            const float cuff = Box(p, {0.1f, -0.8f}, {0.34f, 0.1f}, 0.03f);
            k.body = Union({finger, palm, knuckles, thumb, cuff});
            k.mid = cuff;
            k.puffy = true;
            break;
        }
        case Shape::Arrow:
            k.body = Union({Box(p, {-0.3f, 0}, {0.46f, 0.18f}, 0.06f),
                            Polygon(p, {{0.02f, -0.56f}, {0.8f, 0}, {0.02f, 0.56f}}) - 0.06f});
            break;
        case Shape::Check:
            k.body = Union({Segment(p, {-0.62f, 0.02f}, {-0.2f, -0.44f}, 0.14f),
                            Segment(p, {-0.2f, -0.44f}, {0.64f, 0.54f}, 0.14f)});
            break;
        case Shape::Close:
            k.body = Union({Segment(p, {-0.54f, -0.54f}, {0.54f, 0.54f}, 0.14f),
                            Segment(p, {-0.54f, 0.54f}, {0.54f, -0.54f}, 0.14f)});
            break;
        case Shape::Clock:
            k.body = Circle(p, {0, 0}, 0.82f);
            // The absolute value turns the circle's distance into a distance from its line, which
            // makes a ring 0.07 thick at radius 0.68.
            k.dark = Union({Segment(p, {0, 0}, {0, 0.5f}, 0.08f), Segment(p, {0, 0}, {0.36f, -0.08f}, 0.08f),
                            std::fabs(Circle(p, {0, 0}, 0.68f)) - 0.035f});
            k.puffy = true;
            break;
        case Shape::Plus:
            k.body = Union({Box(p, {0, 0}, {0.62f, 0.17f}, 0.08f), Box(p, {0, 0}, {0.17f, 0.62f}, 0.08f)});
            break;
        case Shape::Gift: {
            // Each arc spans 2.4 radians, about 137 degrees, either way, so the loops stay open
            // where they face each other; the left one is turned half round for that.
            const float loops = Union({Arc(Rotate(p - V{-0.2f, 0.56f}, kPiF), {0.0f, 0}, 0.18f, 0.07f, 2.4f),
                                       Arc(p - V{0.2f, 0.56f}, {0.0f, 0}, 0.18f, 0.07f, 2.4f)});
            const float box = Box(p, {0, -0.34f}, {0.6f, 0.46f}, 0.06f);
            const float lid = Box(p, {0, 0.22f}, {0.72f, 0.16f}, 0.06f);
            k.body = Union({box, lid, loops});
            // The max keeps only what lies in both the box and a thin strip around y = 0.04, which
            // leaves a dark line along the lid's lower edge at 0.06.
            k.dark = Union({Box(p, {0, -0.12f}, {0.11f, 0.72f}), std::max(box, std::fabs(p.y - 0.04f) - 0.03f)});
            k.puffy = true;
            break;
        }
        case Shape::Axe: {
            // Drawn upright, then leant over: a wooden haft through a steel head.
            const V q = Rotate(p + V{0.04f, 0.16f}, 0.6f) * 1.2f;
            const float haft = Box(q, {0.08f, -0.14f}, {0.1f, 0.76f}, 0.08f);
            // The head drawn a size up about where the haft passes through it.
            const V h = (q - V{0.12f, 0.6f}) * (1 / 1.22f) + V{0.12f, 0.6f};
            const float head = (Polygon(h, {{0.2f, 0.8f}, {0.2f, 0.42f}, {-0.16f, 0.48f}, {-0.52f, 0.26f}, {-0.62f, 0.6f},
                                            {-0.52f, 0.94f}, {-0.16f, 0.72f}}) - 0.03f) * 1.22f;
            k.body = Union({haft, head}) / 1.2f;
            // Only the haft that the head doesn't cover is shaded, so the two stay apart where
            // they cross.
            k.mid = Cut(haft, head) / 1.2f;
            k.puffy = true;
            break;
        }
        case Shape::Hammer: {
            const V q = Rotate(p, 0.5f) * 1.1f;
            const float haft = Box(q, {0, -0.22f}, {0.09f, 0.68f}, 0.07f);
            const float head = Box(q, {0.06f, 0.56f}, {0.6f, 0.2f}, 0.06f);
            const float face = Box(q, {0.64f, 0.56f}, {0.1f, 0.26f}, 0.05f);
            k.body = Union({haft, head, face}) / 1.1f;
            k.mid = Cut(haft, Union({head, face})) / 1.1f;
            k.dark = Box(q, {0.64f, 0.56f}, {0.025f, 0.2f}) / 1.1f;  // the face's bevel
            k.puffy = true;
            break;
        }
        case Shape::Pickaxe: {
            const V q = Rotate(p, 0.45f);
            const float haft = Box(q, {0, -0.18f}, {0.085f, 0.72f}, 0.07f);
            // A curved head that tapers to points: a ring's arc thinned towards its ends.
            const V h = Rotate(q - V{0, -0.2f}, -kPiF * 0.5f);
            // bend runs from 0 at the middle of the head to 1 at its ends, 0.9 radians out. The
            // half thickness is 0.13 in the middle and 0.13 * 0.15, about 0.02, at the points.
            const float bend = std::atan2(std::fabs(h.y), h.x) / 0.9f;
            const float width = 0.13f * std::clamp(1.15f - bend, 0.08f, 1.0f);
            const float head = Arc(h, {0, 0}, 0.84f, width, 0.9f);
            k.body = Union({haft, head});
            k.mid = Cut(haft, head);
            k.puffy = true;
            break;
        }
        case Shape::Saw: {
            // A hand saw on its side: the blade, its teeth along the lower edge, an open grip.
            const V q = Rotate(p, -0.25f);
            const float blade = Polygon(q, {{-0.86f, -0.28f}, {0.38f, -0.28f}, {0.38f, 0.3f}, {-0.86f, 0.02f}});
            // t is the position within one tooth of width 0.15. At t = 0 the edge lies on the
            // blade's own at -0.28, and at t = 0.5 it reaches down to -0.41.
            const float t = q.x / 0.15f - std::floor(q.x / 0.15f);
            const float toothEdge = -0.28f - 0.13f * (1 - std::fabs(2 * t - 1));
            // The max keeps what lies above the zigzag, below y = -0.2 and between x = -0.86 and
            // 0.38, the blade's length. Running up to -0.2 overlaps the blade, so no seam appears.
            const float teeth = std::max({toothEdge - q.y, q.y + 0.2f, std::fabs(q.x + 0.24f) - 0.62f});
            const float grip = Cut(Box(q, {0.6f, 0.02f}, {0.24f, 0.34f}, 0.14f), Box(q, {0.64f, 0.04f}, {0.09f, 0.16f}, 0.08f));
            k.body = Union({blade, teeth, grip});
            k.mid = grip;
            k.dark = Segment(q, {-0.74f, -0.06f}, {0.26f, 0.08f}, 0.018f);  // a glint along the blade
            break;
        }
        case Shape::Plate:
            // Seen from above: a rim, a well and a glaze ring.
            k.body = Circle(p, {0, 0}, 0.86f);
            k.mid = Circle(p, {0, 0}, 0.56f);
            k.dark = std::fabs(Circle(p, {0, 0}, 0.7f)) - 0.03f;
            k.puffy = true;
            break;
        case Shape::Sneaker: {
            const float sole = Box(p, {0.02f, -0.38f}, {0.86f, 0.12f}, 0.1f);
            const float upper = Polygon(p, {{-0.8f, -0.3f}, {0.84f, -0.3f}, {0.8f, -0.08f}, {0.3f, 0.04f},
                                            {-0.06f, 0.42f}, {-0.5f, 0.52f}, {-0.78f, 0.36f}}) - 0.06f;
            const float laces = Union({Segment(p, {-0.14f, 0.3f}, {0.06f, 0.22f}, 0.035f),
                                       Segment(p, {-0.02f, 0.16f}, {0.2f, 0.08f}, 0.035f),
                                       Segment(p, {0.1f, 0.02f}, {0.34f, -0.04f}, 0.035f)});
            k.body = Union({sole, upper});
            k.mid = sole;
            k.dark = Union({laces, Segment(p, {-0.72f, 0.44f}, {-0.44f, 0.5f}, 0.03f)});
            break;
        }
        case Shape::Gun: {
            const float slide = Box(p, {0.1f, 0.3f}, {0.74f, 0.17f}, 0.05f);
            const float grip = Polygon(p, {{-0.62f, 0.2f}, {-0.2f, 0.2f}, {-0.3f, -0.72f}, {-0.72f, -0.72f}}) - 0.05f;
            // The ring is kept only below y = 0.14, just over the slide's lower edge at 0.13, so
            // it joins the slide without showing across it.
            const float guard = std::max(std::fabs(Circle(p, {0.02f, 0.0f}, 0.2f)) - 0.045f, p.y - 0.14f);
            k.body = Union({slide, grip, guard});
            k.mid = grip;
            k.dark = Union({Box(p, {0.1f, 0.38f}, {0.56f, 0.025f}), Segment(p, {0.0f, 0.12f}, {0.06f, -0.06f}, 0.035f)});
            k.puffy = true;
            break;
        }
        case Shape::Logo: {
            // p.x spans -2..2 here: the cell is twice as wide.
            const float band = Box(p, {0, 0.1f}, {1.5f, 0.52f}, 0.14f);
            auto tail = [&](float side) {
                // Mirroring x lets the same outline serve both ends.
                const V q{p.x * side, p.y};
                return Polygon(q, {{1.2f, 0.05f}, {1.88f, 0.05f}, {1.64f, -0.28f}, {1.88f, -0.62f}, {1.2f, -0.62f}});
            };
            k.body = Union({band, tail(1), tail(-1)});
            // Taking 0.04 off the band's distance widens it, so the shading of the tails starts a
            // little way out from the band.
            k.mid = Cut(Union({tail(1), tail(-1)}), band - 0.04f);
            k.dark = std::fabs(Box(p, {0, 0.1f}, {1.38f, 0.4f}, 0.08f)) - 0.018f;  // a stitched seam
            break;
        }
        default:
            break;
    }
    return k;
}

// The position here is the cell number, counted along the rows. The 26 shapes fill cells 0 to 25,
// right up to kLogoCell; one more would land on the logo unless the logo and tile cells move as
// well.
constexpr Shape kAtlasOrder[] = {Shape::Star,     Shape::Heart, Shape::Pause, Shape::Play,  Shape::Sound,
                                 Shape::SoundOff, Shape::Music, Shape::MusicOff, Shape::Leaderboard,
                                 Shape::Settings, Shape::Lock,  Shape::Video, Shape::Hand,  Shape::Arrow,
                                 Shape::Check,    Shape::Close, Shape::Clock, Shape::Plus,  Shape::Gift,
                                 Shape::Axe,      Shape::Hammer, Shape::Pickaxe, Shape::Saw, Shape::Plate,
                                 Shape::Sneaker,  Shape::Gun};
constexpr int kColumns = 5;
constexpr int kRows = 6;
// With five columns, 26 is row 5, column 1, so the logo's two cells stay within one row. A double
// cell starting in the last column would run out of the row.
constexpr int kLogoCell = 26;  // two cells of the last row
// Two by two they fit the cell only while twice kTilePixels is no more than kCellPixels.
constexpr int kTileCell = 28;  // the tiles, two by two: disc and shadow, glow and edge
// Where each tile sits in its cell; the edge, opaque at its border, touches only soft ones.
constexpr int kTileSpot[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The first cell of a shape, or -1.
int CellIndex(Shape s) {
    if (s == Shape::Logo) return kLogoCell;
    for (size_t i = 0; i < std::size(kAtlasOrder); ++i)
        if (kAtlasOrder[i] == s) return static_cast<int>(i);
    return -1;
}

// Smooths an edge over one pixel: 0.5 on the outline itself, 1 from half a pixel inside, 0 from
// half a pixel outside.
float Coverage(float d, float pixel) { return std::clamp(0.5f - d / pixel, 0.0f, 1.0f); }

void Paint(Bitmap& b, Shape s, int cellX, int cellY, int cellsWide) {
    const float pixel = 2.0f / kCellPixels;
    const int w = kCellPixels * cellsWide;
    for (int y = 0; y < kCellPixels; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples pixel centres. A cell is 2 units high and 2 per cell wide, so the logo's x
            // runs over -2..2 at the same scale. Row 0 is y = -1, the bottom of the picture.
            const V p{(static_cast<float>(x) + 0.5f) * pixel - static_cast<float>(cellsWide),
                      (static_cast<float>(y) + 0.5f) * pixel - 1.0f};
            const Ink k = Draw(s, p);
            const float a = Coverage(k.body, pixel);
            float shade = 1;
            // The rim gets 0.72 and full brightness comes 0.16 units in; halfway, at 0.08, it is
            // 0.86.
            if (k.puffy) shade *= 0.72f + 0.28f * std::clamp(-k.body / 0.16f, 0.0f, 1.0f);
            // Shades multiply: `mid` leaves 0.68, `dark` 0.45, and where both cover a pixel about
            // 0.31 remains.
            shade *= 1 - 0.32f * Coverage(k.mid, pixel);
            shade *= 1 - 0.55f * Coverage(k.dark, pixel);
            uint8_t* px = &b.rgba[(static_cast<size_t>(cellY + y) * static_cast<size_t>(b.width) +
                                   static_cast<size_t>(cellX + x)) * 4];
            const auto g = static_cast<uint8_t>(std::lround(std::clamp(shade, 0.0f, 1.0f) * 255));
            px[0] = px[1] = px[2] = g;
            px[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
}

}  // namespace

// Matches the whole name, case included; several names may share a shape, and an unknown one gives
// Shape::None. The two glow shapes have names here but no atlas cell, so InAtlas answers false for
// them.
Shape ShapeFor(std::string_view name) {
    static const std::pair<std::string_view, Shape> kNames[] = {
        {"Icon/Star", Shape::Star},
        {"StarIcon", Shape::Star},
        {"Icon/Heart", Shape::Heart},
        {"HeartIcon", Shape::Heart},
        {"BigHeart", Shape::Heart},
        {"Icon/Pause", Shape::Pause},
        {"Icon/Play", Shape::Play},
        {"Icon/Sound", Shape::Sound},
        {"sound_on", Shape::Sound},
        {"Icon/SoundOff", Shape::SoundOff},
        {"sound_off", Shape::SoundOff},
        {"Icon/Music", Shape::Music},
        {"music_on", Shape::Music},
        {"Icon/MusicOff", Shape::MusicOff},
        {"music_off", Shape::MusicOff},
        {"Icon/Leaderboard", Shape::Leaderboard},
        {"Icon/Settings", Shape::Settings},
        {"Icon/Lock", Shape::Lock},
        {"Icon/Video", Shape::Video},
        {"Icon/Hand", Shape::Hand},
        {"Icon/Arrow", Shape::Arrow},
        {"Icon/Check", Shape::Check},
        {"Icon/Close", Shape::Close},
        {"Icon/Clock", Shape::Clock},
        {"Icon/Plus", Shape::Plus},
        {"Icon/Gift", Shape::Gift},
        {"Icon/Axe", Shape::Axe},
        {"Icon/Hammer", Shape::Hammer},
        {"Icon/Pickaxe", Shape::Pickaxe},
        {"Icon/Saw", Shape::Saw},
        {"Icon/Plate", Shape::Plate},
        {"Icon/Sneaker", Shape::Sneaker},
        {"Icon/Gun", Shape::Gun},
        {"Logo", Shape::Logo},
        {"EdgeGlow", Shape::EdgeGlow},
        {"Glow", Shape::Glow},
    };
    for (const auto& [n, s] : kNames)
        if (n == name) return s;
    return Shape::None;
}

bool InAtlas(Shape s) { return CellIndex(s) >= 0; }

Bitmap BuildIconAtlas() {
    Bitmap b;
    b.width = kColumns * kCellPixels;
    b.height = kRows * kCellPixels;
    // Starts fully transparent, so the cell nothing is painted into stays invisible.
    b.rgba.assign(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4, 0);
    for (Shape s : kAtlasOrder) {
        const int i = CellIndex(s);
        // Cell 10, the lock, goes to column 10 % 5 = 0 and row 10 / 5 = 2. CellOf uses the same
        // sums for its coordinates.
        Paint(b, s, (i % kColumns) * kCellPixels, (i / kColumns) * kCellPixels, 1);
    }
    Paint(b, Shape::Logo, (kLogoCell % kColumns) * kCellPixels, (kLogoCell / kColumns) * kCellPixels, 2);
    for (int t = 0; t < 4; ++t) {
        const Bitmap tile = BuildTile(static_cast<Tile>(t));
        const int x0 = (kTileCell % kColumns) * kCellPixels + kTileSpot[t][0] * kTilePixels;
        const int y0 = (kTileCell / kColumns) * kCellPixels + kTileSpot[t][1] * kTilePixels;
        // Copied row by row, because a row of the atlas is longer than a row of the tile.
        for (int y = 0; y < kTilePixels; ++y)
            std::copy_n(&tile.rgba[static_cast<size_t>(y * kTilePixels) * 4], kTilePixels * 4,
                        &b.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(b.width) + static_cast<size_t>(x0)) * 4]);
    }
    return b;
}

Cell TileCell(Tile t) {
    const int i = static_cast<int>(t);
    const float w = static_cast<float>(kColumns * kCellPixels), h = static_cast<float>(kRows * kCellPixels);
    const float x0 = static_cast<float>((kTileCell % kColumns) * kCellPixels + kTileSpot[i][0] * kTilePixels);
    const float y0 = static_cast<float>((kTileCell / kColumns) * kCellPixels + kTileSpot[i][1] * kTilePixels);
    // Pulled in by half a pixel on each side, so sampling starts and ends at pixel centres and
    // linear filtering doesn't mix in the neighbouring tile.
    return {(x0 + 0.5f) / w, (y0 + 0.5f) / h, (x0 + kTilePixels - 0.5f) / w, (y0 + kTilePixels - 0.5f) / h, 1};
}


// Gives the whole cell without an inset, or a default Cell for a shape the atlas lacks. The logo,
// cell 26, gets u 0.2 to 0.6, v 5/6 to 1 and aspect 2.
Cell CellOf(Shape s) {
    const int i = CellIndex(s);
    if (i < 0) return {};
    const int wide = s == Shape::Logo ? 2 : 1;
    const float cw = 1.0f / kColumns, ch = 1.0f / kRows;
    Cell c;
    c.u0 = static_cast<float>(i % kColumns) * cw;
    c.v0 = static_cast<float>(i / kColumns) * ch;
    c.u1 = c.u0 + cw * static_cast<float>(wide);
    c.v1 = c.v0 + ch;
    c.aspect = static_cast<float>(wide);
    return c;
}

// Builds one white tile whose shape is in the alpha alone, so its colour can come entirely from a
// tint. The distance is taken from pixel centres and scaled so that the tile's half width is 1;
// the corners go beyond 1, hence the clamps.
Bitmap BuildTile(Tile t) {
    Bitmap b;
    b.width = b.height = kTilePixels;
    b.rgba.assign(static_cast<size_t>(kTilePixels * kTilePixels) * 4, 255);
    const float half = kTilePixels * 0.5f;
    for (int y = 0; y < kTilePixels; ++y)
        for (int x = 0; x < kTilePixels; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - half, dy = static_cast<float>(y) + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy) / half;  // 0 in the middle, 1 at the edge's middle
            float a = 0;
            switch (t) {
                // The radius is a pixel short of the half width, so the smoothed edge reaches 0
                // before the tile ends and isn't clipped flat at the sides.
                case Tile::Disc: a = std::clamp(0.5f - (r * half - (half - 1)), 0.0f, 1.0f); break;
                case Tile::Shadow: {
                    const float k = std::clamp(1 - r, 0.0f, 1.0f);
                    // An S-curve, level at both ends: halfway out it gives 0.25 * 2 = 0.5, where
                    // the glow's plain square gives 0.25.
                    a = k * k * (3 - 2 * k);
                    break;
                }
                case Tile::Edge: {
                    // 1 at the outer edge, 0 from the middle on, on either axis.
                    const float m = std::max(std::fabs(dx), std::fabs(dy)) / half;
                    // Cubing keeps the darkening close to the border: halfway out it is only
                    // 0.125.
                    a = m * m * m;
                    break;
                }
                case Tile::Glow: {
                    const float k = std::clamp(1 - r, 0.0f, 1.0f);
                    a = k * k;
                    break;
                }
            }
            b.rgba[(static_cast<size_t>(y) * kTilePixels + static_cast<size_t>(x)) * 4 + 3] =
                static_cast<uint8_t>(std::lround(a * 255));
        }
    return b;
}

// Appends up to nine quads to `out` without clearing it. Corners may come in any order. Texture
// coordinates run over 0..1 of a single tile, so they still have to be mapped into that tile's
// part of an atlas.
void NineSlice(float x0, float y0, float x1, float y1, float radius, bool skipCentre, std::vector<Quad>& out) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // Held to half the shorter side so opposite corners can't overlap. A 100 by 40 rectangle with
    // radius 30 gets 20; its middle row then has no height and is skipped below, leaving six
    // quads.
    const float r = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    const float xs[4] = {x0, x0 + r, x1 - r, x1}, ys[4] = {y0, y0 + r, y1 - r, y1};
    // The middle slices read the tile's centre line only, so they stretch to any length while the
    // corners keep their curve.
    const float us[4] = {0, 0.5f, 0.5f, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (skipCentre && i == 1 && j == 1) continue;
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], us[j], us[i + 1], us[j + 1]});
        }
}

}  // namespace bs::uishapes
