#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "content/Models.h"
#include "platform/physics.h"
#include "Fixture.h"
#include "platform/MeshCheck.h"
#include "platform/render.h"
#include "run/LogCapture.h"

namespace bs {
namespace {

using test::ClosedSurfaceFault;
using test::FaceCross;
using test::LogCapture;

// A log file of its own in a folder that goes with the test.
struct TempLog {
    std::string dir = test::MakeTempDir();
    LogCapture log{dir + "/models.log"};
    ~TempLog() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Triangles whose winding disagrees with the normals stored at their corners: a part
// turned inside out shades black and is culled from the wrong side.
int InsideOutTriangles(const Mesh& m) {
    int bad = 0;
    for (const auto& sub : m.submeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            Vector3 f = FaceCross(m, sub, i);
            Vector3 n = m.normals[sub[i]] + m.normals[sub[i + 1]] + m.normals[sub[i + 2]];
            if (Vector3::Dot(f, n) <= 0) ++bad;
        }
    return bad;
}

struct Solid {
    const char* name;
    std::function<Mesh()> make;
    size_t submeshes;
};

TEST(Models, EverySolidIsClosedFacesOutwardAndCarriesUvs) {
    const Solid solids[] = {
        {"nail", models::Nail, 1},
        {"stone", [] { return models::Rock(0.34f, 2); }, 1},
        {"shard", [] { return models::Chunk(0.2f, 1); }, 1},
        {"plate", [] { return models::Plate(32); }, 1},
        {"plate rim", models::PlateRim, 1},
        {"bowl", models::Bowl, 2},
        {"cup", models::Cup, 1},
        {"clock", models::Clock, 2},
        {"clock bezel", models::ClockBezel, 1},
        {"star", [] { return models::Star(0.42f, 0.2f, 0.16f); }, 1},
        {"heart", [] { return models::Heart(0.8f, 0.2f); }, 1},
        {"belt segment", [] { return models::BeltSegment(2.2f, 16); }, 2},
        {"belt frame", [] { return models::BeltFrame(2.2f, 32); }, 2},
        {"turned ring", [] { return models::Lathe({{0.5f, 0.1f}, {0.6f, 0.1f}, {0.6f, 0}, {0.5f, 0}, {0.5f, 0.1f}}, 12); }, 1},
    };
    for (const Solid& s : solids) {
        SCOPED_TRACE(s.name);
        Mesh m = s.make();
        ASSERT_EQ(m.submeshes.size(), s.submeshes);
        for (const auto& sub : m.submeshes) EXPECT_FALSE(sub.empty()) << "a material slot with nothing in it";
        EXPECT_EQ(ClosedSurfaceFault(m), "");
        EXPECT_EQ(InsideOutTriangles(m), 0);
        EXPECT_GT(m.Volume(), 0);
        EXPECT_EQ(m.uv.size(), m.vertices.size());
        EXPECT_EQ(m.normals.size(), m.vertices.size());
    }
}

TEST(Models, ALatheEnclosesTheVolumeOfItsProfile) {
    // A turned cylinder r 0.5, h 1 (with sharp rims) and a cone r 0.5, h 1.
    struct Case {
        const char* name;
        std::vector<Vector2> profile;
        float volume;
    };
    const Case cases[] = {
        {"cylinder", {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {0, -0.5f}}, kPi * 0.25f},
        {"cone", {{0, 1}, {0.5f, 0}, {0, 0}}, kPi * 0.25f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = models::Lathe(c.profile, 64);
        EXPECT_NEAR(m.Volume(), c.volume, c.volume * 0.01f);
        EXPECT_EQ(ClosedSurfaceFault(m), "");
    }
    // The cylinder's rims stay sharp: at the top rim a normal is the top's or the side's,
    // never a smoothed one in between.
    Mesh cyl = models::Lathe(cases[0].profile, 16);
    for (size_t i = 0; i < cyl.vertices.size(); ++i) {
        if (cyl.vertices[i].y < 0.49f) continue;
        float up = std::fabs(cyl.normals[i].y);
        EXPECT_TRUE(up > 0.999f || up < 0.001f) << up;
    }
}

TEST(Models, BadProfilesAndSlotsAreLoggedAndGiveEmptyOrFallback) {
    TempLog t;
    EXPECT_EQ(models::Lathe({{0, 1}}, 12).triangleCount(), 0u);
    EXPECT_EQ(models::Extrude({{0, 0}, {1, 0}}, 0.1f).triangleCount(), 0u);
    EXPECT_EQ(models::Wire({{0, 0, 0}}, 0.01f, 4).triangleCount(), 0u);
    models::Builder b(2);
    b.Add(Mesh::Box({1, 1, 1}), 5);
    Mesh m = b.Take();
    EXPECT_EQ(m.submeshes[0].size(), 36u) << "a slot past the end goes into the first";
    EXPECT_TRUE(m.submeshes[1].empty());
    EXPECT_EQ(t.log.RecentCount("models::"), 4);
}

TEST(Models, BuilderKeepsWindingOutwardUnderMirroringAndTurning) {
    models::Builder b(1);
    b.Add(Mesh::Box({1, 2, 3}), 0, {5, 0, 0}, {0, 90, 0}, {-1, 1, 1});
    Mesh m = b.Take();
    EXPECT_NEAR(m.Volume(), 6.0f, 1e-4f);
    EXPECT_EQ(InsideOutTriangles(m), 0);
    Bounds bounds = m.bounds();
    EXPECT_NEAR(bounds.center.x, 5, 1e-5f);
    EXPECT_NEAR(bounds.size().x, 3, 1e-5f) << "turned a quarter about y";
}

TEST(Models, OnlyFacesTurnedFromEveryEyeAreDropped) {
    // A unit box at the origin seen from eyes in front of it (+z), spread left and right.
    Mesh box = Mesh::Box({1, 1, 1});
    models::KeepFacing(box, Bounds::FromMinMax({-3, 0.2f, 4}, {3, 0.4f, 6}));
    std::vector<Vector3> kept;
    for (size_t i = 0; i < box.submeshes[0].size(); i += 3) kept.push_back(FaceCross(box, box.submeshes[0], i).Normalized());
    auto has = [&](Vector3 n) {
        int count = 0;
        for (Vector3 k : kept) count += Vector3::Distance(k, n) < 1e-4f;
        return count;
    };
    EXPECT_EQ(has({0, 0, 1}), 2) << "the face towards the eyes";
    EXPECT_EQ(has({1, 0, 0}), 2) << "seen from the eyes on the right";
    EXPECT_EQ(has({-1, 0, 0}), 2) << "seen from the eyes on the left";
    EXPECT_EQ(has({0, -1, 0}), 0) << "the bottom: the eyes are all above it";
    EXPECT_EQ(has({0, 0, -1}), 0) << "the back";
    EXPECT_EQ(has({0, 1, 0}), 0) << "the top: the eyes are all below its plane";
}

// The stump's collider shapes are cut from its mesh: it must be the very cylinder.
TEST(Models, TheStumpIsThePlainCylinderWithBarkAndEndGrainApart) {
    const Mesh plain = Mesh::Cylinder(0.34f, 1.0f, 64);
    const Mesh stump = models::Stump(0.34f, 1.0f, 64);
    ASSERT_EQ(stump.submeshes.size(), 2u);
    EXPECT_EQ(stump.vertices.size(), plain.vertices.size());
    for (size_t i = 0; i < plain.vertices.size(); ++i) ASSERT_EQ(stump.vertices[i], plain.vertices[i]);
    EXPECT_EQ(stump.triangleCount(), plain.triangleCount());
    EXPECT_EQ(ClosedSurfaceFault(stump), "");
    for (uint32_t i : stump.submeshes[0]) EXPECT_NEAR(stump.normals[i].y, 0, 1e-6f) << "bark on the side only";
    for (uint32_t i : stump.submeshes[1]) EXPECT_NEAR(std::fabs(stump.normals[i].y), 1, 1e-6f) << "rings on the ends only";
}

TEST(Models, RocksDifferByVariantAndStayNearTheirRadius) {
    const Mesh a = models::Rock(0.34f, 0), b = models::Rock(0.34f, 1);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    float differ = 0, farthest = 0;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        differ = std::max(differ, Vector3::Distance(a.vertices[i], b.vertices[i]));
        farthest = std::max(farthest, a.vertices[i].Length());
    }
    EXPECT_GT(differ, 0.02f) << "two variants alike";
    EXPECT_LT(farthest, 0.34f * 1.25f);
    EXPECT_GT(farthest, 0.34f * 0.8f);
}

TEST(Models, EverySceneHasItsOwnSettingInAFewDrawCalls) {
    const char* scenes[] = {"Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6", "Level_7", "Menu"};
    std::vector<std::string> seen;
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        models::Scenery s = models::SceneryOf(scene);
        EXPECT_EQ(s.mesh.submeshes.size(), s.materials.size());
        EXPECT_LE(s.materials.size(), 4u);
        EXPECT_FALSE(s.ground.empty());
        EXPECT_GT(s.mesh.triangleCount(), 100u);
        EXPECT_LT(s.mesh.triangleCount(), 12000u) << "the software rasteriser pays for every one";
        // Nothing stands on the belt's frame or in the camera's way down it.
        for (const auto& sub : s.mesh.submeshes)
            for (uint32_t i : sub) {
                Vector3 p = s.mesh.vertices[i];
                if (p.z > -17 && p.y > 0.3f) {
                    ASSERT_GT(std::fabs(p.x), 1.35f) << "at z " << p.z;
                }
            }
        std::string key;
        for (auto& m : s.materials) key += m + ",";
        seen.push_back(key + s.ground);
    }
    for (size_t a = 0; a + 1 < seen.size() - 1; ++a)  // the menu may share the forest's look
        for (size_t b = a + 1; b < seen.size() - 1; ++b) EXPECT_NE(seen[a], seen[b]) << scenes[a] << " " << scenes[b];
    TempLog t;
    EXPECT_GT(models::SceneryOf("Nowhere").mesh.triangleCount(), 0u);
    EXPECT_EQ(t.log.RecentCount("models::SceneryOf"), 1);
}

// The ground's slab goes last in the scenery, under the ground's collider, in its colour.
class SceneSetting : public test::RuntimeFixture {};

TEST_F(SceneSetting, TheGroundIsDrawnLastUnderItsCollider) {
    for (const char* scene : {"Level_1", "Level_4", "Level_6"}) {
        SCOPED_TRACE(scene);
        LoadScene(scene);
        GameObject* scenery = rt().Find("Scenery");
        GameObject* ground = rt().Find("Ground");
        ASSERT_TRUE(scenery && ground);
        const Mesh& m = *scenery->GetComponent<MeshFilter>()->mesh;
        const auto& materials = scenery->GetComponent<MeshRenderer>()->materials;
        ASSERT_EQ(materials.size(), m.submeshes.size());
        EXPECT_EQ(materials.back(), kit::Mat(models::SceneryOf(scene).ground));
        Bounds slab = Bounds::FromMinMax(m.vertices[m.submeshes.back()[0]], m.vertices[m.submeshes.back()[0]]);
        for (uint32_t i : m.submeshes.back()) slab.Encapsulate(m.vertices[i]);
        auto* box = ground->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_NEAR(slab.max().y, ground->transform().position().y + box->size.y * 0.5f, 1e-4f);
        EXPECT_NEAR(slab.size().x, box->size.x, 1e-4f);
        EXPECT_NEAR(slab.size().z, box->size.z, 1e-4f);
    }
}

// The placed scenery is the scenery's own vertices and the slab's, each once: no copies
// for the renderer to keep and the launch to build.
TEST_F(SceneSetting, ThePlacedSceneryHoldsEachVertexOnce) {
    struct Case {
        const char* scene;
        const char* scenery;
    };
    const Case cases[] = {{"Level_1", "Level_1"}, {"Level_5", "Level_5"}, {"MainMenu", "Menu"}};
    const size_t slab = Mesh::Box({1, 1, 1}).vertices.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LoadScene(c.scene);
        GameObject* scenery = rt().Find("Scenery");
        ASSERT_TRUE(scenery);
        const Mesh& m = *scenery->GetComponent<MeshFilter>()->mesh;
        const models::Scenery own = models::SceneryOf(c.scenery);
        EXPECT_EQ(m.vertices.size(), own.mesh.vertices.size() + slab);
        ASSERT_EQ(m.submeshes.size(), own.mesh.submeshes.size() + 1);
    }
}

// A ground's texture repeats at the size of the real thing: one repeat of four floor boards
// spans under a metre, the boards run along the belt (their v changes across it, not along),
// and grass or sand repeats every few metres rather than once over the whole field.
TEST_F(SceneSetting, GroundTexturesRepeatAtTheirRealSize) {
    struct Case {
        const char* scene;
        float maxMetresARepeat;
        bool boardsAlongTheBelt;
    };
    const Case cases[] = {{"Level_2", 1.0f, true}, {"Level_6", 1.0f, true}, {"Level_5", 1.6f, false},
                          {"Level_1", 2.5f, false}, {"Level_7", 2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        LoadScene(c.scene);
        GameObject* scenery = rt().Find("Scenery");
        ASSERT_TRUE(scenery);
        const Mesh& m = *scenery->GetComponent<MeshFilter>()->mesh;
        // The slab's top: the corners with the least and the most x at the same z.
        const auto& slab = m.submeshes.back();
        uint32_t lo = slab[0], hi = slab[0];
        float top = -1e9f;
        for (uint32_t i : slab) top = std::max(top, m.vertices[i].y);
        for (uint32_t i : slab) {
            if (m.vertices[i].y < top - 1e-4f || m.normals[i].y < 0.5f) continue;
            if (m.vertices[lo].y < top - 1e-4f || m.normals[lo].y < 0.5f) lo = hi = i;
            if (std::fabs(m.vertices[i].z - m.vertices[lo].z) > 1e-4f) continue;
            if (m.vertices[i].x < m.vertices[lo].x) lo = i;
            if (m.vertices[i].x > m.vertices[hi].x) hi = i;
        }
        const float across = m.vertices[hi].x - m.vertices[lo].x;
        ASSERT_GT(across, 5.0f);
        const Vector2 d = m.uv[hi] - m.uv[lo];
        const float repeats = std::fabs(d.x) + std::fabs(d.y);
        EXPECT_LT(across / repeats, c.maxMetresARepeat);
        if (c.boardsAlongTheBelt) {
            EXPECT_NEAR(d.x, 0, 1e-4f) << "the boards lie across the belt";
        }
    }
}

TEST(Models, ACutStumpShowsItsRingsCentredOnTheCut) {
    // Cut across the lying stump well off its centre: the cap's uvs still span the texture
    // with the stump's axis at the middle.
    const Mesh stump = models::Stump(0.34f, 1.0f, 64);
    MeshSlicer::MeshHalves h = MeshSlicer::SliceMesh(stump, {1.6f, 0.2f, 0.9f}, {0, 1, 0});
    ASSERT_TRUE(h.cut);
    for (const Mesh* piece : {&h.behind, &h.front}) {
        const auto& cap = piece->submeshes.back();
        ASSERT_FALSE(cap.empty());
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (uint32_t i : cap) {
            Vector2 uv = piece->uv[i];
            lo = {std::min(lo.x, uv.x), std::min(lo.y, uv.y)};
            hi = {std::max(hi.x, uv.x), std::max(hi.y, uv.y)};
            // Distance from the axis maps to distance from the texture's middle.
            Vector3 p = piece->vertices[i];
            float r = std::sqrt(p.x * p.x + p.z * p.z) / 0.34f * 0.5f;
            EXPECT_NEAR((uv - Vector2{0.5f, 0.5f}).Length(), r, 0.01f);
        }
        EXPECT_NEAR(lo.x, 0, 0.01f);
        EXPECT_NEAR(lo.y, 0, 0.01f);
        EXPECT_NEAR(hi.x, 1, 0.01f);
        EXPECT_NEAR(hi.y, 1, 0.01f);
    }
}

}  // namespace
}  // namespace bs
