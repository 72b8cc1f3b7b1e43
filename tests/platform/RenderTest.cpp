/*
 * Checks meshes, renderer bounds, camera rays and particle systems against sizes, volumes, angles
 * and times worked out by hand. The mesh test needs no runtime; the others build objects in the
 * fixture's runtime, set transforms or fields, and read the component back, stepping time where
 * playback matters. Most tests walk a table of cases, with SCOPED_TRACE naming the failing row.
 * Several of them lean on component defaults and on the fixture's starting screen size, so
 * changing either shifts the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Fixture.h"
#include "platform/MeshCheck.h"
#include "platform/render.h"
#include "run/LogCapture.h"

namespace bs::test {
namespace {

// The base is cut into equal triangles from the centre, each of area r * r * sin(2 pi / sides) /
// 2. For 3 sides, radius 1 and height 2 that gives 0.5 * 3 * 0.866 * 2, about 2.598. It is the
// exact volume of the polygon prism, so cylinders can be held to rounding error instead of to the
// round shape's volume.
float PrismVolume(int sides, float radius, float height) {
    return 0.5f * static_cast<float>(sides) * radius * radius * std::sin(2.0f * kPi / static_cast<float>(sides)) * height;
}

TEST(Meshes, ShapesAreClosedAndFaceOutward) {
    const float r = 0.5f;
    struct Case {
        const char* what;
        Mesh mesh;
        float volume;
        // Relative, below: a curved shape's polygons lie inside the true surface.
        float volumeTolerance;
        Vector3 size;
        Vector3 center;
    };
    // The three-sided cylinder has corners at x = 1, -0.5 and -0.5, so it is 1.5 wide and its box
    // is centred on x = 0.25, not on the axis. A capsule's height includes both ends: height 2
    // with radius 0.5 leaves a straight part of 1. At height 0.6 the ends alone need 1, so a plain
    // sphere of diameter 1 is expected.
    const std::vector<Case> cases = {
        {"box", Mesh::Box({1, 2, 3}), 6, 1e-5f, {1, 2, 3}, {}},
        {"stump", Mesh::Cylinder(r, 1, 64), PrismVolume(64, r, 1), 1e-5f, {1, 1, 1}, {}},
        {"three-sided cylinder", Mesh::Cylinder(1, 2, 3), PrismVolume(3, 1, 2), 1e-5f, {1.5f, 2, std::sqrt(3.0f)},
         {0.25f, 0, 0}},
        {"sphere", Mesh::Sphere(r), 4.0f / 3.0f * kPi * r * r * r, 0.08f, {1, 1, 1}, {}},
        {"capsule", Mesh::Capsule(r, 2), kPi * r * r * 1 + 4.0f / 3.0f * kPi * r * r * r, 0.08f, {1, 2, 1}, {}},
        {"capsule shorter than its ends", Mesh::Capsule(r, 0.6f), 4.0f / 3.0f * kPi * r * r * r, 0.08f, {1, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh& m = c.mesh;
        EXPECT_EQ(ClosedSurfaceFault(m), "");
        // Flat faces between points of a curved surface can only lose volume, so the upper limit
        // allows for rounding alone while the lower one uses the case's tolerance. The sphere of
        // radius 0.5 may hold between about 0.482 and 0.524.
        EXPECT_LE(m.Volume(), c.volume * (1 + 1e-5f));
        EXPECT_GE(m.Volume(), c.volume * (1 - c.volumeTolerance));
        EXPECT_NEAR(Vector3::Distance(m.bounds().size(), c.size), 0, 1e-5f);
        EXPECT_NEAR(Vector3::Distance(m.bounds().center, c.center), 0, 1e-5f);
        // These are assertions because the loops below index normals by vertex number and read
        // submesh 0. A failure here ends the whole test, including the remaining cases.
        ASSERT_EQ(m.normals.size(), m.vertices.size());
        ASSERT_EQ(m.uv.size(), m.vertices.size());
        ASSERT_EQ(m.submeshes.size(), 1u);
        EXPECT_EQ(m.triangleCount() * 3, m.submeshes[0].size());
        for (Vector3 n : m.normals) EXPECT_NEAR(n.Length(), 1, 1e-5f);
        // Each face turns the way its corners' normals say.
        const auto& t = m.submeshes[0];
        // Three indices make one triangle. A positive dot product means the face's cross product
        // lies within 90 degrees of the corner's normal; a triangle wound the other way gives a
        // negative one, and one without area gives zero, so both fail.
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 f = FaceCross(m, t, i);
            for (int k = 0; k < 3; ++k) EXPECT_GT(Vector3::Dot(f, m.normals[t[i + static_cast<size_t>(k)]]), 0);
        }
    }
}

class RenderRuntime : public RuntimeFixture {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the fixture's set-up already
    // sees the choice.
    RenderRuntime() { withContent = false; }

    // The filter holds the mesh through a shared pointer to const, so nothing can reshape it
    // through the filter afterwards. The mesh is taken by value and moved, which lets callers pass
    // either a temporary or a copy of a table entry.
    GameObject* MakeShown(const std::string& name, Mesh mesh, GameObject* parent = nullptr) {
        GameObject* o = rt().CreateObject(name, parent);
        o->AddComponent<MeshFilter>()->mesh = std::make_shared<const Mesh>(std::move(mesh));
        o->AddComponent<MeshRenderer>();
        return o;
    }
};

// The count of 12 fits a triangular prism with three side quads of two triangles each and two caps
// of three. The capture is opened before the mesh is made, since the message is written during
// that call.
TEST_F(RenderRuntime, CylinderWithTooFewSidesIsATriangularPrismAndSaysSo) {
    LogCapture log(dataDir + "/render.log");
    Mesh m = Mesh::Cylinder(0.5f, 1, 2);
    EXPECT_EQ(log.RecentCount("Mesh::Cylinder: 2 sides"), 1);
    EXPECT_EQ(m.triangleCount(), 12u);
    EXPECT_EQ(ClosedSurfaceFault(m), "");
}

TEST_F(RenderRuntime, RendererBoundsFollowTurnedAndScaledParents) {
    struct Case {
        const char* what;
        Mesh mesh;
        Vector3 parentPosition, parentEuler, parentScale;
        Vector3 localPosition, localEuler;
        Vector3 center, size;
    };
    // Traced for the first row: the roll turns the size 1, 2, 3 into 2, 1, 3, the doubling makes
    // it 4, 2, 6, and the yaw swaps x and z to give 6, 2, 4. The local offset of 1 along z is
    // doubled to 2 and yawed onto x, so the centre lands at 10 + 2 = 12. For the second row, 45
    // degrees is eight steps of a 64-sided outline, which maps onto itself; turning the box's
    // corners instead would give a width of about 1.41.
    const std::vector<Case> cases = {
        // Roll 90 stands the box's x on y; the parent's yaw 90 lays its z along x.
        {"box rolled under a yawed, doubled parent", Mesh::Box({1, 2, 3}), {10, 0, 0}, {0, 90, 0}, {2, 2, 2},
         {0, 0, 1}, {0, 0, 90}, {12, 0, 0}, {6, 2, 4}},
        // The box of the vertices, not of the turned local box: still one wide.
        {"stump turned about its axis", Mesh::Cylinder(0.5f, 1, 64), {0, 1, 0}, {0, 45, 0}, {1, 1, 1},
         {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 1}},
        {"stump laid along z by its parent", Mesh::Cylinder(0.5f, 2, 64), {0, 0, 5}, {90, 0, 0}, {1, 1, 1},
         {0, 0.5f, 0}, {0, 0, 0}, {0, 0, 5.5f}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = rt().CreateObject("Parent");
        parent->transform().localPosition = c.parentPosition;
        parent->transform().localRotation = Quaternion::Euler(c.parentEuler);
        parent->transform().localScale = c.parentScale;
        GameObject* o = MakeShown("Item", c.mesh, parent);
        o->transform().localPosition = c.localPosition;
        o->transform().localRotation = Quaternion::Euler(c.localEuler);
        Bounds b = o->GetComponent<MeshRenderer>()->bounds();
        EXPECT_NEAR(Vector3::Distance(b.center, c.center), 0, 1e-4f);
        EXPECT_NEAR(Vector3::Distance(b.size(), c.size), 0, 1e-4f);
        rt().DestroyImmediate(parent);
    }
}

// Two ways of having no mesh must give the same answer: no filter on the object at all, and a
// filter whose mesh was never set. The centre still follows the object, so bounds can be asked for
// at any stage of building.
TEST_F(RenderRuntime, RendererWithoutAMeshHasAnEmptyBoxAtItsPosition) {
    GameObject* o = rt().CreateObject("Bare");
    o->transform().localPosition = {1, 2, 3};
    auto* r = o->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->bounds().center, (Vector3{1, 2, 3}));
    EXPECT_EQ(r->bounds().extents, Vector3{});
    o->AddComponent<MeshFilter>();
    EXPECT_EQ(r->bounds().extents, Vector3{});
}

// The field of view is the full vertical angle, so the top and bottom edges lie 30 degrees off the
// forward axis. Sideways the tangent shrinks by the aspect: 0.577 * 0.5625 is about 0.325, or 18
// degrees. The pixel positions assume a 1080 by 1920 screen, which the test does not set itself.
TEST_F(RenderRuntime, CameraRaysFanOutByTheFieldOfView) {
    GameObject* o = rt().CreateObject("Main Camera");
    o->tag = "MainCamera";
    o->transform().localPosition = {1, 5, -3};
    o->transform().localRotation = Quaternion::Euler(30, -20, 0);
    auto* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 60;
    const Transform& t = o->transform();
    const float aspect = 1080.0f / 1920.0f;
    const float halfWide = std::atan(std::tan(30 * kDeg2Rad) * aspect) * kRad2Deg;
    struct Case {
        const char* what;
        Vector2 screen;
        float degreesOff;  // from the forward axis
        float up, right;   // expected sign along the camera's up and right axes, 0 none
    };
    const std::vector<Case> cases = {
        {"centre", {540, 960}, 0, 0, 0},
        {"top edge", {540, 1920}, 30, 1, 0},
        {"bottom edge", {540, 0}, 30, -1, 0},
        {"right edge", {1080, 960}, halfWide, 0, 1},
        {"left edge", {0, 960}, halfWide, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ray ray = cam->ScreenPointToRay(c.screen);
        EXPECT_NEAR(ray.direction.Length(), 1, 1e-5f);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos
        // returns NaN, hence the clamp.
        float off = std::acos(std::clamp(Vector3::Dot(ray.direction, t.forward()), -1.0f, 1.0f)) * kRad2Deg;
        EXPECT_NEAR(off, c.degreesOff, 1e-2f);
        float up = Vector3::Dot(ray.direction, t.up()), right = Vector3::Dot(ray.direction, t.right());
        // Multiplying by the expected sign turns both directions into one test for a positive
        // value. The smallest lean in the table is sin(18 degrees), about 0.31, well clear of the
        // 0.1 limit.
        if (c.up == 0) EXPECT_NEAR(up, 0, 1e-5f);
        else EXPECT_GT(up * c.up, 0.1f);
        if (c.right == 0) EXPECT_NEAR(right, 0, 1e-5f);
        else EXPECT_GT(right * c.right, 0.1f);
        // It starts on the near plane, on its way out from the camera.
        EXPECT_NEAR(Vector3::Dot(ray.origin - t.position(), t.forward()), cam->nearClipPlane, 1e-4f);
        // A zero cross product puts the origin on the line through the camera along the ray, so
        // the near-plane start does not shift the ray sideways.
        EXPECT_NEAR(Vector3::Distance(Vector3::Cross(ray.origin - t.position(), ray.direction), {}), 0, 1e-5f);
    }
    // The bottom-left corner is the screen's origin.
    Ray corner = cam->ScreenPointToRay({0, 0});
    EXPECT_LT(Vector3::Dot(corner.direction, t.up()), 0);
    EXPECT_LT(Vector3::Dot(corner.direction, t.right()), 0);
}

TEST_F(RenderRuntime, CameraAspectFollowsTheScreen) {
    auto* cam = rt().CreateObject("Camera")->AddComponent<Camera>();
    struct Case {
        Vector2 screen;
        float aspect;
    };
    for (Case c : {Case{{1080, 1920}, 0.5625f}, Case{{1080, 2160}, 0.5f}, Case{{1920, 1080}, 1920.0f / 1080.0f}}) {
        SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
        rt().ui().SetScreenSize(c.screen);
        EXPECT_FLOAT_EQ(cam->aspect(), c.aspect);
        // The right edge's ray widens with the screen.
        Ray edge = cam->ScreenPointToRay({c.screen.x, c.screen.y * 0.5f});
        // The camera is not turned and the point is at half height, so x / z of the direction is
        // the tangent of the half width. The 30 degrees come from the default field of view; at
        // 1080 by 2160 the result is 0.577 * 0.5, about 0.289.
        EXPECT_NEAR(edge.direction.x / edge.direction.z, std::tan(30 * kDeg2Rad) * c.aspect, 1e-5f);
    }
}

TEST_F(RenderRuntime, MainCameraIsTheFirstActiveTaggedOne) {
    EXPECT_EQ(Camera::main(rt()), nullptr);
    rt().CreateObject("Untagged camera")->AddComponent<Camera>();
    GameObject* hidden = rt().CreateObject("Hidden");
    hidden->tag = "MainCamera";
    hidden->AddComponent<Camera>();
    hidden->SetActive(false);
    // This is the first active object with the tag, yet it must be passed over because it carries
    // no camera.
    rt().CreateObject("Tagged, no camera")->tag = "MainCamera";
    GameObject* first = rt().CreateObject("First");
    first->tag = "MainCamera";
    auto* firstCam = first->AddComponent<Camera>();
    GameObject* second = rt().CreateObject("Second");
    second->tag = "MainCamera";
    auto* secondCam = second->AddComponent<Camera>();

    EXPECT_EQ(Camera::main(rt()), firstCam);
    first->SetActive(false);
    EXPECT_EQ(Camera::main(rt()), secondCam);
    // The hidden camera was created before the second one, so it wins once active: creation order
    // decides, not the order of activation.
    hidden->SetActive(true);
    EXPECT_EQ(Camera::main(rt()), hidden->GetComponent<Camera>());
}

// Keeps the last value visited under each name. Reading a name that was never visited through []
// inserts a default FieldValue instead of failing at that point.
class FieldLog : public FieldVisitor {
public:
    std::map<std::string, FieldValue> values;
    void Visit(const char* name, const FieldValue& v) override { values[name] = v; }
};

TEST_F(RenderRuntime, ParticlesPlayForTheirDurationUnlessLooping) {
    struct Case {
        const char* what;
        bool loop;
        float duration, after;
        bool playing;
    };
    const std::vector<Case> cases = {
        {"burst, halfway", false, 1, 0.5f, true},
        {"burst, over", false, 1, 1.1f, false},
        {"looping, long after", true, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fx = rt().CreateObject("Fx")->AddComponent<ParticleSystem>();
        fx->loop = c.loop;
        fx->duration = c.duration;
        EXPECT_FALSE(fx->isPlaying());
        fx->Play();
        EXPECT_TRUE(fx->isPlaying());
        Advance(c.after);
        EXPECT_EQ(fx->isPlaying(), c.playing);
        // The expected time is the time advanced, not the duration: a one-second burst asked after
        // 1.1 seconds reports about 1.1, although it no longer plays. One frame of slack covers
        // the stepping.
        EXPECT_NEAR(fx->playedTime(), c.after, kFrame);
        FieldLog dump;
        fx->Fields(dump);
        EXPECT_EQ(dump.values["isPlaying"], FieldValue(c.playing));
        fx->Stop();
        EXPECT_FALSE(fx->isPlaying());
        rt().DestroyImmediate(&fx->gameObject());
    }
}

// Colours are listed as red, green, blue, alpha in hex, rounded to the nearest step: 0.5 * 255 is
// 127.5 and becomes 128, or 80. The numbers 2.5, 0 and 0.25 are exact in both float and double, so
// they can be compared for equality.
TEST_F(RenderRuntime, ParticleFieldsListTheLook) {
    struct Case {
        ParticleSystem::Shape shape;
        const char* name;
    };
    const std::vector<Case> cases = {
        {ParticleSystem::Shape::Square, "Square"}, {ParticleSystem::Shape::Chip, "Chip"},
        {ParticleSystem::Shape::Spark, "Spark"},   {ParticleSystem::Shape::Shard, "Shard"},
        {ParticleSystem::Shape::Dust, "Dust"},     {ParticleSystem::Shape::Star, "Star"},
    };
    auto* fx = rt().CreateObject("Fx")->AddComponent<ParticleSystem>();
    fx->color = {1, 0.5f, 0, 1};
    fx->color2 = {0, 0, 1, 0.5f};
    fx->gravity = 2.5f;
    fx->spread = 0;
    fx->sizeEnd = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx->shape = c.shape;
        FieldLog dump;
        fx->Fields(dump);
        EXPECT_EQ(dump.values["shape"], FieldValue(std::string(c.name)));
        EXPECT_EQ(dump.values["color"], FieldValue(std::string("#ff8000ff")));
        EXPECT_EQ(dump.values["color2"], FieldValue(std::string("#0000ff80")));
        EXPECT_EQ(dump.values["gravity"], FieldValue(2.5));
        EXPECT_EQ(dump.values["spread"], FieldValue(0.0));
        EXPECT_EQ(dump.values["sizeEnd"], FieldValue(0.25));
    }
}

TEST_F(RenderRuntime, ParticlesSetToPlayOnAwakeStartWhenShown) {
    // playOnAwake is set after the component has been added, so waking has to wait for
    // EndConstruction if the flag is to count.
    rt().BeginConstruction();
    GameObject* o = rt().CreateObject("Star burst");
    auto* fx = o->AddComponent<ParticleSystem>();
    fx->playOnAwake = true;
    auto* still = rt().CreateObject("Still")->AddComponent<ParticleSystem>();
    rt().EndConstruction();
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_FALSE(still->isPlaying());

    // Relies on the defaults: the effect must not loop, and its duration must be below 1.5
    // seconds.
    Advance(1.5f);
    EXPECT_FALSE(fx->isPlaying());
    // Shown again, it starts over.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_NEAR(fx->playedTime(), 0, 1e-6f);
}

}  // namespace
}  // namespace bs::test
