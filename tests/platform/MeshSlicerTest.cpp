/*
 * Checks plane cuts at two levels: SliceMesh on bare meshes, then MeshSlicer::Slice on objects
 * with a pose, a parent and materials. Shapes are built or taken from the platform's primitives,
 * cut, and measured by volume, area, closedness and side of the plane, so the tests do not depend
 * on how a piece is triangulated. ExpectSoundHalves holds the conditions shared by the successful
 * mesh cuts, and individual tests add known areas, submesh order or texture values. Throughout,
 * the first piece lies behind the plane, against its normal, and the second lies in front.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/MeshCheck.h"
#include "platform/render.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

using MeshSlicer::MeshHalves;
using MeshSlicer::SliceMesh;

// This is a distance only when n has unit length, so callers normalise the plane's normal first.
// It is positive on the side the normal points to.
float Along(Vector3 p, Vector3 point, Vector3 n) { return Vector3::Dot(p - point, n); }

// A prism along y over loops in the xz plane (outer loops one way round, holes the other)
// with its end faces given as triangles of the loops' points.
Mesh Prism(const std::vector<std::vector<Vector2>>& loops, const std::vector<std::array<int, 3>>& endTriangles,
           float height) {
    Mesh m;
    m.submeshes.emplace_back();
    auto& tris = m.submeshes[0];
    const float h = height * 0.5f;
    std::vector<Vector2> all;
    // endTriangles counts points across the loops in order, so in the tube the outer corners are 0
    // to 3 and the hole's are 4 to 7.
    for (auto& loop : loops) all.insert(all.end(), loop.begin(), loop.end());
    // Each call makes a new vertex, even at a position already used, because walls and end faces
    // need different normals at the same corner. The closed-surface check joins them again by
    // position.
    auto add = [&](Vector3 p, Vector3 n) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        return static_cast<uint32_t>(m.vertices.size() - 1);
    };
    for (auto& loop : loops) {
        for (size_t i = 0; i < loop.size(); ++i) {
            Vector2 a = loop[i], b = loop[(i + 1) % loop.size()];
            // Outward is to the right of the edge, with Vector2's y standing for z. The edge from
            // (0, 0) to (3, 0) gives -z, away from a counter-clockwise outline. A hole runs the
            // other way, so its walls face into the opening.
            Vector3 out = Vector3{b.y - a.y, 0, -(b.x - a.x)}.Normalized();
            uint32_t b0 = add({a.x, -h, a.y}, out), b1 = add({b.x, -h, b.y}, out);
            uint32_t t0 = add({a.x, h, a.y}, out), t1 = add({b.x, h, b.y}, out);
            tris.insert(tris.end(), {b0, t0, t1, b0, t1, b1});
        }
    }
    for (auto tri : endTriangles) {
        Vector2 a = all[static_cast<size_t>(tri[0])], b = all[static_cast<size_t>(tri[1])],
                c = all[static_cast<size_t>(tri[2])];
        // The sign of this cross product tells which way the triangle runs. Swapping two corners
        // brings it to counter-clockwise, so the tables of end triangles may list corners in
        // either order.
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
        // Counter-clockwise in (x, z) faces down.
        uint32_t d0 = add({a.x, -h, a.y}, {0, -1, 0}), d1 = add({b.x, -h, b.y}, {0, -1, 0}),
                 d2 = add({c.x, -h, c.y}, {0, -1, 0});
        tris.insert(tris.end(), {d0, d1, d2});
        uint32_t u0 = add({a.x, h, a.y}, {0, 1, 0}), u1 = add({b.x, h, b.y}, {0, 1, 0}),
                 u2 = add({c.x, h, c.y}, {0, 1, 0});
        // The top repeats the bottom's triangle with two corners exchanged, which turns its face
        // up.
        tris.insert(tris.end(), {u0, u2, u1});
    }
    return m;
}

// A U: a bar along x with two arms along +z. Area 7.
Mesh UPrism(float height) {
    // The end triangles use only the outline's own points. An extra point on an outline edge would
    // leave the wall's edge without a matching partner, and the mesh would not count as closed.
    return Prism({{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
                 {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {0, 4, 5}, {0, 5, 7}, {5, 6, 7}}, height);
}

// An L: a bar along x and an arm along +z, with a step face at z = 1. Area 3.
Mesh LPrism(float height) {
    return Prism({{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 5}, {3, 4, 5}}, height);
}

// A square tube: 4 x 4 outside, a 2 x 2 hole. Area 12.
Mesh TubePrism(float height) {
    return Prism({{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}},
                 {{0, 1, 7}, {0, 7, 4}, {1, 2, 6}, {1, 6, 7}, {2, 3, 5}, {2, 5, 6}, {3, 0, 4}, {3, 4, 5}}, height);
}

// Area of a regular polygon with its corners on the circle. For 64 sides and radius 0.5 it is
// about 0.7841, a little under the circle's 0.7854, so the true circle would not be close enough
// as the expected value.
float PolygonArea(int sides, float radius) {
    return 0.5f * static_cast<float>(sides) * radius * radius * std::sin(2.0f * kPi / static_cast<float>(sides));
}

// What every cut must give: two closed pieces on their own sides of the plane, meeting in
// it, adding up to the original, each capped by an outward-facing last submesh.
void ExpectSoundHalves(const Mesh& source, const MeshHalves& halves, Vector3 point, Vector3 normal) {
    ASSERT_TRUE(halves.cut);
    Vector3 n = normal.Normalized();
    const float scale = std::max({source.bounds().size().x, source.bounds().size().y, source.bounds().size().z});
    // The tolerance grows with the longest side of the mesh, because rounding errors in positions
    // do too.
    const float tol = 1e-5f * scale;
    const float v = source.Volume();
    EXPECT_NEAR(halves.behind.Volume() + halves.front.Volume(), v, 1e-3f * std::fabs(v));

    // Joins the bounds of both pieces. Equal volume alone would not show that a piece had been
    // moved or stretched past the source's box.
    Bounds whole = halves.behind.bounds();
    for (Vector3 p : halves.front.vertices) whole.Encapsulate(p);
    for (int axis = 0; axis < 3; ++axis) {
        auto get = [axis](Vector3 p) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
        EXPECT_NEAR(get(whole.min()), get(source.bounds().min()), tol) << "axis " << axis;
        EXPECT_NEAR(get(whole.max()), get(source.bounds().max()), tol) << "axis " << axis;
    }

    struct Side {
        const char* name;
        const Mesh& mesh;
        float sign;  // which side of the plane the piece lies on
    };
    for (const Side& s : {Side{"behind", halves.behind, -1}, Side{"front", halves.front, 1}}) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(ClosedSurfaceFault(s.mesh), "");
        EXPECT_GT(s.mesh.Volume(), 0);
        EXPECT_EQ(s.mesh.normals.size(), s.mesh.vertices.size());
        float nearest = 1e30f;
        for (Vector3 p : s.mesh.vertices) {
            // Multiplying by the side's sign makes d positive on the piece's own side, so one
            // check serves both. A small negative d is rounding at the plane.
            float d = Along(p, point, n) * s.sign;
            EXPECT_GE(d, -tol);
            nearest = std::min(nearest, d);
        }
        EXPECT_NEAR(nearest, 0, tol) << "the piece reaches the plane";

        ASSERT_EQ(s.mesh.submeshes.size(), source.submeshes.size() + 1);
        const auto& cap = s.mesh.submeshes.back();
        ASSERT_FALSE(cap.empty());
        // Outward from the piece: towards the other side.
        Vector3 outward = n * -s.sign;
        for (uint32_t i : cap) {
            EXPECT_NEAR(Along(s.mesh.vertices[i], point, n), 0, tol);
            EXPECT_NEAR(Vector3::Distance(s.mesh.normals[i], outward), 0, 1e-5f);
        }
        // The stored normals were compared above; this tests the winding itself. A triangle with
        // no area fails too, since its cross product is zero.
        for (size_t i = 0; i < cap.size(); i += 3) EXPECT_GT(Vector3::Dot(FaceCross(s.mesh, cap, i), outward), 0);
    }
    // Both caps cover the same section of the source, so their areas must agree even if they are
    // triangulated differently.
    EXPECT_NEAR(SubmeshArea(halves.behind, halves.behind.submeshes.size() - 1),
                SubmeshArea(halves.front, halves.front.submeshes.size() - 1), 1e-4 * scale * scale);
}

struct CutCase {
    const char* what;
    Mesh mesh;
    Vector3 point;
    Vector3 normal;
};

TEST(MeshSlicer, CutsShapesIntoTwoClosedPiecesThatAddUp) {
    const Mesh stump = Mesh::Cylinder(0.5f, 1, 64);
    const Mesh box = Mesh::Box({1, 2, 3});
    const std::vector<CutCase> cases = {
        {"stump across its axis, through the middle", stump, {0, 0, 0}, {0, 1, 0}},
        {"stump across its axis, off the middle", stump, {0, 0.3f, 0}, {0, 1, 0}},
        {"stump across, normal pointing down", stump, {0, -0.2f, 0}, {0, -1, 0}},
        // Rim vertices and both cap centres lie in this plane.
        {"stump along its axis, through the middle", stump, {0, 0, 0}, {1, 0, 0}},
        {"stump along its axis, off the middle", stump, {0.2f, 0, 0}, {1, 0, 0}},
        {"stump on a slant", stump, {0.1f, -0.2f, 0.05f}, {1, 2, 0.5f}},
        {"box across, through the middle", box, {0, 0, 0}, {0, 0, 1}},
        {"box across, off the middle", box, {0, 0.7f, 0}, {0, 1, 0}},
        // Two opposite edges of the box lie in this plane.
        {"box through two of its edges", box, {0, 0, 0}, {2, -1, 0}},
        {"box through a corner", box, {0.5f, 1, 1.5f}, {1, 1, -0.2f}},
        // A whole ring of vertices lies in this plane.
        {"sphere through its equator", Mesh::Sphere(0.5f), {0, 0, 0}, {0, 1, 0}},
        {"capsule across its straight part", Mesh::Capsule(0.3f, 1.5f), {0, 0.2f, 0}, {0, 1, 0}},
        {"capsule along its axis", Mesh::Capsule(0.3f, 1.5f), {0, 0, 0}, {0, 0, 1}},
        {"U across both arms", UPrism(1), {0, 0, 2}, {0, 0, 1}},
        {"tube through its hole", TubePrism(2), {0.3f, 0, 0}, {1, 0, 0}},
    };
    // The source is checked before the cut, so a gap in a hand-built prism is not taken for a gap
    // made by slicing.
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ClosedSurfaceFault(c.mesh), "") << "the test's own mesh";
        ExpectSoundHalves(c.mesh, SliceMesh(c.mesh, c.point, c.normal), c.point, c.normal);
    }
}

TEST(MeshSlicer, CapCoversTheSectionAndNothingElse) {
    struct Case {
        const char* what;
        Mesh mesh;
        Vector3 point, normal;
        float area;
    };
    // The expected areas follow from the shapes. The U's arms are each 1 wide and 1.5 high, so two
    // loops give 3. The tube lengthwise meets two walls 1 wide and 2 high, giving 4, and across it
    // is 16 - 4 = 12. At the L's step only the 1 by 1 arm continues through the plane; counting
    // the step face as well would give 2.
    const std::vector<Case> cases = {
        {"stump across", Mesh::Cylinder(0.5f, 1, 64), {0, 0.1f, 0}, {0, 1, 0}, PolygonArea(64, 0.5f)},
        {"box along its length", Mesh::Box({1, 2, 3}), {0, 0, 0.4f}, {0, 0, 1}, 2},
        // Concave: a fan from the middle would reach outside the U.
        {"U across its height", UPrism(1), {0, 0.1f, 0}, {0, 1, 0}, 7},
        {"U through both arms: two loops", UPrism(1.5f), {0, 0, 2}, {0, 0, 1}, 3},
        // The step face lies in the plane: it belongs to the bar, whose top it is.
        {"L at its step", LPrism(1), {0, 0, 1}, {0, 0, 1}, 1},
        {"L at its step, normal reversed", LPrism(1), {0, 0, 1}, {0, 0, -1}, 1},
        // A loop inside another: the hole stays open.
        {"tube across: a ring", TubePrism(2), {0, 0.25f, 0}, {0, 1, 0}, 12},
        {"tube along: two loops", TubePrism(2), {0, 0, 0}, {1, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshHalves h = SliceMesh(c.mesh, c.point, c.normal);
        ExpectSoundHalves(c.mesh, h, c.point, c.normal);
        // Every cap triangle faces outward (checked above), so an area equal to the
        // section's means it covers each point of it once and nothing outside it.
        EXPECT_NEAR(SubmeshArea(h.behind, h.behind.submeshes.size() - 1), c.area, 1e-4 * c.area);
        EXPECT_NEAR(SubmeshArea(h.front, h.front.submeshes.size() - 1), c.area, 1e-4 * c.area);
    }
}

TEST(MeshSlicer, PlaneThatMissesCutsNothing) {
    const Mesh box = Mesh::Box({1, 1, 1});
    // Touching a face or an edge is a miss, because nothing with volume lies on the other side. In
    // the last row the plane x + y = 1 meets the unit box only along the edge at x = y = 0.5.
    const std::vector<CutCase> cases = {
        {"beyond the box", box, {0, 2, 0}, {0, 1, 0}},
        {"behind the box, normal away", box, {0, -3, 0}, {0, -1, 0}},
        {"touching the top face", box, {0, 0.5f, 0}, {0, 1, 0}},
        {"touching the top face from above", box, {0, 0.5f, 0}, {0, -1, 0}},
        {"touching one edge", box, {0.5f, 0.5f, 0}, {1, 1, 0}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        MeshHalves h = SliceMesh(c.mesh, c.point, c.normal);
        // A miss gives two empty halves, not the source on one side, so a caller must look at cut
        // before using either.
        EXPECT_FALSE(h.cut);
        EXPECT_TRUE(h.behind.vertices.empty());
        EXPECT_TRUE(h.front.vertices.empty());
    }
}

TEST(MeshSlicer, PiecesCutAgainStillAddUp) {
    const Mesh stump = Mesh::Cylinder(0.5f, 1, 64);
    MeshHalves first = SliceMesh(stump, {0, 0.1f, 0}, {0, 1, 0});
    ASSERT_TRUE(first.cut);
    struct Case {
        const char* what;
        // Refers to a half of the first cut without copying it, so first has to outlive the table.
        const Mesh& piece;
        Vector3 point, normal;
    };
    const std::vector<Case> cases = {
        {"lower piece along its axis", first.behind, {0.1f, 0, 0}, {1, 0, 0}},
        {"upper piece on a slant through its cap", first.front, {0, 0.2f, 0}, {0.3f, 1, -0.4f}},
        {"lower piece through the first cut's plane edge", first.behind, {0, 0.1f, 0.3f}, {0, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshHalves again = SliceMesh(c.piece, c.point, c.normal);
        ExpectSoundHalves(c.piece, again, c.point, c.normal);
        // Each cut adds one submesh at the end and keeps the earlier ones: 1 for the stump, then
        // 2, then 3.
        EXPECT_EQ(again.behind.submeshes.size(), 3u) << "the stump's, the first cap, the second cap";
    }
    // A third generation, through all the earlier caps.
    MeshHalves second = SliceMesh(first.behind, {0.1f, 0, 0}, {1, 0, 0});
    MeshHalves third = SliceMesh(second.front, {0.3f, -0.2f, 0.1f}, {1, 1, 1});
    ExpectSoundHalves(second.front, third, {0.3f, -0.2f, 0.1f}, {1, 1, 1});
    // These four pieces are what remains after three cuts. first.behind and second.front are left
    // out because they were divided further, and counting them would add the same volume twice.
    EXPECT_NEAR(third.behind.Volume() + third.front.Volume() + second.behind.Volume() + first.front.Volume(),
                stump.Volume(), 1e-3f * stump.Volume());
}

TEST(MeshSlicer, EverySubmeshKeepsItsOwnTriangles) {
    Mesh box = Mesh::Box({1, 1, 1});
    // Faces 0-1 (the x faces) in submesh 0, the rest in submesh 1, and an empty submesh 2.
    std::vector<uint32_t> all = box.submeshes[0];
    // Each box face is two triangles, or six indices, so the first 12 indices are two faces.
    box.submeshes = {std::vector<uint32_t>(all.begin(), all.begin() + 12), std::vector<uint32_t>(all.begin() + 12, all.end()),
                     {}};
    MeshHalves h = SliceMesh(box, {0.1f, 0.2f, 0}, {1, 1, 0});
    ExpectSoundHalves(box, h, {0.1f, 0.2f, 0}, {1, 1, 0});
    ASSERT_EQ(h.behind.submeshes.size(), 4u);
    ASSERT_EQ(h.front.submeshes.size(), 4u);
    // Covers the three original submeshes only; index 3 is the new cap and has no counterpart in
    // the source. A triangle filed under the wrong submesh would upset two of the sums.
    for (size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE("submesh " + std::to_string(s));
        EXPECT_NEAR(SubmeshArea(h.behind, s) + SubmeshArea(h.front, s), SubmeshArea(box, s), 1e-5);
    }
    // An empty submesh keeps its place. Dropping it would shift the cap to index 2 and break the
    // pairing of submeshes with materials.
    EXPECT_TRUE(h.behind.submeshes[2].empty());
    EXPECT_TRUE(h.front.submeshes[2].empty());
}

TEST(MeshSlicer, CrossingsCarryInterpolatedNormalsAndTexture) {
    // Side texture v runs 0 at the bottom to 1 at the top; a cut at y = 0.1 of a stump of
    // height 1 meets the side at v = 0.6 with the side's own outward normals.
    const Mesh stump = Mesh::Cylinder(0.5f, 1, 64);
    MeshHalves h = SliceMesh(stump, {0, 0.1f, 0}, {0, 1, 0});
    ASSERT_TRUE(h.cut);
    for (const Mesh* piece : {&h.behind, &h.front}) {
        ASSERT_EQ(piece->uv.size(), piece->vertices.size());
        int sideCrossings = 0;
        for (size_t i = 0; i < piece->vertices.size(); ++i) {
            Vector3 p = piece->vertices[i], n = piece->normals[i];
            // Keeps the vertices that lie on the cut and have a level normal. Cap vertices share
            // the height but their normals point straight up or down, so they are skipped.
            if (std::fabs(p.y - 0.1f) > 1e-5f || std::fabs(n.y) > 1e-5f) continue;
            ++sideCrossings;
            EXPECT_NEAR(piece->uv[i].y, 0.6f, 1e-5f);
            // The expected normal points straight out from the axis at the crossing itself, also
            // for crossings on a diagonal, which fall between two columns.
            EXPECT_NEAR(Vector3::Distance(n, Vector3{p.x, 0, p.z}.Normalized()), 0, 1e-4f);
        }
        // The 64 sides have 65 columns, since the seam's is doubled for the texture, and one
        // diagonal each: 129 crossings. A vertex made anew for each triangle would raise the
        // count.
        EXPECT_EQ(sideCrossings, 65 + 64) << "one per side column (the seam twice) and one per diagonal";
    }
}

TEST(MeshSlicer, BrokenMeshesAreCutWithoutTheirBrokenParts) {
    // A stray index and texture points that do not match: the good triangles are cut,
    // nothing reads past the arrays.
    Mesh broken = Mesh::Box({1, 1, 1});
    // The bad triangle goes in front of the good ones, so giving up at the first bad index would
    // lose the whole box.
    broken.submeshes[0].insert(broken.submeshes[0].end(), {0, 1, 999});
    // With one texture point fewer than vertices the two lists no longer pair up, and the pieces
    // are expected to carry no texture points at all.
    broken.uv.pop_back();
    MeshHalves h = SliceMesh(broken, {0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(h.cut);
    // The unit box's full volume must remain, which shows that only the stray triangle was left
    // out.
    EXPECT_NEAR(h.behind.Volume() + h.front.Volume(), 1.0f, 1e-4f);
    EXPECT_TRUE(h.behind.uv.empty());
    EXPECT_EQ(ClosedSurfaceFault(h.behind), "");

    EXPECT_FALSE(SliceMesh(Mesh::Box({1, 1, 1}), {0, 0, 0}, {0, 0, 0}).cut) << "a plane without a normal";
    EXPECT_FALSE(SliceMesh(Mesh{}, {0, 0, 0}, {0, 1, 0}).cut) << "an empty mesh";
}

// ---- cutting objects ------------------------------------------------------------------

class SliceObjects : public RuntimeFixture {
protected:
    SliceObjects() { withContent = false; }

    // The mesh is stored as shared and const, so a cut has to give the filter a new mesh and
    // cannot edit this one. The single material suits a mesh with one submesh.
    GameObject* MakeStump(const std::string& name, Mesh mesh, GameObject* parent = nullptr) {
        GameObject* o = rt().CreateObject(name, parent);
        o->AddComponent<MeshFilter>()->mesh = std::make_shared<const Mesh>(std::move(mesh));
        o->AddComponent<MeshRenderer>()->materials = {wood};
        return o;
    }
    static std::vector<Vector3> WorldVertices(GameObject& o) {
        std::vector<Vector3> out;
        for (Vector3 v : o.GetComponent<MeshFilter>()->mesh->vertices) out.push_back(o.transform().TransformPoint(v));
        return out;
    }
    // Turning leaves volume alone, so the product of the three world scales is enough. This needs
    // positive scales and a parent chain that does not skew the object.
    static float WorldVolume(GameObject& o) {
        Vector3 s = o.transform().lossyScale();
        return o.GetComponent<MeshFilter>()->mesh->Volume() * s.x * s.y * s.z;
    }

    // gtest makes a new fixture object for each test, so these are new as well. The tests compare
    // the pointers, which shows that a piece uses the very same material and not a lookalike.
    MaterialPtr wood = MakeMaterial("Wood", {0.6f, 0.4f, 0.2f, 1});
    MaterialPtr cap = MakeMaterial("Cap", {0.9f, 0.8f, 0.5f, 1});
};

// Something of the game's on the stump that the piece must not copy.
class Marker : public Component {};

TEST_F(SliceObjects, KeptPieceLengthAlongWorldZIsWhereTheBladeFell) {
    // A stump of length 1 lying along world z from z = 1.5 to 2.5: a short cylinder
    // stretched along its axis and turned onto its side.
    struct Case {
        const char* what;
        float fromEnd;      // where the plane cuts, measured from the end piece 0 keeps
        float normalZ;      // +1: piece 0 is the near end; -1: the far end
        Vector3 euler;      // turns the stump's y axis onto world z (or -z)
        bool underParent;   // the stump hangs under a turned, scaled parent
    };
    const std::vector<Case> cases = {
        {"through the middle", 0.5f, 1, {90, 0, 0}, false},
        {"at the short limit", 0.4f, 1, {90, 0, 0}, false},
        {"at the long limit", 0.6f, 1, {90, 0, 0}, false},
        {"just short", 0.39f, 1, {90, 0, 0}, false},
        {"far end kept, stump flipped", 0.4f, -1, {-90, 0, 0}, false},
        {"under a turned parent", 0.6f, 1, {90, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = nullptr;
        if (c.underParent) {
            parent = rt().CreateObject("Belt");
            parent->transform().localPosition = {3, 0, -1};
            parent->transform().localRotation = Quaternion::Euler(0, 180, 0);
            parent->transform().localScale = {0.5f, 0.5f, 0.5f};
        }
        // The mesh is 0.5 long and is scaled by 2 along its axis, which gives the length of 1 that
        // the cases measure against.
        GameObject* stump = MakeStump("Stump", Mesh::Cylinder(0.5f, 0.5f, 64), parent);
        stump->transform().SetPosition({0.3f, 1.2f, 2});
        stump->transform().SetRotation(Quaternion::Euler(c.euler));
        Vector3 scale{1.4f, 2, 1.4f};
        // Divides out the parent's scale of 0.5, so the local scale becomes {2.8, 4, 2.8} and the
        // world size is the same as without a parent.
        if (parent) scale = scale / 0.5f;
        stump->transform().localScale = scale;
        Bounds before = stump->GetComponent<MeshRenderer>()->bounds();
        // Confirms the setup before the cut: if the stump were not 1 long on world z, the expected
        // lengths below would mean nothing.
        ASSERT_NEAR(before.size().z, 1, 1e-5f);

        // With the stump from 1.5 to 2.5 and fromEnd 0.4, the plane is at 1.9 for normal +z and at
        // 2.1 for normal -z. Either way piece 0, behind the plane, keeps 0.4.
        float z = c.normalZ > 0 ? before.min().z + c.fromEnd : before.max().z - c.fromEnd;
        // The point's x and y lie away from the stump's axis on purpose: with the normal along z,
        // only the point's z may affect the cut.
        SliceResult r = MeshSlicer::Slice(*stump, {0.95f, 2, z}, {0, 0, c.normalZ}, cap);
        ASSERT_TRUE(r.cut());
        EXPECT_EQ(r.piece0, stump);
        EXPECT_NEAR(r.piece0->GetComponent<MeshRenderer>()->bounds().size().z, c.fromEnd, 1e-4f);
        EXPECT_NEAR(r.piece1->GetComponent<MeshRenderer>()->bounds().size().z, 1 - c.fromEnd, 1e-4f);
        // Piece 0 is the stump itself, so these two calls remove both pieces before the next case.
        rt().DestroyImmediate(r.piece1);
        rt().DestroyImmediate(stump);
        if (parent) rt().DestroyImmediate(parent);
    }
}

TEST_F(SliceObjects, CutFollowsTheWorldPlaneOnStretchedObjects) {
    GameObject* parent = rt().CreateObject("Holder");
    parent->transform().localRotation = Quaternion::Euler(0, 30, 0);
    GameObject* box = MakeStump("Crate", Mesh::Box({1, 1, 1}), parent);
    box->transform().localPosition = {0.5f, 1, -2};
    box->transform().localRotation = Quaternion::Euler(30, 45, 10);
    // With uneven scales a plane's normal cannot be carried into the object's space the way a
    // direction is, as it would no longer stand square to the plane. Even scales would hide that
    // mistake.
    box->transform().localScale = {2, 0.5f, 1.5f};
    const float volume = WorldVolume(*box);
    const Vector3 point = box->transform().position() + Vector3{0.1f, -0.05f, 0.2f};
    const Vector3 normal = Vector3{1, 0.3f, -0.5f}.Normalized();

    SliceResult r = MeshSlicer::Slice(*box, point, normal, cap);
    ASSERT_TRUE(r.cut());
    struct Side {
        GameObject* piece;
        float sign;
    };
    // Piece 0 must lie behind the world plane and piece 1 in front, measured on vertices taken out
    // to world space.
    for (Side s : {Side{r.piece0, -1}, Side{r.piece1, 1}}) {
        SCOPED_TRACE(s.piece->name);
        for (Vector3 p : WorldVertices(*s.piece)) EXPECT_GE(Along(p, point, normal) * s.sign, -1e-4f);
        // The cap lies in the world plane, not in some plane of the object's own.
        const Mesh& m = *s.piece->GetComponent<MeshFilter>()->mesh;
        ASSERT_FALSE(m.submeshes.back().empty());
        for (uint32_t i : m.submeshes.back())
            EXPECT_NEAR(Along(s.piece->transform().TransformPoint(m.vertices[i]), point, normal), 0, 1e-4f);
    }
    EXPECT_NEAR(WorldVolume(*r.piece0) + WorldVolume(*r.piece1), volume, 1e-3f * volume);
}

TEST_F(SliceObjects, SecondPieceIsAPlainRootObjectAtTheOriginalsPose) {
    GameObject* belt = rt().CreateObject("Belt");
    belt->transform().localPosition = {0, 1, 4};
    belt->transform().localRotation = Quaternion::Euler(0, -90, 0);
    belt->transform().localScale = {1.5f, 1.5f, 1.5f};
    GameObject* log = MakeStump("Log", Mesh::Cylinder(0.4f, 3, 64), belt);
    log->tag = "Stump";
    log->layer = 8;
    log->AddComponent<Marker>();
    log->transform().localPosition = {0.2f, 0.3f, 0};
    log->transform().localRotation = Quaternion::Euler(0, 0, 90);
    GameObject* ring = rt().CreateObject("Ring", log);
    // Counted after the ring is made and before the cut, so the difference is what the cut itself
    // creates.
    const size_t objectsBefore = rt().AllObjects().size();
    const Bounds whole = log->GetComponent<MeshRenderer>()->bounds();

    // The log's roll and the belt's yaw together lay its length on world z, so this plane cuts
    // across its middle. At scale 1.5 the log is 4.5 long and each piece gets 2.25.
    SliceResult r = MeshSlicer::Slice(*log, log->transform().position(), {0, 0, 1}, cap);
    ASSERT_TRUE(r.cut());
    GameObject* piece = r.piece1;
    EXPECT_EQ(rt().AllObjects().size(), objectsBefore + 1);
    EXPECT_EQ(piece->name, "Log (piece)");
    EXPECT_EQ(piece->transform().parent(), nullptr);
    EXPECT_EQ(piece->tag, "Untagged");
    EXPECT_EQ(piece->layer, 0);
    EXPECT_TRUE(piece->activeInHierarchy());
    // Two components are the filter and the renderer, so the Marker was not copied along.
    ASSERT_EQ(piece->Components().size(), 2u);
    EXPECT_NE(piece->GetComponent<MeshFilter>(), nullptr);
    EXPECT_NE(piece->GetComponent<MeshRenderer>(), nullptr);
    // Both meshes stay in the log's own coordinates, so the new piece needs the log's world pose
    // to line up with it. Having no parent, it must carry the belt's turn and scale of 1.5 itself.
    EXPECT_NEAR(Vector3::Distance(piece->transform().position(), log->transform().position()), 0, 1e-5f);
    for (Vector3 axis : {Vector3::Forward(), Vector3::Up()})
        EXPECT_NEAR(Vector3::Distance(piece->transform().rotation() * axis, log->transform().rotation() * axis), 0, 1e-5f);
    EXPECT_NEAR(Vector3::Distance(piece->transform().lossyScale(), log->transform().lossyScale()), 0, 1e-5f);

    // Piece 0 stays where it was, with its tag, layer, parent and children.
    EXPECT_EQ(log->transform().parent(), &belt->transform());
    EXPECT_EQ(ring->transform().parent(), &log->transform());
    EXPECT_EQ(log->tag, "Stump");
    EXPECT_EQ(log->layer, 8);

    // Together the two pieces fill the log's old box, split at the plane along +z.
    Bounds kept = log->GetComponent<MeshRenderer>()->bounds(), gone = piece->GetComponent<MeshRenderer>()->bounds();
    // Adding the two opposite corners is enough to take in the whole of an axis-aligned box.
    Bounds both = kept;
    both.Encapsulate(gone.min());
    both.Encapsulate(gone.max());
    EXPECT_NEAR(Vector3::Distance(both.min(), whole.min()), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(both.max(), whole.max()), 0, 1e-4f);
    EXPECT_NEAR(kept.max().z, log->transform().position().z, 1e-4f);
    EXPECT_NEAR(gone.min().z, log->transform().position().z, 1e-4f);

    // The cap, the last submesh of each piece, is drawn with the cap material.
    for (GameObject* p : {r.piece0, r.piece1}) {
        SCOPED_TRACE(p->name);
        auto& mats = p->GetComponent<MeshRenderer>()->materials;
        const Mesh& m = *p->GetComponent<MeshFilter>()->mesh;
        // Materials pair with submeshes by index, so a cut that adds a cap submesh must add one
        // material too.
        ASSERT_EQ(mats.size(), m.submeshes.size());
        EXPECT_EQ(mats.front(), wood);
        EXPECT_EQ(mats.back(), cap);
        EXPECT_FALSE(m.submeshes.back().empty());
    }
}

TEST_F(SliceObjects, EitherPieceCanBeCutAgain) {
    GameObject* log = MakeStump("Log", Mesh::Cylinder(0.4f, 3, 64));
    log->transform().localRotation = Quaternion::Euler(90, 0, 0);
    const float volume = WorldVolume(*log);
    MaterialPtr cap2 = MakeMaterial("Heart", {1, 0, 0, 1});

    // The log lies from z = -1.5 to 1.5. This cut leaves pieces from -1.5 to 0.5 and from 0.5 to
    // 1.5, and the next two, at -0.5 and 1, divide each of them.
    SliceResult first = MeshSlicer::Slice(*log, {0, 0, 0.5f}, {0, 0, 1}, cap);
    ASSERT_TRUE(first.cut());
    SliceResult fromKept = MeshSlicer::Slice(*first.piece0, {0, 0, -0.5f}, {0, 0, 1}, cap2);
    SliceResult fromNew = MeshSlicer::Slice(*first.piece1, {0, 0, 1}, {0, 0, 1}, cap2);
    ASSERT_TRUE(fromKept.cut());
    ASSERT_TRUE(fromNew.cut());
    // The object handed to Slice goes on as piece 0, also when it came from an earlier cut. So
    // first.piece0 and first.piece1 now stand for the smaller, twice-cut pieces.
    EXPECT_EQ(fromNew.piece0, first.piece1);
    EXPECT_EQ(fromNew.piece1->name, "Log (piece) (piece)");

    float sum = 0;
    for (GameObject* p : {first.piece0, fromKept.piece1, first.piece1, fromNew.piece1}) {
        SCOPED_TRACE(p->name);
        sum += WorldVolume(*p);
        const Mesh& m = *p->GetComponent<MeshFilter>()->mesh;
        EXPECT_EQ(ClosedSurfaceFault(m), "");
        auto& mats = p->GetComponent<MeshRenderer>()->materials;
        // The piece from -1.5 to -0.5 no longer reaches the first cut at 0.5, yet it keeps that
        // cap's material slot, so wood, first cap and second cap have the same indices on all four
        // pieces.
        ASSERT_EQ(mats.size(), 3u) << "wood, the first cap, the second cap";
        EXPECT_EQ(mats[0], wood);
        EXPECT_EQ(mats[1], cap);
        EXPECT_EQ(mats[2], cap2);
    }
    EXPECT_NEAR(sum, volume, 1e-3f * volume);
}

TEST_F(SliceObjects, PlaneThatMissesLeavesTheObjectAsItWas) {
    GameObject* stump = MakeStump("Stump", Mesh::Cylinder(0.5f, 1, 64));
    // Holds the pointer itself, so the later comparison also fails if the mesh was replaced by an
    // equal copy.
    MeshPtr mesh = stump->GetComponent<MeshFilter>()->mesh;
    const size_t objectsBefore = rt().AllObjects().size();

    SliceResult r = MeshSlicer::Slice(*stump, {0, 0, 3}, {0, 0, 1}, cap);
    EXPECT_FALSE(r.cut());
    // piece0 names the object even after a miss, so only cut() tells whether anything happened.
    EXPECT_EQ(r.piece0, stump);
    EXPECT_EQ(stump->GetComponent<MeshFilter>()->mesh, mesh);
    EXPECT_EQ(stump->GetComponent<MeshRenderer>()->materials, std::vector<MaterialPtr>{wood});
    EXPECT_EQ(rt().AllObjects().size(), objectsBefore);
}

TEST_F(SliceObjects, ObjectWithoutAMeshIsLoggedAndLeftAlone) {
    LogCapture log(dataDir + "/slice.log");
    // Two ways to lack a mesh: this object has a renderer but no filter, and the next has a filter
    // whose mesh was never set.
    GameObject* bare = rt().CreateObject("Splinter");
    bare->AddComponent<MeshRenderer>();
    GameObject* empty = rt().CreateObject("Chip");
    empty->AddComponent<MeshFilter>();
    const size_t objectsBefore = rt().AllObjects().size();
    for (GameObject* o : {bare, empty}) {
        SCOPED_TRACE(o->name);
        log.Mark();
        // The plane passes through each object's own place, so the refusal comes from the missing
        // mesh and not from a plane that misses.
        SliceResult r = MeshSlicer::Slice(*o, {0, 0, 0}, {1, 0, 0}, cap);
        EXPECT_EQ(r.piece0, o);
        EXPECT_FALSE(r.cut());
        // The message carries the object's name in quotes and must appear once per attempt.
        EXPECT_EQ(log.RecentCount("'" + o->name + "' has no mesh"), 1);
    }
    EXPECT_EQ(rt().AllObjects().size(), objectsBefore);
}

}  // namespace
}  // namespace bs::test
