// The saw mode ("Level_4"): an endless log rides along +z past a circular saw; rings on
// it are cut for points, time, stars or a heart, and a dynamite ring loses the run.
//
// Layout (world units): the log lies along z at y = 1.85 on a bench that ends at
// z = -0.9; the saw cuts at z = -0.5 from the right, its aiming ray running along -x at
// y = 2. Rings are dropped onto the log between z = -2.3 and -1.9. A log's tail leaving
// the log trigger at z = -4.2 brings the next log at z = -7.22, head to tail. Logs that
// ride on uncut are cleared at z = 13.5, behind the camera.
#include "content/SawScene.h"

#include <memory>
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "content/Models.h"
#include "content/RunShell.h"
#include "run/GameManager.h"
#include "run/RunFeedback.h"
#include "tools/ItemController.h"
#include "tools/Layers.h"
#include "tools/RingController.h"
#include "tools/SawController.h"
#include "tools/SpawnLogController.h"
#include "tools/StartRing.h"
#include "tools/StumpMove.h"
#include "tools/ToolController.h"
#include "tools/Layers.h"

namespace bs {
namespace {

using namespace kit;
using namespace run_scene;

constexpr float kLogY = 1.85f;
constexpr float kLogRadius = 0.35f;
constexpr float kLogLength = 6.0f;
constexpr int kLogLayer = layers::kLog;
constexpr int kNeverCarriedLayer = layers::kClearing;
constexpr const char* kLogTemplate = "Saw/Log";
constexpr const char* kStarEffect = "Effects/SawStar";

// Removes its object once its effect has played.
class EffectLifetime : public Component {
public:
    float seconds = 1.5f;
    void Start() override { runtime().Destroy(&gameObject(), seconds); }
};

MaterialPtr Colour(const std::string& name, Color c) {
    static std::vector<MaterialPtr> made;
    for (auto& m : made)
        if (m->name == name) return m;
    made.push_back(MakeMaterial(name, c));
    return made.back();
}

void Paint(GameObject* o, const MaterialPtr& m) { o->GetComponent<MeshRenderer>()->materials = {m}; }

// ---- the log ---------------------------------------------------------------------------

GameObject* MakeLog(Runtime& rt) {
    // Lying along z: its local y is the world z axis, head (+y) towards the player.
    GameObject* o = Shape(rt, "Log", models::Stump(kLogRadius, kLogLength, 40), "bark", nullptr, {0, kLogY, 0},
                          {90, 0, 0});
    o->GetComponent<MeshRenderer>()->materials.push_back(Mat("woodCap"));
    o->tag = "Stump";
    o->layer = kLogLayer;
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = kLogRadius;
    c->height = kLogLength;
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = 20;
    rb->useGravity = false;
    rb->freezeRotation = true;
    o->AddComponent<StumpMove>()->sutmpRB = rb;
    o->AddComponent<ItemController>();  // cleared by the strip on layer 12
    // The head's end marker: a ring dropped over the join with the log in front steps back onto this one.
    GameObject* end = Empty(rt, "Finish", o, {0, kLogLength * 0.5f - 0.05f, 0});
    end->tag = "Finish";
    auto* ec = end->AddComponent<CylinderCollider>();
    ec->radius = kLogRadius - 0.05f;
    ec->height = 0.1f;
    return o;
}

// ---- rings -----------------------------------------------------------------------------

// Modelled in hundredths and scaled up, so StartRing's 60 to 150 widens it to 0.15 to
// 0.375 along the log. Lying like the log: local y is world z, local -z is world up.
constexpr float kRingRadius = 0.0042f;
constexpr float kRingWidth = 0.0025f;

GameObject* MakeRing(Runtime& rt, const char* name, const char* tag, const MaterialPtr& band,
                     const MaterialPtr& edge) {
    GameObject* o = Shape(rt, name, Mesh::Cylinder(kRingRadius, kRingWidth, 40), "wood", nullptr, {0, kLogY, -2.1f},
                          {90, 0, 0});
    Paint(o, band);
    o->tag = tag;
    o->transform().localScale = {100, 100, 100};
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = kRingRadius;
    c->height = kRingWidth;
    c->isTrigger = true;
    for (float side : {-1.0f, 1.0f})
        Paint(Shape(rt, side < 0 ? "Edge0" : "Edge1", Mesh::Cylinder(kRingRadius * 1.04f, kRingWidth * 0.16f, 40),
                    "wood", o, {0, side * kRingWidth * 0.45f, 0}),
              edge);
    o->AddComponent<RingController>();
    o->AddComponent<StartRing>()->isScale = true;
    o->AddComponent<StartRing>();
    return o;
}

// A badge standing on top of the ring, facing the player.
GameObject* Badge(Runtime& rt, GameObject* ring, Mesh mesh, const MaterialPtr& m) {
    GameObject* b = Shape(rt, "Badge", std::move(mesh), "wood", ring, {0, 0, -kRingRadius - 0.0016f}, {-90, 0, 0});
    Paint(b, m);
    return b;
}

GameObject* MakePointRing(Runtime& rt) {
    return MakeRing(rt, "PoinRing", "PoinRing", Colour("pointRing", {0.30f, 0.80f, 0.35f, 1}), Mat("china"));
}

GameObject* MakeTimeRing(Runtime& rt) {
    GameObject* o = MakeRing(rt, "TimeRing", "TimeRing", Mat("clockRim"), Mat("china"));
    Badge(rt, o, Mesh::Cylinder(0.0016f, 0.0008f, 24), Mat("clock"))->transform().localRotation =
        Quaternion::Identity();
    return o;
}

GameObject* MakeStarRing(Runtime& rt) {
    GameObject* o = MakeRing(rt, "StarRing", "StarRing", Mat("star"), Mat("gold"));
    Badge(rt, o, StarMesh(0.0018f, 0.0008f, 0.0008f), Mat("star"));
    return o;
}

GameObject* MakeHeartRing(Runtime& rt) {
    GameObject* o = MakeRing(rt, "HeartRing", "Heart", Colour("heartRing", {1.0f, 0.5f, 0.68f, 1}), Mat("china"));
    Badge(rt, o, HeartMesh(0.0032f, 0.0008f), Mat("heart"));
    return o;
}

GameObject* MakeDynamiteRing(Runtime& rt) {
    GameObject* o = MakeRing(rt, "DynamiteRing", "DynamiteRing", Mat("dynamite"), Mat("fuse"));
    Badge(rt, o, Mesh::Cylinder(0.0002f, 0.0022f, 6), Mat("fuse"));
    return o;
}

GameObject* MakeStarEffect(Runtime& rt) {
    GameObject* o = rt.CreateObject("SawStar");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    StyleBurst(ps, ParticleSystem::Shape::Star, {1, 0.85f, 0.1f, 1}, {1, 1, 0.8f, 1}, 3, 1, 0.5f);
    ps->count = 30;
    ps->duration = 0.8f;
    o->AddComponent<EffectLifetime>()->seconds = 1.2f;
    return o;
}

// ---- saws ------------------------------------------------------------------------------

constexpr int kSawCount = 10;
const char* const kBladeMaterials[] = {"steel", "darkSteel", "gold", "chinaBlue", "violet", "orange"};

// Idle while the button is up, the blade spinning while "IsKick" is held.
AnimatorControllerPtr SpinMachine() {
    static AnimatorControllerPtr machine = [] {
        auto spin = std::make_shared<AnimationClip>();
        spin->name = "Spin";
        spin->length = 0.3f;
        spin->loop = true;
        spin->tracks = {Track(AnimatedProperty::LocalEulerX, {{0, 0}, {0.3f, -360}}, "Blade")};
        auto c = std::make_shared<AnimatorController>();
        c->name = "SawSpin";
        c->parameters.push_back({"IsKick", AnimatorParameter::Type::Bool, 0});
        c->states = {{"Idle", nullptr, 1}, {"Spin", spin, 1}};
        c->defaultState = "Idle";
        c->transitions.push_back({"Idle", "Spin", {{"IsKick", AnimatorCondition::Mode::If, 0}}, false, 1});
        c->transitions.push_back({"Spin", "Idle", {{"IsKick", AnimatorCondition::Mode::IfNot, 0}}, false, 1});
        return c;
    }();
    return machine;
}

// Facing like the aiming point: local x is world +z (the blade's axis), local z world -x.
// What the scene hands the copies of its saw: the aiming point that drives the saw.
struct SawRig {
    Ref<SawController> aim;
    Ref<SawBite> bite;
};

GameObject* MakeSaw(Runtime& rt, int n, const SawRig& rig) {
    GameObject* root = Empty(rt, "Saw_" + std::to_string(n), nullptr, {1, 3, -0.5f}, {0, -90, 0});
    root->AddComponent<Animator>()->runtimeAnimatorController = SpinMachine();
    root->AddComponent<ToolController>();
    const float r = 0.72f + 0.02f * static_cast<float>(n % 4);
    // The blade sits forward of the mount, towards the log, so the drop sinks its teeth
    // well into the wood; the aiming point and every rule stay on the mount.
    constexpr float kBite = 0.45f;
    GameObject* blade = Empty(rt, "Blade", root, {0, 0, kBite});
    // The disc and its teeth in one mesh: a tooth a draw call would cost the frame dearly.
    const int teeth = 16 + 2 * (n % 3);
    models::Builder disc(2);
    disc.Add(Mesh::Cylinder(r, 0.03f, 48), 0, {}, {0, 0, 90});
    disc.Add(Mesh::Cylinder(0.2f, 0.036f, 24), 1, {}, {0, 0, 90});  // the clamping washer
    for (int i = 0; i < teeth; ++i) {
        const float a = 360.0f * static_cast<float>(i) / static_cast<float>(teeth);
        disc.Add(Mesh::Box({0.035f, 0.09f, 0.07f}), 1, Quaternion::Euler(a, 0, 0) * Vector3{0, r, 0}, {a + 30, 0, 0});
    }
    Shape(rt, "Disc", disc.Take(), kBladeMaterials[n % 6], blade)->GetComponent<MeshRenderer>()->materials.push_back(
        Mat("darkSteel"));
    Shape(rt, "Hub", Mesh::Cylinder(0.12f, 0.08f, 16), "darkSteel", root, {0, 0, kBite}, {0, 0, 90});
    // The guard over the upper half and the arm that holds the saw.
    Shape(rt, "Guard", Mesh::Box({0.12f, r * 0.3f, r * 1.4f}), "orange", root, {0, r * 0.9f, kBite});
    Shape(rt, "Arm", Mesh::Box({0.1f, 0.1f, 1.1f + kBite}), "darkSteel", root, {0, r * 0.8f, -0.9f + kBite * 0.5f});
    // Sawdust thrown from where the teeth meet the wood, while they bite.
    GameObject* dust = Empty(rt, "SawDust", root, {0, -0.35f, kBite - 0.4f});
    auto* ps = dust->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    ps->loop = true;
    ps->count = 30;
    ps->duration = 0.5f;
    ps->speed = 2.5f;
    ps->size = 0.05f;
    StyleBurst(ps, ParticleSystem::Shape::Dust, {0.95f, 0.85f, 0.62f, 1}, {0.8f, 0.62f, 0.38f, 1}, 4, 0.5f, 1.5f);
    dust->SetActive(false);
    if (rig.bite) {
        rig.bite->blade = blade;
        rig.bite->sawdust = dust;
    }
    // The template is copied during the scene's start: the saw tells the aiming point who it is.
    if (rig.aim) rig.aim->saw = root;
    return root;
}

// ---- the scene -------------------------------------------------------------------------

void BuildSawScene(Runtime& rt, SawRig& wiring) {
    ShellSpec spec;
    spec.scene = "Level_4";
    spec.itemTag = "Stump";
    spec.items = {"Saw/TimeRing", "Saw/PoinRing", "Saw/StarRing", "Saw/HeartRing", "Saw/DynamiteRing"};
    spec.belt = false;
    spec.managerOnCamera = false;
    Shell shell = BuildShell(rt, spec);
    // Further back and higher than the belt modes, so the log's approach and the falling
    // end are both in view; the camera's moves are local to the rig.
    GameObject* rig = Empty(rt, "CameraRig", nullptr, {0, 1.0f, 1.5f});
    shell.camera->transform().SetParent(&rig->transform(), false);
    // Rings are dropped onto the log in front of the saw; StartRing places each one.
    shell.spawnPoint->transform().localPosition = {0, kLogY, -2.1f};

    GameObject* ground = Empty(rt, "Ground", nullptr, {0, -0.1f, 0});  // its slab is drawn with the scenery
    ground->AddComponent<BoxCollider>()->size = {30, 0.2f, 40};
    // The bench the log slides on, ending just before the saw so the cut end drops.
    // Top, guide rails, legs and the saw's stand in one mesh: painted frame and dark steel.
    const float top = kLogY - kLogRadius - 0.1f;
    models::Builder bench(2);
    bench.Add(Mesh::Box({1.3f, 0.16f, 12}), 0, {0, top, -6.9f});
    for (float x : {-0.6f, 0.6f}) bench.Add(Mesh::Box({0.08f, 0.14f, 12}), 0, {x, top + 0.15f, -6.9f});
    for (float z : {-12.4f, -7.0f, -1.5f}) {
        for (float x : {-0.5f, 0.5f}) bench.Add(Mesh::Box({0.12f, 1.3f, 0.12f}), 1, {x, 0.65f, z});
        bench.Add(Mesh::Box({1.0f, 0.08f, 0.08f}), 1, {0, 0.35f, z});
    }
    bench.Add(Mesh::Box({0.25f, 3.3f, 0.25f}), 1, {1.9f, 1.65f, -1.5f});
    bench.Add(Mesh::Box({0.7f, 0.08f, 0.7f}), 1, {1.9f, 0.04f, -1.5f});
    Shape(rt, "SawBench", bench.Take(), "beltFrame")->GetComponent<MeshRenderer>()->materials.push_back(Mat("darkSteel"));

    rt.Instantiate(kLogTemplate, {0, kLogY, -3.5f}, Quaternion::Euler(90, 0, 0));

    // Pure trigger volumes stay out of the saw's rays.
    GameObject* trigger = Empty(rt, "LogTrigger", nullptr, {0, kLogY, -4.3f});
    trigger->layer = layers::kIgnoreRaycast;
    auto* tc = trigger->AddComponent<BoxCollider>();
    tc->isTrigger = true;
    tc->size = {1.2f, 1.2f, 0.2f};
    trigger->AddComponent<SpawnLogController>()->longLog = kLogTemplate;

    GameObject* end = Empty(rt, "LogEnd", nullptr, {0, kLogY, 13.5f});
    end->layer = kNeverCarriedLayer;
    auto* endc = end->AddComponent<BoxCollider>();
    endc->isTrigger = true;
    endc->size = {2, 2, 0.6f};

    // The warning, faded in while the player waits: a red glow creeping in from the edges.
    GameObject* warning = Panel(rt, "WarningOverlay", shell.canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {1, 0, 0, 0});
    warning->GetComponent<RectTransform>()->Stretch();
    warning->GetComponent<Image>()->sprite = MakeSprite("EdgeGlow");
    warning->GetComponent<Image>()->raycastTarget = false;

    GameObject* aim = Empty(rt, "SawAim", shell.controllers, {0.95f, 2, -0.5f}, {0, -90, 0});
    auto* saw = aim->AddComponent<SawController>();
    wiring.aim = saw;
    auto* bite = aim->AddComponent<SawBite>();
    bite->saw = aim;
    wiring.bite = bite;
    saw->cameraAnim = shell.cameraAnim;
    saw->perfectAnim = shell.perfectAnim;
    saw->kickButton = shell.kickButton;
    saw->gameOverIndicator = warning->GetComponent<Image>();
    saw->capMaterial = WoodCutFace();
    saw->starParticle = kStarEffect;
    saw->clockParticle = Effect(rt, "ClockParticle", nullptr, {0, 2.1f, -0.5f}, {0.5f, 0.7f, 1, 1}, 30);
    saw->explosonParticle = Effect(rt, "ExplosionParticle", nullptr, {0, 2, -0.5f}, {1, 0.5f, 0.1f, 1}, 60);
    GameObject* fx = Empty(rt, "ItemFx", nullptr, {0.35f, 1.9f, -0.5f});
    auto* chips = fx->AddComponent<ParticleSystem>();
    chips->count = 22;
    chips->duration = 0.6f;
    StyleBurst(chips, ParticleSystem::Shape::Dust, {0.93f, 0.8f, 0.55f, 1}, {0.8f, 0.62f, 0.38f, 1}, 3, 1, 1.6f);
    saw->itemFx = chips;

    shell.manager->fullLog = kLogTemplate;
    if (shell.feedback) shell.feedback->hitPoint = {0, kLogY + kLogRadius, -0.5f};
    shell.manager->goIndecator = warning;
    shell.manager->toolTemplatePath = "Tools/Level_4/Saw_";
}

}  // namespace

void RegisterSawContent(Runtime& rt) {
    auto rig = std::make_shared<SawRig>();
    rt.RegisterTemplate(kLogTemplate, MakeLog);
    rt.RegisterTemplate("Saw/PoinRing", MakePointRing);
    rt.RegisterTemplate("Saw/TimeRing", MakeTimeRing);
    rt.RegisterTemplate("Saw/StarRing", MakeStarRing);
    rt.RegisterTemplate("Saw/HeartRing", MakeHeartRing);
    rt.RegisterTemplate("Saw/DynamiteRing", MakeDynamiteRing);
    rt.RegisterTemplate(kStarEffect, MakeStarEffect);
    for (int n = 0; n < kSawCount; ++n)
        rt.RegisterTemplate("Tools/Level_4/Saw_" + std::to_string(n), [n, rig](Runtime& r) { return MakeSaw(r, n, *rig); });
    rt.RegisterScene("Level_4", [rig](Runtime& r) { BuildSawScene(r, *rig); });
}

}  // namespace bs
