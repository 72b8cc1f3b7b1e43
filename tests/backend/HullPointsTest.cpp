// The mesh collider's hull: the points the world builds it from against the hull Bullet's
// own hull computer makes of the same mesh.
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "backend/bullet/PhysicsBullet.h"
#include "content/Models.h"
#include "platform/render.h"

namespace bs {
namespace {

bool SameBits(Vector3 a, Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each position once, in the order first met.
std::vector<Vector3> Distinct(const std::vector<Vector3>& vertices) {
    std::vector<Vector3> out;
    for (Vector3 v : vertices)
        if (std::none_of(out.begin(), out.end(), [&](Vector3 o) { return SameBits(o, v); })) out.push_back(v);
    return out;
}

// Bullet's hull of the points: its computer's corners.
std::vector<Vector3> BulletHull(const std::vector<Vector3>& points, Vector3 scale) {
    btConvexHullShape hull;
    for (Vector3 p : points) hull.addPoint(btVector3(p.x * scale.x, p.y * scale.y, p.z * scale.z), false);
    hull.optimizeConvexHull();
    std::vector<Vector3> out;
    for (int i = 0; i < hull.getNumPoints(); ++i) {
        const btVector3& p = hull.getUnscaledPoints()[i];
        out.push_back({p.x(), p.y(), p.z()});
    }
    return out;
}

bool Holds(const std::vector<Vector3>& set, Vector3 p) {
    return std::any_of(set.begin(), set.end(), [&](Vector3 o) { return SameBits(o, p); });
}

// Directions spread over the sphere, and the six axes.
std::vector<Vector3> Directions() {
    std::vector<Vector3> out{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / n, r = std::sqrt(1 - y * y);
        float a = 2.39996323f * static_cast<float>(i);
        out.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    return out;
}

float Support(const std::vector<Vector3>& points, Vector3 d) {
    float best = -1e30f;
    for (Vector3 p : points) best = std::max(best, Vector3::Dot(p, d));
    return best;
}

struct Case {
    std::string name;
    Mesh mesh;
    Vector3 scale;
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    const Mesh stump = models::Stump(0.34f, 1.0f, 64);
    out.push_back({"whole stump", stump, {1, 1, 1}});
    // The axe's cuts across a lying stump (its axis is the mesh's y), a slanted one and
    // one along the axis; both pieces of each.
    struct Cut {
        const char* name;
        Vector3 point, normal;
    };
    for (Cut c : {Cut{"across the middle", {0, 0, 0}, {0, 1, 0}}, Cut{"across near an end", {0, 0.37f, 0}, {0, 1, 0}},
                  Cut{"across off centre", {0, -0.1234f, 0}, {0, -1, 0}}, Cut{"slanted", {0.05f, 0.1f, 0}, {0.3f, 1, 0.2f}},
                  Cut{"along the axis", {0.11f, 0, 0}, {1, 0, 0}}}) {
        MeshSlicer::MeshHalves halves = MeshSlicer::SliceMesh(stump, c.point, c.normal);
        if (!halves.cut) continue;
        out.push_back({std::string("behind a cut ") + c.name, halves.behind, {1, 1, 1}});
        out.push_back({std::string("in front of a cut ") + c.name, halves.front, {1, 1, 1}});
    }
    out.push_back({"stretched box", Mesh::Box({1, 2, 3}), {1.5f, 0.5f, 2}});
    out.push_back({"sphere", Mesh::Sphere(0.4f), {1, 1, 1}});
    out.push_back({"rock", models::Rock(0.3f, 1), {1, 1, 1}});
    out.push_back({"flat", Mesh::Box({1, 0, 1}), {1, 1, 1}});
    // Every point in one plane (the cap's centre inside the rim) or on one line.
    out.push_back({"squashed stump", stump, {1, 0, 1}});
    out.push_back({"squashed sphere", Mesh::Sphere(0.4f), {0.5f, 0, 2}});
    out.push_back({"sphere on a line", Mesh::Sphere(0.4f), {0, 0, 1}});
    return out;
}

TEST(HullPoints, AreTheCornersOfBulletsHullOfTheDistinctPositions) {
    const std::vector<Vector3> directions = Directions();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mesh.vertices.empty());
        const std::vector<Vector3> distinct = Distinct(c.mesh.vertices);
        const std::vector<Vector3> reference = BulletHull(distinct, c.scale);
        // Copies of a position change nothing in Bullet's own hull either.
        const std::vector<Vector3> fromAll = BulletHull(c.mesh.vertices, c.scale);
        ASSERT_EQ(fromAll.size(), reference.size());
        for (Vector3 p : fromAll) EXPECT_TRUE(Holds(reference, p));

        const std::vector<Vector3> points = HullPointsOf(c.mesh.vertices, c.scale);
        // Every corner, each once, and no point that is not one: a point inside the hull
        // costs every support query of every frame the collider lives.
        EXPECT_EQ(points.size(), reference.size());
        for (Vector3 p : reference) EXPECT_TRUE(Holds(points, p)) << p.x << " " << p.y << " " << p.z;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(SameBits(points[i], points[j])) << i << " " << j;
        // The same reach in every direction.
        const Bounds box = c.mesh.bounds();
        const float tol = 1e-6f * std::max({box.size().x, box.size().y, box.size().z, 1.0f});
        for (Vector3 d : directions) ASSERT_NEAR(Support(points, d), Support(reference, d), tol) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(HullPoints, NoVerticesGiveNoPoints) { EXPECT_TRUE(HullPointsOf({}, {1, 1, 1}).empty()); }

}  // namespace
}  // namespace bs
