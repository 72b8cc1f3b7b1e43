// The cockroach mode ("Level_6"): runners that run along the belt by themselves, and a
// sneaker that flies to the tapped point and stamps.
//
// Layout: the shell's belt (top at y = 1, carrying towards +z). Runners start at the far
// end (z = -5.5) and run towards the player, or at mid-belt (z = 0.5) and run away; a
// cockroach that reaches the game-over zone (z = 3.6) loses the run. The sneaker rests
// above the near right of the belt; its stamp checks a line along -x at y = 1.2.
#include "content/CockroachScene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "content/MenuTemplates.h"
#include "content/Models.h"
#include "content/RunShell.h"
#include "content/SneakerRestPose.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "run/RunFeedback.h"
#include "run/SpawnController.h"
#include "tools/CockroachController.h"
#include "tools/SneakerMoveController.h"
#include "tools/SneakerTapController.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

using namespace kit;
using namespace run_scene;

constexpr const char* kScene = "Level_6";
constexpr const char* kSneakerPrefix = "Tools/Level_6/Sneaker_";
constexpr int kSneakerCount = 6;
constexpr int kSneakerMode = 5;  // the store's shoes
constexpr float kRunnerY = kBeltTop + 0.02f;
// Where the sneaker rests and every flight starts and ends; the player sees the shoe wait
// elsewhere (the rest pose below), which changes no flight.
const Vector3 kSneakerRest{0.05f, 3.5f, 0.8f};

MaterialPtr Paint(const std::string& name, Color c) {
    static std::map<std::string, MaterialPtr> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    return made[name] = MakeMaterial(name, c);
}

GameObject* Painted(Runtime& rt, const std::string& name, Mesh mesh, const MaterialPtr& m, GameObject* parent,
                    Vector3 at = {}, Vector3 euler = {}) {
    GameObject* o = Shape(rt, name, std::move(mesh), "grey", parent, at, euler);
    o->GetComponent<MeshRenderer>()->SetMaterial(m);
    return o;
}

Mesh Ellipsoid(Vector3 radii, int segments = 14, int rings = 10) {
    Mesh m = Mesh::Sphere(1.0f, segments, rings);
    for (auto& v : m.vertices) v = Vector3::Scale(v, radii);
    for (auto& n : m.normals) n = Vector3{n.x / radii.x, n.y / radii.y, n.z / radii.z}.Normalized();
    return m;
}

// ---- runners ---------------------------------------------------------------------------

// Legs scurry while the runner runs; the run controller disables this to freeze it.
AnimatorControllerPtr Scurry() {
    static AnimatorControllerPtr machine = [] {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = "Scurry";
        clip->length = 0.24f;
        clip->loop = true;
        for (int i = 0; i < 3; ++i)
            for (int side = 0; side < 2; ++side) {
                float phase = (i + side) % 2 == 0 ? 25.0f : -25.0f;
                std::string path = "Live/Leg" + std::to_string(i) + (side == 0 ? "L" : "R");
                clip->tracks.push_back(Track(AnimatedProperty::LocalEulerY, {{0, phase}, {0.12f, -phase}, {0.24f, phase}},
                                             path));
            }
        auto c = std::make_shared<AnimatorController>();
        c->name = "Runner";
        c->states = {{"Scurry", clip, 1}};
        c->defaultState = "Scurry";
        return c;
    }();
    return machine;
}

// A jointed leg in the leg's own space, the hip at the origin: the thigh climbs out to the
// knee, the shin drops to the foot on the belt. `reach` turns it forward (+) or back (-).
Mesh LegMesh(float side, float length, float reach) {
    const Vector3 knee{side * length * 0.5f, 0.03f, reach * length * 0.35f};
    const Vector3 foot{side * length * 0.8f, -0.068f, reach * length * 1.0f};
    const Vector3 tip = foot + Vector3{side * 0.04f, -0.002f, reach * 0.05f};
    return models::Wire({{0, 0, 0}, knee, foot, tip}, 0.019f, 4);
}

void Legs(Runtime& rt, GameObject* live, float halfWidth, float length, const MaterialPtr& m) {
    // Front legs reach forward, the hind ones (the longest) sweep back.
    static const float kReach[3] = {-1.1f, -0.3f, 0.8f}, kLength[3] = {0.26f, 0.2f, 0.17f};
    for (int i = 0; i < 3; ++i)
        for (int side = 0; side < 2; ++side) {
            float sx = side == 0 ? -1.0f : 1.0f;
            float z = (static_cast<float>(i) - 1.0f) * length * 0.32f;
            GameObject* leg = Empty(rt, "Leg" + std::to_string(i) + (side == 0 ? "L" : "R"), live,
                                    {sx * halfWidth, 0.07f, z});
            static std::map<int, MeshPtr> made;
            MeshPtr& mesh = made[i * 2 + side];
            if (!mesh) mesh = std::make_shared<const Mesh>(LegMesh(sx, kLength[i], kReach[i]));
            leg->AddComponent<MeshFilter>()->mesh = mesh;
            leg->AddComponent<MeshRenderer>()->materials = {m};
        }
}

struct RunnerKind {
    const char* path;
    const char* name;
    const char* tag;
    bool fast;
    float minScale, maxScale;
    Color shell = {};    // a cockroach's wing covers
    Color trim = {};     // its legs, head and shield rim
    bool stripes = false;  // two bars on the shield behind the head
};

GameObject* RunnerRoot(Runtime& rt, const RunnerKind& kind, GameObject*& live, GameObject*& squashed) {
    GameObject* o = rt.CreateObject(kind.name);
    o->tag = kind.tag;
    // Long along the run, so a stamp a little ahead or behind still lands.
    auto* box = o->AddComponent<BoxCollider>();
    box->center = {0, 0.15f, 0};
    box->size = {0.44f, 0.3f, 0.72f};
    // Runners scurry past one another: solid, they held each other up head on, and one
    // that came in where another stood climbed onto its back, above the sole's line, and
    // rode into the game-over zone out of every stamp's reach. As a trigger the body
    // still meets the stamp, the aim, the clearing strips and the game-over zone; it
    // glides at the height it comes in at, just above the belt.
    box->isTrigger = true;
    auto* rb = Body(o, 0.3f, true);
    rb->drag = 0;
    rb->useGravity = false;
    live = Empty(rt, "Live", o);
    squashed = Empty(rt, "Squashed", o);
    squashed->SetActive(false);
    o->AddComponent<Animator>()->runtimeAnimatorController = Scurry();
    auto* cc = o->AddComponent<CockroachController>();
    cc->cockroachColl = box;
    cc->cockroachRB = rb;
    cc->activeObjects = {live, squashed};
    cc->isFast = kind.fast;
    cc->isScaled = kind.minScale != kind.maxScale;
    cc->minScaleValue = kind.minScale;
    cc->maxScaleValue = kind.maxScale;
    return o;
}

// A wet blot in one mesh: a wide middle, lobes splashed out round it and a few drops
// beyond, all flat on the belt.
void Splat(Runtime& rt, GameObject* squashed, const MaterialPtr& m, float radius) {
    static std::map<float, MeshPtr> made;
    MeshPtr& mesh = made[radius];
    if (!mesh) {
        models::Builder b(1);
        b.Add(Ellipsoid({radius, 0.02f, radius * 1.3f}, 16, 4), 0);
        for (int i = 0; i < 6; ++i) {
            const float a = 0.4f + 1.05f * static_cast<float>(i), r = radius * (i % 2 == 0 ? 0.95f : 0.75f);
            b.Add(Ellipsoid({radius * 0.42f, 0.016f, radius * 0.3f}, 10, 3), 0,
                  {std::cos(a) * r, 0, std::sin(a) * r * 1.25f}, {0, -a * 57.3f, 0});
        }
        for (int i = 0; i < 4; ++i) {
            const float a = 0.8f + 1.6f * static_cast<float>(i);
            b.Add(Ellipsoid({0.05f, 0.015f, 0.05f}, 8, 3), 0,
                  {std::cos(a) * radius * 1.5f, -0.005f, std::sin(a) * radius * 1.7f});
        }
        mesh = std::make_shared<const Mesh>(b.Take());
    }
    GameObject* o = Empty(rt, "Splat", squashed, {0, 0.02f, 0});
    o->AddComponent<MeshFilter>()->mesh = mesh;
    o->AddComponent<MeshRenderer>()->materials = {m};
}

// A cockroach's body in one mesh, facing +z, as long as its collider and nearly as wide, so
// what the player sees is what the sole meets: the ringed abdomen under the wing covers,
// the shield over the head with its pale rim, the head and its long feelers. Submesh 0 shell, 1 trim (the rim, the gloss on the covers, head, belly,
// feelers): light against the dark belt, so the runner's outline reads at a glance.
Mesh CockroachBody(bool stripes) {
    models::Builder b(2);
    auto oval = [](Vector3 r, int seg = 12, int rings = 8) { return Ellipsoid(r, seg, rings); };
    // Abdomen segments, narrowing to the tail.
    for (int i = 0; i < 4; ++i) {
        float k = static_cast<float>(i);
        b.Add(oval({0.17f - 0.025f * k, 0.055f - 0.006f * k, 0.08f}), 1, {0, 0.1f, -0.02f - 0.08f * k});
    }
    // The wing covers, one long flat oval over the abdomen, and a streak of shine along
    // each side of its crown.
    b.Add(oval({0.18f, 0.06f, 0.29f}, 16, 8), 0, {0, 0.15f, -0.06f});
    for (float sx : {-1.0f, 1.0f})
        b.Add(oval({0.028f, 0.012f, 0.15f}, 8, 4), 1, {sx * 0.08f, 0.2f, -0.04f}, {0, sx * 5, 0});
    // The shield over the head on a wider pale rim, and the head peeping out beneath it.
    b.Add(oval({0.16f, 0.05f, 0.1f}), 0, {0, 0.165f, 0.19f});
    b.Add(oval({0.18f, 0.032f, 0.115f}), 1, {0, 0.158f, 0.195f});
    if (stripes)
        for (float sx : {-1.0f, 1.0f}) b.Add(Mesh::Box({0.03f, 0.014f, 0.12f}), 1, {sx * 0.05f, 0.202f, 0.19f});
    b.Add(oval({0.085f, 0.055f, 0.065f}, 10, 6), 1, {0, 0.12f, 0.285f});
    for (float sx : {-1.0f, 1.0f}) {
        b.Add(oval({0.022f, 0.022f, 0.022f}, 6, 4), 0, {sx * 0.055f, 0.14f, 0.31f});
        // Feelers: long, bending out and back down.
        b.Add(models::Wire({{sx * 0.03f, 0.14f, 0.33f},
                            {sx * 0.1f, 0.28f, 0.45f},
                            {sx * 0.22f, 0.4f, 0.58f},
                            {sx * 0.38f, 0.42f, 0.72f}},
                           0.015f, 3),
              1);
        // Two short tail feelers.
        b.Add(models::Wire({{sx * 0.025f, 0.1f, -0.32f}, {sx * 0.07f, 0.09f, -0.42f}}, 0.011f, 3), 1);
    }
    return b.Take();
}

GameObject* MakeCockroach(Runtime& rt, const RunnerKind& kind) {
    GameObject *live = nullptr, *squashed = nullptr;
    GameObject* o = RunnerRoot(rt, kind, live, squashed);
    const MaterialPtr shell = Paint(std::string("roach") + kind.name, kind.shell);
    const MaterialPtr trim = Paint(std::string("roachTrim") + kind.name, kind.trim);
    static std::map<bool, MeshPtr> bodies;
    MeshPtr& body = bodies[kind.stripes];
    if (!body) body = std::make_shared<const Mesh>(CockroachBody(kind.stripes));
    GameObject* b = Empty(rt, "Body", live);
    b->AddComponent<MeshFilter>()->mesh = body;
    b->AddComponent<MeshRenderer>()->materials = {shell, trim};
    Legs(rt, live, 0.1f, 0.55f, trim);
    Splat(rt, squashed, Paint("roachSplat", {0.72f, 0.68f, 0.32f, 1}), 0.26f);
    // And the roach itself, pressed flat into it.
    GameObject* flat = Empty(rt, "Flat", squashed, {0, 0.02f, 0});
    flat->transform().localScale = {1.3f, 0.15f, 1.05f};
    flat->AddComponent<MeshFilter>()->mesh = body;
    flat->AddComponent<MeshRenderer>()->materials = {shell, trim};
    return o;
}

GameObject* MakeStarRunner(Runtime& rt, const RunnerKind& kind) {
    GameObject *live = nullptr, *squashed = nullptr;
    GameObject* o = RunnerRoot(rt, kind, live, squashed);
    Shape(rt, "Star", StarMesh(0.24f, 0.11f, 0.1f), "star", live, {0, 0.3f, 0});
    Legs(rt, live, 0.08f, 0.3f, Paint("runnerLegs", {0.9f, 0.7f, 0.42f, 1}));
    Splat(rt, squashed, Mat("star"), 0.2f);
    return o;
}

GameObject* MakeClockRunner(Runtime& rt, const RunnerKind& kind) {
    GameObject *live = nullptr, *squashed = nullptr;
    GameObject* o = RunnerRoot(rt, kind, live, squashed);
    Shape(rt, "Dial", Mesh::Cylinder(0.2f, 0.08f, 24), "clock", live, {0, 0.3f, 0}, {90, 0, 0});
    Shape(rt, "Rim", Mesh::Cylinder(0.23f, 0.06f, 24), "clockRim", live, {0, 0.3f, -0.02f}, {90, 0, 0});
    Shape(rt, "Hand", Mesh::Box({0.02f, 0.14f, 0.02f}), "fuse", live, {0, 0.35f, 0.05f});
    Legs(rt, live, 0.08f, 0.3f, Paint("runnerLegs", {0.9f, 0.7f, 0.42f, 1}));
    Splat(rt, squashed, Mat("clockRim"), 0.2f);
    return o;
}

// The spawner's slots: clock, cockroach, star, then the heart slot and the dynamite slot.
// A stamp has nothing to give for a heart and dynamite would be inert under a sole, so
// those slots hold cockroaches too: a big slow one and a fast one.
const RunnerKind kClockRunner{"Runners/Clock", "ClockRunner", "Clock", false, 1, 1};
// Chestnut for the common one, deep red-brown for the big one, pale amber with a striped
// shield for the fast one: each reads at a glance, and each is trimmed in a light tan that
// stands out on the dark belt.
const RunnerKind kCockroach{"Runners/Cockroach", "Cockroach", "Cockroach", false, 0.85f, 1.1f, {0.7f, 0.33f, 0.1f, 1},
                            {0.93f, 0.72f, 0.42f, 1}};
const RunnerKind kStarRunner{"Runners/Star", "StarRunner", "Star", false, 1, 1};
const RunnerKind kBigCockroach{"Runners/BigCockroach", "BigCockroach", "Cockroach", false, 1.2f, 1.35f,
                               {0.36f, 0.12f, 0.06f, 1}, {0.86f, 0.6f, 0.36f, 1}};
const RunnerKind kFastCockroach{"Runners/FastCockroach", "FastCockroach", "Cockroach", true, 0.8f, 0.95f,
                                {0.9f, 0.58f, 0.2f, 1}, {0.98f, 0.86f, 0.6f, 1}, true};

void RegisterRunnerTemplates(Runtime& rt) {
    for (const RunnerKind* k : {&kCockroach, &kBigCockroach, &kFastCockroach})
        rt.RegisterTemplate(k->path, [k](Runtime& r) { return MakeCockroach(r, *k); });
    rt.RegisterTemplate(kStarRunner.path, [](Runtime& r) { return MakeStarRunner(r, kStarRunner); });
    rt.RegisterTemplate(kClockRunner.path, [](Runtime& r) { return MakeClockRunner(r, kClockRunner); });
}

// ---- the sneaker -----------------------------------------------------------------------

// Where the shoe is seen waiting: up on the left, beside the far end of the belt and below
// the bar, in view on the narrowest screen; its toe turned in towards the belt.
const RestPose kShownRest{{1.2f, 2.8f, -2.8f}, {0, 35, 8}, 0.7f, 0.04f};

// The sole lifts as the sneaker sets off ("IsKick" set) and stays up for the flight; the
// sneaker's arrival clears "IsKick", and the sole slaps down onto the target, its
// SneakerTap at the moment it lands. However long the flight, nothing is stamped before
// the shoe is down.
constexpr float kLiftTime = 0.09f;
constexpr float kSlapTime = 0.05f;  // inside the sneaker's pause at the target
constexpr float kLift = 0.35f;
constexpr float kTilt = -16.0f;

AnimatorControllerPtr StampMachine() {
    static AnimatorControllerPtr machine = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "SneakerStamp";
        c->parameters.push_back({"IsKick", AnimatorParameter::Type::Bool, 0});
        auto pose = [](const char* name, float length, std::vector<Keyframe> y, std::vector<Keyframe> tilt,
                       std::vector<AnimationEvent> events = {}) {
            return Clip(name, length,
                        {Track(AnimatedProperty::LocalPositionY, std::move(y), "Pivot"),
                         Track(AnimatedProperty::LocalEulerZ, std::move(tilt), "Pivot")},
                        std::move(events));
        };
        auto rest = pose("Rest", 1.0f, {{0, 0}}, {{0, 0}});
        auto lift = pose("Lift", kLiftTime, {{0, 0}, {kLiftTime, kLift}}, {{0, 0}, {kLiftTime, kTilt}});
        auto raised = pose("Raised", 1.0f, {{0, kLift}}, {{0, kTilt}});
        auto slap = pose("Stamp", 0.2f, {{0, kLift}, {kSlapTime, 0}, {0.2f, 0}}, {{0, kTilt}, {kSlapTime, 0}, {0.2f, 0}},
                         {{kSlapTime, "SneakerTap", ""}});
        c->states = {{"Idle", rest, 1}, {"Lift", lift, 1}, {"Raised", raised, 1}, {"Stamp", slap, 1}};
        c->defaultState = "Idle";
        using M = AnimatorCondition::Mode;
        c->transitions = {{"Idle", "Lift", {{"IsKick", M::If, 0}}, false, 1},
                          {"Lift", "Stamp", {{"IsKick", M::IfNot, 0}}, false, 1},
                          {"Lift", "Raised", {}, true, 1},
                          {"Raised", "Stamp", {{"IsKick", M::IfNot, 0}}, false, 1},
                          {"Stamp", "Idle", {}, true, 1}};
        return c;
    }();
    return machine;
}

struct SneakerLook {
    Color upper, sole, trim;
};
const SneakerLook kLooks[kSneakerCount] = {
    {{0.92f, 0.92f, 0.95f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.85f, 0.15f, 0.15f, 1}},
    {{0.15f, 0.15f, 0.18f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.75f, 0.2f, 1}},
    {{0.2f, 0.45f, 0.9f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.95f, 0.95f, 1}},
    {{0.95f, 0.5f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}},
    {{0.3f, 0.75f, 0.35f, 1}, {0.95f, 0.95f, 0.9f, 1}, {0.1f, 0.3f, 0.1f, 1}},
    {{0.58f, 0.36f, 0.86f, 1}, {1.0f, 0.84f, 0.1f, 1}, {1.0f, 0.84f, 0.1f, 1}},
};

// What the scene hands the copies of its sneaker: the sole's check point.
struct SneakerRig {
    Ref<SneakerTapController> tap;
};

GameObject* MakeSneaker(Runtime& rt, int n, const SneakerRig& rig) {
    const SneakerLook& look = kLooks[n];
    const std::string id = std::to_string(n);
    GameObject* root = rt.CreateObject("Sneaker_" + id);
    root->AddComponent<Animator>()->runtimeAnimatorController = StampMachine();
    auto* tc = root->AddComponent<ToolController>();
    tc->sneakerTapController = rig.tap;
    root->AddComponent<SneakerRestPose>()->pose = kShownRest;

    // Lying along x, toe to -x: the sole spans the stamp line from x - 0.55 to x + 0.8.
    GameObject* pivot = Empty(rt, "Pivot", root);
    // The store's shoe n, grown to that length and turned toe first; the painted one
    // stands in when the model is missing.
    static std::map<int, menu_content::HeldTool> made;
    menu_content::HeldTool& held = made[n];
    if (!held.mesh) {
        held = menu_content::HeldToolModel(kSneakerMode, n);
        if (held.mesh) {
            const Bounds b = held.mesh->bounds();
            const float s = 1.35f / std::max(b.size().x, 0.01f);
            models::Builder turned(static_cast<int>(held.mesh->submeshes.size()));
            Mesh part = *held.mesh;
            for (size_t i = 0; i < part.submeshes.size(); ++i) {
                Mesh one = part;
                one.submeshes = {part.submeshes[i]};
                turned.Add(one, static_cast<int>(i), {0.125f + b.center.x * s, -0.18f - b.min().y * s, -b.center.z * s},
                           {}, {-s, s, s});
            }
            held.mesh = std::make_shared<const Mesh>(turned.Take());
        }
    }
    if (held.mesh) {
        GameObject* model = Empty(rt, "Model", pivot);
        model->AddComponent<MeshFilter>()->mesh = held.mesh;
        model->AddComponent<MeshRenderer>()->materials = held.materials;
        return root;
    }
    Log("CockroachScene: нет модели кроссовка " + id + ", простой кроссовок");
    const MaterialPtr upper = Paint("sneakerUpper" + id, look.upper);
    const MaterialPtr sole = Paint("sneakerSole" + id, look.sole);
    const MaterialPtr trim = Paint("sneakerTrim" + id, look.trim);
    Painted(rt, "Sole", Mesh::Box({1.35f, 0.1f, 0.5f}), sole, pivot, {0.125f, -0.13f, 0});
    Painted(rt, "Upper", Ellipsoid({0.6f, 0.2f, 0.24f}, 18, 10), upper, pivot, {0.2f, -0.02f, 0});
    Painted(rt, "Toe", Ellipsoid({0.2f, 0.1f, 0.23f}, 12, 8), trim, pivot, {-0.42f, -0.07f, 0});
    return root;
}

void RegisterSneakerTemplates(Runtime& rt, const std::shared_ptr<SneakerRig>& rig) {
    for (int n = 0; n < kSneakerCount; ++n)
        rt.RegisterTemplate(kSneakerPrefix + std::to_string(n), [n, rig](Runtime& r) { return MakeSneaker(r, n, *rig); });
}

// ---- the scene -------------------------------------------------------------------------

GameObject* MakeBesideFx(Runtime& rt) {
    // A dent in the belt where the sole slapped nothing; the continue hides it.
    GameObject* fx = Empty(rt, "BesideFx", nullptr, {0, 1.2f, 0});
    fx->tag = "Broken";
    const MaterialPtr dent = Paint("dent", {0.55f, 0.55f, 0.58f, 1});
    const MaterialPtr crack = Paint("crack", {0.85f, 0.85f, 0.88f, 1});
    Painted(rt, "Dent", Mesh::Cylinder(0.3f, 0.01f, 20), dent, fx, {0, -0.195f, 0});
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 72.0f + 15.0f;
        Painted(rt, "Crack" + std::to_string(i), Mesh::Box({0.9f, 0.012f, 0.06f}), crack, fx, {0, -0.19f, 0},
                {0, a, 0});
    }
    auto* ps = Empty(rt, "Dust", fx, {0, -0.15f, 0})->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    StyleBurst(ps, ParticleSystem::Shape::Dust, {0.6f, 0.6f, 0.6f, 1}, {0.8f, 0.78f, 0.72f, 1}, 1, 1, 1.8f);
    ps->count = 24;
    ps->duration = 0.6f;
    fx->SetActive(false);
    return fx;
}

GameObject* MakeTapFx(Runtime& rt) {
    GameObject* fx = Empty(rt, "TapFx", nullptr, {0, 1.2f, 0});
    // Under the middle of the sole, which lies left of the check point.
    auto* ps = Empty(rt, "Burst", fx, {-0.675f, -0.15f, 0})->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    StyleBurst(ps, ParticleSystem::Shape::Dust, {1, 0.95f, 0.7f, 1}, {0.75f, 0.7f, 0.6f, 1}, 1.5f, 1, 1.5f);
    ps->count = 18;
    ps->speed = 2.5f;
    ps->duration = 0.4f;
    fx->SetActive(false);
    return fx;
}

void BuildScene(Runtime& rt, SneakerRig& rig) {
    ShellSpec spec;
    spec.scene = kScene;
    spec.itemTag = "Cockroach";
    spec.items = {kClockRunner.path, kCockroach.path, kStarRunner.path, kBigCockroach.path, kFastCockroach.path};
    spec.tapControl = true;
    spec.spawnerMinTime = 1.1f;
    Shell shell = BuildShell(rt, spec);

    // The tap area takes the whole screen below the score and pause bar.
    Place(shell.kickButton, {0.5f, 0}, {0, 0}, {1080, 1640});

    // Several spawn points: three at the far end, one at mid-belt whose runners run away.
    shell.spawnPoint->transform().SetPosition({0, kRunnerY, kSpawnZ});
    std::vector<Ref<GameObject>> points{shell.spawnPoint};
    const Vector3 more[] = {{-0.6f, kRunnerY, kSpawnZ}, {0.6f, kRunnerY, kSpawnZ}, {-0.3f, kRunnerY, 0.5f}};
    for (int i = 0; i < 3; ++i) points.push_back(Empty(rt, "SpawnPoint" + std::to_string(i + 1), nullptr, more[i]));
    shell.spawner->itemsSpawnTransform = nullptr;
    shell.spawner->itemsSpawnTransforms = points;

    // Runners that leave the belt at the far end are cleared there, like those at the near end.
    GameObject* farEnd = Empty(rt, "BeltStart", nullptr, {0, 1.0f, -8.0f});
    farEnd->layer = kClearingLayer;
    auto* fc = farEnd->AddComponent<BoxCollider>();
    fc->isTrigger = true;
    fc->size = {4, 2.4f, 0.6f};

    GameObject* sneaker = Empty(rt, "Sneaker", nullptr, kSneakerRest);
    auto* move = sneaker->AddComponent<SneakerMoveController>();
    move->kickButton = shell.kickButton;
    // Unturned, so its right axis is the world's +x and the stamp line runs along -x.
    GameObject* check = Empty(rt, "SoleCheckPoint", sneaker, {0.8f, 0, 0});
    auto* tap = check->AddComponent<SneakerTapController>();
    rig.tap = tap;
    tap->sneakerMoveController = move;
    tap->besideFx = MakeBesideFx(rt);
    tap->tapFx = MakeTapFx(rt);

    if (shell.feedback) shell.feedback->hitFollow = sneaker;
    shell.manager->toolTemplatePath = kSneakerPrefix;
    shell.manager->toolTransform = sneaker;
}

}  // namespace

void RegisterCockroachContent(Runtime& rt) {
    RegisterRunnerTemplates(rt);
    auto rig = std::make_shared<SneakerRig>();
    RegisterSneakerTemplates(rt, rig);
    rt.RegisterScene(kScene, [rig](Runtime& r) { BuildScene(r, *rig); });
}

}  // namespace bs
