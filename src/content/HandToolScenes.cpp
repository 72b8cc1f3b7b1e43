// The hand-tool mode scenes: axe ("Level_1"), hammer ("Level_2"), pickaxe ("Level_3")
// and dishes ("Level_5"), with their item and tool templates.
//
// Layout (world units): the belt's top is at y = 1 and runs along z towards the player,
// who looks from +z. Items drop at z = -5.5, the tool strikes at z = 0 from the right,
// its ray running along -x at y = 1.25 so that it meets nothing but an item under the
// tool. The game-over zone waits at z = 3.5, and a clearing strip on layer 12 at z = 5.5
// removes whatever rode past.
#include "content/HandToolScenes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "content/MenuTemplates.h"
#include "content/Models.h"
#include "platform/log.h"
#include "content/RunShell.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/UIController.h"
#include "run/ConveyorMoveController.h"
#include "run/GameManager.h"
#include "run/ModeScenes.h"
#include "run/ScoreController.h"
#include "run/SpawnController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "run/TutorialController.h"
#include "tools/DestroyController.h"
#include "tools/DishesRotator.h"
#include "tools/ForceController.h"
#include "tools/GameOverZone.h"
#include "tools/GroundController.h"
#include "tools/ItemController.h"
#include "tools/Nail.h"
#include "tools/ShadowController.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"
#include "tools/WaffleController.h"

namespace bs {
namespace {

using namespace kit;
using namespace run_scene;

constexpr float kStrikeHeight = 1.25f;

// Item meshes are made once and shared by every copy.
MeshPtr Shared(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }


// ---- item templates ------------------------------------------------------------------

GameObject* MakeStump(Runtime& rt) {
    // Lying along z, so the blade's cut measures its length along z.
    static const MeshPtr mesh = Shared(models::Stump(0.34f, 1.0f, 64));
    GameObject* o = Model(rt, "Stump", mesh, {"bark", "woodCap"}, nullptr, {}, {90, 0, 0});
    o->tag = "Stump";
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = 0.34f;
    c->height = 1.0f;
    Body(o, 3, true);
    o->AddComponent<ItemController>();
    return o;
}

// A sliver split off a log: squared at the foot, torn into ragged points at the top, inside
// the collider's box.
Mesh SplinterMesh() {
    return models::Extrude({{-0.07f, -0.25f}, {0.065f, -0.25f}, {0.07f, -0.05f}, {0.055f, 0.12f}, {0.045f, 0.2f},
                            {0.03f, 0.25f}, {0.01f, 0.17f}, {-0.01f, 0.23f}, {-0.03f, 0.14f}, {-0.05f, 0.19f},
                            {-0.065f, 0.06f}},
                           0.13f, 0.012f);
}

GameObject* MakeSplinter(Runtime& rt) {
    static const MeshPtr mesh = Shared(SplinterMesh());
    GameObject* o = Model(rt, "Splinter", mesh, {"chip"}, nullptr, {}, {0, 0, 12});
    o->tag = "Splinter";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.14f, 0.5f, 0.16f};
    Body(o, 0.5f, true);
    o->AddComponent<ItemController>();
    return o;
}

GameObject* MakeNail(Runtime& rt) {
    static const MeshPtr mesh = Shared(models::Nail());
    GameObject* o = Model(rt, "Nail", mesh, {"steel"});
    o->tag = "Nail";
    // Deeper than the nail along z, so a blow has a fair window as it rides past.
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.3f, 0.6f, 0.4f};
    auto* n = o->AddComponent<Nail>();
    n->nailColl = c;
    n->nailRB = Body(o, 1, true);
    return o;
}

GameObject* MakeStone(Runtime& rt, const std::string& name, float radius) {
    // A few shapes of each size, taken in turn, so no two stones in a row look alike.
    constexpr int kVariants = 4;
    static std::map<float, std::vector<MeshPtr>> shapes;
    static int next = 0;
    auto& made = shapes[radius];
    if (made.empty())
        for (int i = 0; i < kVariants; ++i) made.push_back(Shared(models::Rock(radius, i)));
    GameObject* o = Model(rt, name, made[static_cast<size_t>(next++ % kVariants)], {"stone"});
    o->tag = "Rock";
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = radius * 0.9f;
    Crushable(rt, o, c, "stone", radius, 4);
    return o;
}

GameObject* MakePlate(Runtime& rt) {
    // Standing on its rim, facing the player.
    static const MeshPtr mesh = Shared(models::Plate(32)), rimMesh = Shared(models::PlateRim());
    GameObject* o = Model(rt, "Plate", mesh, {"china"}, nullptr, {}, {90, 0, 0});
    o->tag = "Rock";
    GameObject* rim = Model(rt, "Rim", rimMesh, {"chinaBlue"}, o);
    // Deeper along the belt than the plate itself, so a blow has a fair window.
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.84f, 0.5f, 0.84f};
    // The rim goes with the plate when it breaks.
    Crushable(rt, o, c, "china", 0.4f, 1)->fullElement = rim;
    // Each plate stands on its rim facing a way of its own.
    o->AddComponent<DishesRotator>()->rotateDirection = {90, 0, 1};
    return o;
}

GameObject* MakeBowl(Runtime& rt) {
    static const MeshPtr mesh = Shared(models::Bowl());
    GameObject* o = Model(rt, "Bowl", mesh, {"china", "chinaBlue"});
    o->tag = "Rock";
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = 0.3f;
    // A band on one side, so its turn shows.
    Crushable(rt, o, c, "china", 0.3f, 1)->fullElement =
        Shape(rt, "Band", Mesh::Box({0.3f, 0.04f, 0.05f}), "china", o, {0, 0.04f, 0.28f});
    o->AddComponent<DishesRotator>()->rotateDirection = {0, 1, 0};
    return o;
}

// A waffle standing on its edge. It rides the belt like a dish; knocked off the belt (or
// dropped past its end) it lands on the ground, layer 16, where it comes loose from the
// belt segment and settles.
GameObject* MakeWaffle(Runtime& rt) {
    const Vector3 size{0.66f, 0.66f, 0.14f};
    static const MeshPtr mesh = Shared(models::Waffle(size)), grid = Shared(models::WaffleGrid(size));
    GameObject* o = Model(rt, "Waffle", mesh, {"waffle"});
    o->tag = "Rock";
    GameObject* grooves = Empty(rt, "Grooves", o);
    Model(rt, "Grid", grid, {"waffleRidge"}, grooves);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = size;
    DestroyController* dc = Crushable(rt, o, c, "chip", 0.35f, 0.6f);
    dc->fullElement = grooves;
    // A little larger than the waffle, so it meets the surface it lies on.
    auto* touch = o->AddComponent<BoxCollider>();
    touch->isTrigger = true;
    touch->size = size + Vector3{0.06f, 0.06f, 0.06f};
    o->AddComponent<WaffleController>()->waffleRB = {dc->cupRB};
    return o;
}

GameObject* MakeCup(Runtime& rt) {
    static const MeshPtr mesh = Shared(models::Cup()), handle = Shared(models::CupHandle());
    GameObject* o = Model(rt, "Cup", mesh, {"china"});
    o->tag = "Cup";
    Model(rt, "Handle", handle, {"china"}, o);
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = 0.2f;
    c->height = 0.42f;
    Body(o, 0.5f, true);
    o->AddComponent<ItemController>();
    return o;
}

void RegisterItemTemplates(Runtime& rt) {
    rt.RegisterTemplate("Items/Clock", MakeClock);
    rt.RegisterTemplate("Items/Star", MakeStar);
    rt.RegisterTemplate("Items/Heart", MakeHeart);
    rt.RegisterTemplate("Items/Dynamite", MakeDynamite);
    rt.RegisterTemplate("Items/Stump", MakeStump);
    rt.RegisterTemplate("Items/Splinter", MakeSplinter);
    rt.RegisterTemplate("Items/Nail", MakeNail);
    rt.RegisterTemplate("Items/Stone", [](Runtime& r) { return MakeStone(r, "Stone", 0.34f); });
    rt.RegisterTemplate("Items/BigStone", [](Runtime& r) { return MakeStone(r, "BigStone", 0.42f); });
    rt.RegisterTemplate("Items/Plate", MakePlate);
    rt.RegisterTemplate("Items/Bowl", MakeBowl);
    rt.RegisterTemplate("Items/Cup", MakeCup);
    rt.RegisterTemplate("Items/Waffle", MakeWaffle);
}

// ---- tool templates ------------------------------------------------------------------

struct ToolKind {
    const char* scene;
    const char* prefix;  // template path prefix; the tool number follows
    const char* name;
    int count;
    int mode;  // the store's mode number, whose tool models these are
};

const ToolKind kTools[] = {
    {"Level_1", "Tools/Level_1/Axe_", "Axe", 11, 0},
    {"Level_2", "Tools/Level_2/Hammer_", "Hammer", 11, 1},
    {"Level_3", "Tools/Level_3/Pickaxe_", "Pickaxe", 10, 2},
    {"Level_5", "Tools/Level_5/Breaker_", "Breaker", 11, 4},
};

// The store's model of the tool, turned into the swing's frame: the handle out along z from
// the pivot, the head's edge facing down (-y), where the blow lands.
const menu_content::HeldTool& SwungTool(int mode, int n) {
    static std::map<std::pair<int, int>, menu_content::HeldTool> made;
    auto it = made.find({mode, n});
    if (it != made.end()) return it->second;
    menu_content::HeldTool held = menu_content::HeldToolModel(mode, n);
    if (held.mesh) {
        Mesh m = *held.mesh;
        auto turn = [](Vector3 v) { return Vector3{-v.z, -v.x, v.y}; };
        for (auto& v : m.vertices) v = turn(v);
        for (auto& v : m.normals) v = turn(v);
        held.mesh = Shared(std::move(m));
    }
    return made[{mode, n}] = held;
}

// The swing: wind up, strike at 0.2 s (the Cut), come back. Idle -> Swing while
// "IsKick" is set; a swing always finishes.
AnimatorControllerPtr SwingMachine() {
    static AnimatorControllerPtr machine = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "ToolSwing";
        c->parameters.push_back({"IsKick", AnimatorParameter::Type::Bool, 0});
        auto idle = Clip("Idle", 1.0f, {Track(AnimatedProperty::LocalEulerX, {{0, -25}}, "Pivot")});
        auto swing = Clip("Swing", 0.36f,
                          {Track(AnimatedProperty::LocalEulerX, {{0, -25}, {0.12f, -75}, {0.2f, 55}, {0.36f, -25}},
                                 "Pivot")},
                          {{0.04f, "PlayWaitAudio", ""}, {0.2f, "Cut", ""}, {0.2f, "PlayKickAudio", ""}});
        c->states = {{"Idle", idle, 1}, {"Swing", swing, 1}};
        c->defaultState = "Idle";
        c->transitions.push_back({"Idle", "Swing", {{"IsKick", AnimatorCondition::Mode::If, 0}}, false, 1});
        c->transitions.push_back({"Swing", "Idle", {}, true, 1});
        return c;
    }();
    return machine;
}

// What a mode scene hands the copies of its tool: the scene's pusher, and the striking
// point that pushes through the tool.
struct ToolRig {
    Ref<GameObject> pusher;
    Ref<ToolUser> user;
};

void RegisterToolTemplates(Runtime& rt, const std::shared_ptr<ToolRig>& rig) {
    for (const ToolKind& kind : kTools) {
        for (int n = 0; n < kind.count; ++n) {
            std::string name = std::string(kind.name) + "_" + std::to_string(n);
            rt.RegisterTemplate(kind.prefix + std::to_string(n), [name, n, mode = kind.mode, rig](Runtime& r) {
                GameObject* root = r.CreateObject(name);
                root->AddComponent<Animator>()->runtimeAnimatorController = SwingMachine();
                auto* tc = root->AddComponent<ToolController>();
                tc->force = rig->pusher;
                if (rig->user) rig->user->toolController = tc;
                GameObject* pivot = Empty(r, "Pivot", root, {}, {-25, 0, 0});
                const menu_content::HeldTool& held = SwungTool(mode, n);
                if (held.mesh) {
                    GameObject* model = Empty(r, "Model", pivot);
                    model->AddComponent<MeshFilter>()->mesh = held.mesh;
                    model->AddComponent<MeshRenderer>()->materials = held.materials;
                } else {
                    Log("HandToolScenes: нет модели инструмента " + name + ", простая рукоять");
                    Shape(r, "Handle", Mesh::Cylinder(0.045f, 0.9f, 10), "handle", pivot, {0, 0, 0.45f}, {90, 0, 0});
                }
                return root;
            });
        }
    }
}

// ---- the scene -------------------------------------------------------------------------

struct ModeSpec {
    const char* scene;
    const char* itemTag;
    std::vector<std::string> items;  // clock, item, star, heart, dynamite, further items
    bool rotated;
    const char* tutorialHint;
};

const ModeSpec kModes[] = {
    {"Level_1", "Stump", {"Items/Clock", "Items/Stump", "Items/Star", "Items/Heart", "Items/Dynamite", "Items/Splinter"},
     false, "按住按钮劈开木桩！"},
    {"Level_2", "Nail", {"Items/Clock", "Items/Nail", "Items/Star", "Items/Heart", "Items/Dynamite"}, false,
     "按住按钮敲钉子！"},
    {"Level_3", "Rock",
     {"Items/Clock", "Items/Stone", "Items/Star", "Items/Heart", "Items/Dynamite", "Items/BigStone"}, true,
     "按住按钮敲碎石头！"},
    {"Level_5", "Rock",
     // Entries 8 and 9 are placed by the spawner: a waffle 1.2 behind the spawn point, and
     // one dropped from 1 above it.
     {"Items/Clock", "Items/Plate", "Items/Star", "Items/Heart", "Items/Dynamite", "Items/Bowl", "Items/Cup",
      "Items/Plate", "Items/Waffle", "Items/Waffle"},
     false, "按住按钮打碎盘子！"},
};

const ToolKind& ToolOf(const std::string& scene) {
    for (const ToolKind& k : kTools)
        if (scene == k.scene) return k;
    return kTools[0];
}

// What flies off an ordinary hit: wood chips, the nail's and the stone's sparks, china shards.
void StyleHit(ParticleSystem* ps, const std::string& scene) {
    using S = ParticleSystem::Shape;
    if (scenes::IsAxe(scene)) {
        StyleBurst(ps, S::Chip, {0.93f, 0.8f, 0.55f, 1}, {0.45f, 0.3f, 0.16f, 1}, 9.8f, 1, 0.8f);
        ps->speed = 3.5f;
        ps->size = 0.12f;
    } else if (scenes::IsDishes(scene)) {
        StyleBurst(ps, S::Shard, {0.97f, 0.97f, 1, 1}, {0.35f, 0.55f, 0.9f, 1}, 9.8f, 1, 0.6f);
        ps->speed = 4;
    } else {
        // Metal on metal and steel on stone: hot sparks, a little grey grit among them.
        StyleBurst(ps, S::Spark, {1, 0.8f, 0.3f, 1}, {0.7f, 0.7f, 0.68f, 1}, 5, 1, 0.2f);
        ps->speed = 5;
        ps->size = 0.07f;
    }
}

// The bonus bursts: a shower of stars, soft blue for the clock, pink for the heart, fire for the blast.
void StyleFx(ToolUser* user) {
    using S = ParticleSystem::Shape;
    auto of = [](const Ref<GameObject>& o) { return o ? o->GetComponent<ParticleSystem>() : nullptr; };
    StyleBurst(of(user->starParticle), S::Star, {1, 0.85f, 0.1f, 1}, {1, 1, 0.8f, 1}, 3, 1, 0.5f);
    StyleBurst(of(user->clockParticle), S::Dust, {0.5f, 0.75f, 1, 1}, {1, 1, 1, 1}, 0.5f, 1, 1.5f);
    StyleBurst(of(user->heartParticle), S::Square, {1, 0.3f, 0.4f, 1}, {1, 0.8f, 0.85f, 1}, 2, 1, 0.4f);
    StyleBurst(of(user->explosonParticle), S::Dust, {1, 0.55f, 0.1f, 1}, {0.25f, 0.22f, 0.2f, 1}, 1, 1, 2.5f);
}

void BuildScene(Runtime& rt, const ModeSpec& mode, ToolRig& rig) {
    const ToolKind& tool = ToolOf(mode.scene);
    ShellSpec spec;
    spec.scene = mode.scene;
    spec.itemTag = mode.itemTag;
    spec.items = mode.items;
    spec.rotated = mode.rotated;
    spec.tutorialHint = mode.tutorialHint;
    Shell shell = BuildShell(rt, spec);

    GameObject* toolMount = Empty(rt, "ToolTransform", nullptr, {1.05f, 1.9f, 0}, {0, -90, 0});

    GameObject* strike = Empty(rt, "StrikePoint", nullptr, {1.6f, kStrikeHeight, 0}, {0, -90, 0});
    auto* user = strike->AddComponent<ToolUser>();
    user->capMaterial = {WoodCutFace(), Mat("heartCap"), Mat("clockCap"), Mat("starCap")};
    user->clockParticle = Effect(rt, "ClockParticle", nullptr, {0, 1.6f, 0}, {0.5f, 0.7f, 1, 1}, 30);
    user->starParticle = Effect(rt, "StarParticle", nullptr, {0, 1.6f, 0}, {1, 0.85f, 0.1f, 1}, 30);
    user->heartParticle = Effect(rt, "HeartParticle", nullptr, {0, 1.6f, 0}, {1, 0.2f, 0.3f, 1}, 30);
    user->explosonParticle = Effect(rt, "ExplosionParticle", nullptr, {0, 1.5f, 0}, {1, 0.5f, 0.1f, 1}, 60);
    StyleFx(user);
    GameObject* fx = Empty(rt, "ItemFx", nullptr, {0, 1.4f, 0});
    auto* itemFx = fx->AddComponent<ParticleSystem>();
    itemFx->count = 14;
    itemFx->duration = 0.5f;
    StyleHit(itemFx, mode.scene);
    user->itemFx = itemFx;
    GameObject* beside = Shape(rt, "WoodBeside", Mesh::Box({0.5f, 0.04f, 0.3f}), "chip", nullptr, {0.4f, 1.02f, 0.2f});
    beside->SetActive(false);
    user->woodBeside = beside;

    // The tool's pusher: thrown against the broken pieces after a crush.
    GameObject* pusher = Shape(rt, "Pusher", Mesh::Sphere(0.3f, 8, 6), "shadow", nullptr, {0.3f, 1.3f, 0});
    pusher->GetComponent<MeshRenderer>()->SetEnabled(false);
    pusher->AddComponent<SphereCollider>()->radius = 0.3f;
    auto* prb = pusher->AddComponent<Rigidbody>();
    prb->isKinematic = true;
    pusher->AddComponent<ForceController>()->forceRb = prb;
    pusher->SetActive(false);
    rig.pusher = pusher;
    rig.user = user;

    // A soft blot under the tool, and a thin ring round the strike area.
    static const MeshPtr blot = Shared(Mesh::Cylinder(0.55f, 0.005f, 24));  // its top's uvs centre the soft disc
    static const MeshPtr band =
        Shared(models::Lathe({{0.5f, 0.004f}, {0.58f, 0.004f}, {0.58f, 0}, {0.5f, 0}, {0.5f, 0.004f}}, 40));
    GameObject* shadow = Model(rt, "ToolShadow", blot, {"shadow"}, nullptr, {0, kBeltTop + 0.02f, 0});
    shadow->SetActive(false);
    GameObject* ring = Model(rt, "BlackRing", band, {"ring"}, nullptr, {0, kBeltTop + 0.015f, 0});
    user->perfectAnim = shell.perfectAnim;

    auto* shadowCtl = shell.controllers->AddComponent<ShadowController>();
    shadowCtl->shadow = shadow;
    shadowCtl->blackRing = ring;

    if (scenes::IsDishes(spec.scene)) {
        shell.spawner->isFifthLevel = true;
        if (GameObject* ground = rt.Find("Ground")) ground->layer = WaffleController::kSettleLayer;
    }

    shell.manager->toolController = user;
    shell.manager->toolTemplatePath = tool.prefix;
    shell.manager->toolTransform = toolMount;
}

}  // namespace

void RegisterHandToolContent(Runtime& rt) {
    RegisterItemTemplates(rt);
    auto rig = std::make_shared<ToolRig>();
    RegisterToolTemplates(rt, rig);
    for (const ModeSpec& mode : kModes)
        rt.RegisterScene(mode.scene, [&mode, rig](Runtime& r) { BuildScene(r, mode, *rig); });
}

}  // namespace bs
