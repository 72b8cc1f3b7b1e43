// The hand-tool mode scenes: axe ("Level_1"), hammer ("Level_2"), pickaxe ("Level_3")
// and dishes ("Level_5"), with their item and tool templates.
//
// Layout (world units): the belt's top is at y = 1 and runs along z towards the player,
// who looks from +z. Items drop at z = -5.5, the tool strikes at z = 0 from the right,
// its ray running along -x at y = 1.25 so that it meets nothing but an item under the
// tool. The game-over zone waits at z = 3.5, and a clearing strip on layer 12 at z = 5.5
// removes whatever rode past.
#include "content/HandToolScenes.h"

#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "menu/PressedSwipeDisabler.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/UIController.h"
#include "run/ConveyorMoveController.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/SpawnController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "run/TutorialController.h"
#include "tools/DestroyController.h"
#include "tools/ForceController.h"
#include "tools/GameOverZone.h"
#include "tools/GroundController.h"
#include "tools/ItemController.h"
#include "tools/Nail.h"
#include "tools/ShadowController.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs {
namespace {

using namespace kit;

constexpr float kBeltTop = 1.0f;
constexpr float kSpawnZ = -5.5f;
constexpr float kStrikeHeight = 1.25f;
constexpr float kSegmentLength = 12.0f;
constexpr int kClearingLayer = 12;

const Color kWhite{1, 1, 1, 1};
const Color kShade{0, 0, 0, 0.55f};
const Color kButton{0.98f, 0.62f, 0.12f, 1};
// The strike area covers the lower screen: hit-tested, but not drawn.
const Color kGhost{1, 1, 1, 0};

// ---- item templates ------------------------------------------------------------------

// A few loose chunks shown when an item is crushed.
GameObject* BrokenModel(Runtime& rt, GameObject* item, const std::string& material, float size) {
    GameObject* broken = Empty(rt, "Broken", item);
    const Vector3 offsets[] = {{-0.5f, 0.2f, -0.4f}, {0.5f, 0.1f, 0.3f}, {0.1f, 0.5f, -0.1f},
                               {-0.3f, -0.3f, 0.5f}, {0.4f, -0.4f, -0.5f}};
    int i = 0;
    for (Vector3 o : offsets) {
        float s = size * (0.35f + 0.08f * static_cast<float>(i % 3));
        float turn = static_cast<float>(i + 1);
        Shape(rt, "Chunk" + std::to_string(i), Mesh::Box({s, s * 0.8f, s}), material, broken, o * size,
              {17.0f * turn, 31.0f * turn, 0});
        ++i;
    }
    broken->SetActive(false);
    return broken;
}

// A crushable item: its own mesh and collider, a body, and the broken model.
DestroyController* Crushable(Runtime& rt, GameObject* item, Collider* collider, const std::string& brokenMaterial,
                             float size, float mass) {
    auto* dc = item->AddComponent<DestroyController>();
    dc->cupRB = Body(item, mass, true);
    dc->fullCupMesh = item->GetComponent<MeshRenderer>();
    dc->fullCupCollide = collider;
    dc->smashedCup = BrokenModel(rt, item, brokenMaterial, size);
    return dc;
}

GameObject* MakeStar(Runtime& rt) {
    GameObject* o = Shape(rt, "Star", StarMesh(0.42f, 0.2f, 0.16f), "star");
    o->tag = "Star";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.8f, 0.4f};
    Crushable(rt, o, c, "star", 0.4f, 1);
    return o;
}

GameObject* MakeHeart(Runtime& rt) {
    GameObject* o = Shape(rt, "Heart", HeartMesh(0.8f, 0.2f), "heart");
    o->tag = "Heart";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.75f, 0.4f};
    Crushable(rt, o, c, "heart", 0.4f, 1);
    return o;
}

GameObject* MakeClock(Runtime& rt) {
    // A dial facing the player: a flat cylinder turned onto its edge.
    Mesh dial = Merge(Mesh::Cylinder(0.36f, 0.14f, 32), Mesh::Box({0.05f, 0.02f, 0.25f}), {0, 0.08f, 0.08f});
    GameObject* o = Shape(rt, "Clock", std::move(dial), "clock", nullptr, {}, {90, 0, 0});
    o->tag = "Clock";
    Shape(rt, "Rim", Mesh::Cylinder(0.4f, 0.1f, 32), "clockRim", o);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.8f, 0.4f, 0.8f};
    Crushable(rt, o, c, "clockRim", 0.4f, 1);
    return o;
}

GameObject* MakeDynamite(Runtime& rt) {
    Mesh sticks = Mesh::Cylinder(0.09f, 0.6f, 12);
    sticks = Merge(sticks, Mesh::Cylinder(0.09f, 0.6f, 12), {0.17f, 0, 0});
    sticks = Merge(sticks, Mesh::Cylinder(0.09f, 0.6f, 12), {-0.17f, 0, 0});
    GameObject* o = Shape(rt, "Dynamite", std::move(sticks), "dynamite");
    o->tag = "Dynamite";
    Shape(rt, "Fuse", Mesh::Cylinder(0.02f, 0.25f, 6), "fuse", o, {0, 0.42f, 0});
    Shape(rt, "Band", Mesh::Box({0.56f, 0.08f, 0.2f}), "fuse", o);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.55f, 0.6f, 0.3f};
    Body(o, 1, true);
    o->AddComponent<ItemController>();
    return o;
}

GameObject* MakeStump(Runtime& rt) {
    // Lying along z, so the blade's cut measures its length along z.
    GameObject* o = Shape(rt, "Stump", Mesh::Cylinder(0.34f, 1.0f, 64), "wood", nullptr, {}, {90, 0, 0});
    o->tag = "Stump";
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = 0.34f;
    c->height = 1.0f;
    Body(o, 3, true);
    o->AddComponent<ItemController>();
    return o;
}

GameObject* MakeSplinter(Runtime& rt) {
    GameObject* o = Shape(rt, "Splinter", Mesh::Box({0.14f, 0.5f, 0.16f}), "chip", nullptr, {}, {0, 0, 12});
    o->tag = "Splinter";
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.14f, 0.5f, 0.16f};
    Body(o, 0.5f, true);
    o->AddComponent<ItemController>();
    return o;
}

GameObject* MakeNail(Runtime& rt) {
    Mesh nail = Merge(Mesh::Cylinder(0.05f, 0.55f, 12), Mesh::Cylinder(0.13f, 0.05f, 16), {0, 0.3f, 0});
    GameObject* o = Shape(rt, "Nail", std::move(nail), "steel");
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
    Mesh rock = Mesh::Sphere(radius, 10, 7);
    for (auto& v : rock.vertices) v.y *= 0.8f;  // a little flattened, so it sits still
    GameObject* o = Shape(rt, name, std::move(rock), "stone");
    o->tag = "Rock";
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = radius * 0.9f;
    Crushable(rt, o, c, "stone", radius, 4);
    return o;
}

GameObject* MakePlate(Runtime& rt) {
    // Standing on its rim, facing the player.
    GameObject* o = Shape(rt, "Plate", Mesh::Cylinder(0.42f, 0.08f, 40), "china", nullptr, {}, {90, 0, 0});
    o->tag = "Rock";
    Shape(rt, "Rim", Mesh::Cylinder(0.43f, 0.06f, 40), "chinaBlue", o);
    // Deeper along the belt than the plate itself, so a blow has a fair window.
    auto* c = o->AddComponent<BoxCollider>();
    c->size = {0.84f, 0.5f, 0.84f};
    Crushable(rt, o, c, "china", 0.4f, 1);
    return o;
}

GameObject* MakeBowl(Runtime& rt) {
    Mesh bowl = Mesh::Sphere(0.3f, 16, 8);
    for (auto& v : bowl.vertices) v.y = v.y < 0 ? v.y * 0.8f : v.y * 0.35f;
    GameObject* o = Shape(rt, "Bowl", std::move(bowl), "chinaBlue");
    o->tag = "Rock";
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = 0.3f;
    Crushable(rt, o, c, "china", 0.3f, 1);
    return o;
}

GameObject* MakeCup(Runtime& rt) {
    GameObject* o = Shape(rt, "Cup", Mesh::Cylinder(0.18f, 0.42f, 24), "china");
    o->tag = "Cup";
    Shape(rt, "Handle", Mesh::Box({0.06f, 0.22f, 0.12f}), "china", o, {0.22f, 0, 0});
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
}

// ---- tool templates ------------------------------------------------------------------

struct ToolKind {
    const char* scene;
    const char* prefix;  // template path prefix; the tool number follows
    const char* name;
    int count;
    Mesh (*head)(int n);
};

const char* const kHeadMaterials[] = {"steel", "darkSteel", "gold", "chinaBlue", "heart", "star"};

Mesh AxeHead(int n) { return Mesh::Box({0.1f, 0.34f + 0.02f * static_cast<float>(n % 4), 0.42f}); }
Mesh HammerHead(int n) { return Mesh::Box({0.2f + 0.01f * static_cast<float>(n % 3), 0.2f, 0.46f}); }
Mesh PickaxeHead(int n) { return Mesh::Box({0.08f, 0.1f, 0.8f + 0.03f * static_cast<float>(n % 3)}); }
Mesh BreakerHead(int n) { return Mesh::Sphere(0.16f + 0.01f * static_cast<float>(n % 4), 12, 8); }

const ToolKind kTools[] = {
    {"Level_1", "Tools/Level_1/Axe_", "Axe", 11, AxeHead},
    {"Level_2", "Tools/Level_2/Hammer_", "Hammer", 11, HammerHead},
    {"Level_3", "Tools/Level_3/Pickaxe_", "Pickaxe", 10, PickaxeHead},
    {"Level_5", "Tools/Level_5/Breaker_", "Breaker", 11, BreakerHead},
};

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

void RegisterToolTemplates(Runtime& rt) {
    for (const ToolKind& kind : kTools) {
        for (int n = 0; n < kind.count; ++n) {
            std::string name = std::string(kind.name) + "_" + std::to_string(n);
            rt.RegisterTemplate(kind.prefix + std::to_string(n), [name, n, head = kind.head](Runtime& r) {
                GameObject* root = r.CreateObject(name);
                root->AddComponent<Animator>()->runtimeAnimatorController = SwingMachine();
                auto* tc = root->AddComponent<ToolController>();
                // The pusher and the striking point are scene objects: the copy wires them.
                // The pusher rests inactive, out of Find's sight.
                for (GameObject* o : r.AllObjects())
                    if (o->name == "Pusher" && o->GetComponent<ForceController>()) tc->force = o;
                GameObject* pivot = Empty(r, "Pivot", root, {}, {-25, 0, 0});
                float length = 0.9f + 0.03f * static_cast<float>(n % 4);
                Shape(r, "Handle", Mesh::Cylinder(0.045f, length, 10), "handle", pivot, {0, 0, length * 0.5f},
                      {90, 0, 0});
                Shape(r, "Head", head(n), kHeadMaterials[n % 6], pivot, {0, 0, length});
                if (auto* user = r.FindObjectOfType<ToolUser>()) user->toolController = tc;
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
     {"Items/Clock", "Items/Plate", "Items/Star", "Items/Heart", "Items/Dynamite", "Items/Bowl", "Items/Cup"}, false,
     "按住按钮打碎盘子！"},
};

const ToolKind& ToolOf(const std::string& scene) {
    for (const ToolKind& k : kTools)
        if (scene == k.scene) return k;
    return kTools[0];
}

// Slides a stretched panel in from below ("IsUp") and out again ("IsDown").
AnimatorControllerPtr PanelSlide(const std::vector<std::string>& shownOnRise = {}) {
    std::vector<AnimationTrack> up = {
        Track(AnimatedProperty::AnchoredPositionY, {{0, -1920}, {0.35f, 0}})};
    for (auto& path : shownOnRise) up.push_back(Track(AnimatedProperty::Active, {{0, 0}, {0.4f, 1}}, path));
    auto c = std::make_shared<AnimatorController>();
    c->name = "PanelSlide";
    c->parameters = {{"IsUp", AnimatorParameter::Type::Trigger, 0}, {"IsDown", AnimatorParameter::Type::Trigger, 0}};
    c->states = {{"Idle", nullptr, 1},
                 {"Rise", Clip("Rise", 0.45f, std::move(up)), 1},
                 {"Shown", nullptr, 1},
                 {"Fall", Clip("Fall", 0.35f, {Track(AnimatedProperty::AnchoredPositionY, {{0, 0}, {0.35f, -1920}})}),
                  1}};
    c->defaultState = "Idle";
    // Once risen the panel stops writing its pose, so its buttons can be hidden.
    c->transitions = {{"", "Rise", {{"IsUp", AnimatorCondition::Mode::If, 0}}, false, 1},
                      {"Rise", "Shown", {}, true, 1},
                      {"", "Fall", {{"IsDown", AnimatorCondition::Mode::If, 0}}, false, 1}};
    return c;
}

AnimatorControllerPtr CameraMoves() {
    const Vector3 rest{0, 4.3f, 5.6f};
    auto move = [&](const char* name, Vector3 from, Vector3 to, std::vector<AnimationEvent> events = {}) {
        return Clip(name, 0.5f,
                    {Track(AnimatedProperty::LocalPositionX, {{0, from.x}, {0.5f, to.x}}),
                     Track(AnimatedProperty::LocalPositionY, {{0, from.y}, {0.5f, to.y}}),
                     Track(AnimatedProperty::LocalPositionZ, {{0, from.z}, {0.5f, to.z}})},
                    std::move(events));
    };
    const Vector3 up = rest + Vector3{0, 0.8f, 0.6f};
    const Vector3 beside = rest + Vector3{0.9f, 0, 0};
    auto kick = Clip("Kick", 0.2f, {Track(AnimatedProperty::LocalPositionY, {{0, rest.y}, {0.08f, rest.y - 0.08f}, {0.2f, rest.y}})});
    return TriggerMachine("Camera", {{"IsUp", move("Up", rest, up)},
                                     {"IsDown", move("Down", up, rest)},
                                     {"IsBeside", move("Beside", rest, beside, {{0.15f, "PlayLoseSong", ""}})},
                                     {"IsKick", kick}});
}

AnimatorControllerPtr NoMoneyShake() {
    return TriggerMachine(
        "NoMoney", {{"NoMoney", Clip("Shake", 0.4f,
                                     {Track(AnimatedProperty::LocalScaleX, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}}),
                                      Track(AnimatedProperty::LocalScaleY, {{0, 1}, {0.1f, 1.3f}, {0.2f, 0.9f}, {0.4f, 1}})})}});
}

AnimatorControllerPtr PerfectPop() {
    return TriggerMachine(
        "Perfect", {{"IsPerfect", Clip("Pop", 1.0f,
                                       {Track(AnimatedProperty::Active, {{0, 1}, {0.9f, 1}, {1.0f, 0}}, "PerfectText"),
                                        Track(AnimatedProperty::LocalScaleX, {{0, 0.4f}, {0.2f, 1.2f}, {0.3f, 1}}),
                                        Track(AnimatedProperty::LocalScaleY, {{0, 0.4f}, {0.2f, 1.2f}, {0.3f, 1}})})}});
}

GameObject* Effect(Runtime& rt, const std::string& name, GameObject* parent, Vector3 at, Color color, int count) {
    GameObject* o = Empty(rt, name, parent, at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = true;
    ps->color = color;
    ps->count = count;
    ps->duration = 0.8f;
    o->SetActive(false);
    return o;
}

void BuildBelt(Runtime& rt) {
    GameObject* ground = Shape(rt, "Ground", Mesh::Box({30, 0.2f, 40}), "ground", nullptr, {0, -0.1f, 0});
    ground->AddComponent<BoxCollider>()->size = {30, 0.2f, 40};
    ground->AddComponent<GroundController>();
    Shape(rt, "BeltFrame", Mesh::Box({2.5f, 0.75f, 22}), "beltFrame", nullptr, {0, 0.42f, 0});

    GameObject* restart = Empty(rt, "RestartPos", nullptr, {0, kBeltTop - 0.1f, 0});
    for (int i = 0; i < 2; ++i) {
        std::string name = "Conveyor" + std::to_string(i + 1);
        float z = i == 0 ? -kSegmentLength * 0.5f : kSegmentLength * 0.5f;
        GameObject* seg = Shape(rt, name, Mesh::Box({2.2f, 0.2f, kSegmentLength}), "belt", nullptr,
                                {0, kBeltTop - 0.1f, z});
        seg->tag = "Conveyor";
        seg->AddComponent<BoxCollider>()->size = {2.2f, 0.2f, kSegmentLength};
        auto* rb = seg->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        // Slats, so the motion shows.
        for (int s = 0; s < 8; ++s)
            Shape(rt, "Slat" + std::to_string(s), Mesh::Box({2.2f, 0.02f, 0.12f}), "darkSteel", seg,
                  {0, 0.105f, -kSegmentLength * 0.5f + 0.75f + 1.5f * static_cast<float>(s)});
        auto* move = seg->AddComponent<ConveyorMoveController>();
        move->restartPos = restart;
        move->zMoveLimit = kSegmentLength;
        move->zRestartPod = kSegmentLength;
    }

    // Pure trigger volumes stay on layer 2, out of the strike's way.
    GameObject* zone = Empty(rt, "GameOverZone", nullptr, {0, 1.6f, 3.6f});
    zone->layer = kIgnoreRaycastLayer;
    auto* zc = zone->AddComponent<BoxCollider>();
    zc->isTrigger = true;
    zc->size = {2.4f, 1.4f, 0.6f};
    zone->AddComponent<GameOverZone>();

    GameObject* clearing = Empty(rt, "BeltEnd", nullptr, {0, 1.6f, 5.6f});
    clearing->layer = kClearingLayer;
    auto* cc = clearing->AddComponent<BoxCollider>();
    cc->isTrigger = true;
    cc->size = {2.4f, 1.4f, 0.6f};
}

struct SceneUi {
    GameObject* uiPanel;
    GameObject* kickButton;
    GameObject* heart;
    GameObject* bigHeart;
    std::vector<Ref<GameObject>> starsInGame;
    GameObject* pausePanel;
    GameObject* gameOverPanel;
    Image* soundImage;
    Image* musicImage;
    Text* scoreText;
    Text* starText;
    Slider* slowMo;
    GameObject* tutorialImage;
};

void BuildScene(Runtime& rt, const ModeSpec& mode) {
    const std::string scene = mode.scene;
    const ToolKind& tool = ToolOf(scene);

    // Camera, with the run controller on it: the camera's clips call PlayLoseSong.
    GameObject* camObj = Empty(rt, "Main Camera", nullptr, {0, 4.3f, 5.6f}, {28, 180, 0});
    camObj->tag = "MainCamera";
    camObj->AddComponent<Camera>()->fieldOfView = 55;
    auto* camAnim = camObj->AddComponent<Animator>();
    camAnim->runtimeAnimatorController = CameraMoves();
    Empty(rt, "Light", nullptr, {0, 6, 2}, {50, 150, 0})->AddComponent<Light>();

    BuildBelt(rt);

    GameObject* spawnPoint = Empty(rt, "SpawnPoint", nullptr, {0, 1.55f, kSpawnZ});
    GameObject* toolMount = Empty(rt, "ToolTransform", nullptr, {1.05f, 1.9f, 0}, {0, -90, 0});

    GameObject* strike = Empty(rt, "StrikePoint", nullptr, {1.6f, kStrikeHeight, 0}, {0, -90, 0});
    auto* user = strike->AddComponent<ToolUser>();
    user->capMaterial = {Mat("woodCap"), Mat("heartCap"), Mat("clockCap"), Mat("starCap")};
    user->clockParticle = Effect(rt, "ClockParticle", nullptr, {0, 1.6f, 0}, {0.5f, 0.7f, 1, 1}, 30);
    user->starParticle = Effect(rt, "StarParticle", nullptr, {0, 1.6f, 0}, {1, 0.85f, 0.1f, 1}, 30);
    user->heartParticle = Effect(rt, "HeartParticle", nullptr, {0, 1.6f, 0}, {1, 0.2f, 0.3f, 1}, 30);
    user->explosonParticle = Effect(rt, "ExplosionParticle", nullptr, {0, 1.5f, 0}, {1, 0.5f, 0.1f, 1}, 60);
    GameObject* fx = Empty(rt, "ItemFx", nullptr, {0, 1.4f, 0});
    auto* itemFx = fx->AddComponent<ParticleSystem>();
    itemFx->color = {0.9f, 0.8f, 0.6f, 1};
    itemFx->count = 12;
    itemFx->duration = 0.4f;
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

    GameObject* shadow = Shape(rt, "ToolShadow", Mesh::Cylinder(0.45f, 0.01f, 24), "shadow", nullptr,
                               {0, kBeltTop + 0.02f, 0});
    shadow->SetActive(false);
    GameObject* ring = Shape(rt, "BlackRing", Mesh::Cylinder(0.55f, 0.005f, 24), "shadow", nullptr,
                             {0, kBeltTop + 0.015f, 0});

    // ---- interface
    GameObject* canvas = MakeCanvas(rt, "Canvas");
    SceneUi ui{};
    ui.uiPanel = rt.CreateObject("UIPanel", canvas);
    ui.uiPanel->AddComponent<RectTransform>()->Stretch();
    ui.scoreText = Label(rt, "ScoreText", ui.uiPanel, {0.5f, 1}, {0, -170}, {600, 170}, "0", 130);
    GameObject* starIcon = Panel(rt, "StarIcon", ui.uiPanel, {1, 1}, {-300, -140}, {90, 90}, {1, 0.84f, 0.1f, 1});
    ui.starText = Label(rt, "StarText", ui.uiPanel, {1, 1}, {-140, -140}, {200, 100}, "0", 70);
    ui.starsInGame = {starIcon, &ui.starText->gameObject()};
    Button* pauseButton = MakeButton(rt, "PauseButton", ui.uiPanel, {0, 1}, {130, -140}, {150, 150}, kShade, "II", 70);
    ui.heart = Panel(rt, "HeartIcon", ui.uiPanel, {0, 1}, {310, -140}, {110, 100}, {0.9f, 0.12f, 0.22f, 1}, false);
    GameObject* sliderObj = Panel(rt, "SlowMoSlider", ui.uiPanel, {0.5f, 1}, {0, -320}, {640, 36}, kShade, false);
    ui.slowMo = sliderObj->AddComponent<Slider>();
    ui.slowMo->maxValue = 300;
    GameObject* fill = Panel(rt, "Fill", sliderObj, {0, 0.5f}, {0, 0}, {640, 36}, {0.4f, 0.7f, 1, 1});
    fill->GetComponent<RectTransform>()->pivot = {0, 0.5f};
    ui.slowMo->fillRect = fill->GetComponent<RectTransform>();

    Button* kick = MakeButton(rt, "KickButton", canvas, {0.5f, 0}, {0, 380}, {1080, 760}, kGhost);
    ui.kickButton = &kick->gameObject();
    ui.bigHeart = Panel(rt, "BigHeart", canvas, {0.5f, 0.5f}, {0, 100}, {420, 380}, {0.9f, 0.12f, 0.22f, 1}, false);
    ui.bigHeart->GetComponent<Image>()->raycastTarget = false;
    ui.tutorialImage = Panel(rt, "TutorialImage", canvas, {0.5f, 0}, {0, 900}, {760, 220}, kShade, false);
    ui.tutorialImage->GetComponent<Image>()->raycastTarget = false;
    Label(rt, "TutorialText", ui.tutorialImage, {0.5f, 0.5f}, {}, {740, 200}, mode.tutorialHint, 60);
    GameObject* perfect = rt.CreateObject("Perfect", canvas);
    Place(perfect, {0.5f, 0.5f}, {0, 420}, {700, 160});
    GameObject* perfectText = rt.CreateObject("PerfectText", perfect);
    perfectText->AddComponent<RectTransform>()->Stretch();
    Label(rt, "PerfectLabel", perfectText, {0.5f, 0.5f}, {}, {700, 160}, "完美！", 110, {1, 0.9f, 0.2f, 1});
    perfectText->SetActive(false);
    auto* perfectAnim = perfect->AddComponent<Animator>();
    perfectAnim->runtimeAnimatorController = PerfectPop();
    user->perfectAnim = perfectAnim;

    // Pause panel.
    ui.pausePanel = Panel(rt, "PausePanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.7f}, false);
    ui.pausePanel->GetComponent<RectTransform>()->Stretch();
    auto* pauseAnim = ui.pausePanel->AddComponent<Animator>();
    pauseAnim->runtimeAnimatorController = PanelSlide();
    Label(rt, "PauseTitle", ui.pausePanel, {0.5f, 0.5f}, {0, 520}, {800, 200}, "暂停", 140);
    Button* resume = MakeButton(rt, "ResumeButton", ui.pausePanel, {0.5f, 0.5f}, {0, 180}, {560, 170}, kButton, "继续");
    Button* home = MakeButton(rt, "HomeButton", ui.pausePanel, {0.5f, 0.5f}, {0, -40}, {560, 170}, kButton, "主页");
    Button* sound = MakeButton(rt, "SoundButton", ui.pausePanel, {0.5f, 0.5f}, {-150, -280}, {170, 170}, kButton);
    Button* music = MakeButton(rt, "MusicButton", ui.pausePanel, {0.5f, 0.5f}, {150, -280}, {170, 170}, kButton);
    ui.soundImage = sound->gameObject().GetComponent<Image>();
    ui.musicImage = music->gameObject().GetComponent<Image>();

    // Game-over panel.
    ui.gameOverPanel = Panel(rt, "GameOverPanel", canvas, {0.5f, 0.5f}, {}, {1080, 1920}, {0, 0, 0, 0.75f}, false);
    ui.gameOverPanel->GetComponent<RectTransform>()->Stretch();
    GameObject* go = ui.gameOverPanel;
    Label(rt, "GameOverTitle", go, {0.5f, 0.5f}, {0, 700}, {900, 180}, "游戏结束", 120);
    Text* goScore = Label(rt, "GameOverScoreText", go, {0.5f, 0.5f}, {0, 500}, {700, 200}, "0", 170);
    Text* bestScore = Label(rt, "BestScoreText", go, {0.5f, 0.5f}, {0, 340}, {800, 110}, "最高分 0", 64);
    GameObject* highScore = rt.CreateObject("HighScore", go);
    Label(rt, "HighScoreText", highScore, {0.5f, 0.5f}, {0, 620}, {600, 100}, "新纪录！", 70, {1, 0.85f, 0.2f, 1});
    highScore->SetActive(false);
    Text* runStars = Label(rt, "RunStarsText", go, {0.5f, 0.5f}, {0, 200}, {700, 100}, "+0", 80, {1, 0.84f, 0.1f, 1});
    Text* allStars = Label(rt, "AllStarsText", go, {0.5f, 0.5f}, {0, 90}, {700, 100}, "x 0", 64);
    Button* cont = MakeButton(rt, "ContinueButton", go, {0.5f, 0.5f}, {0, -90}, {600, 170}, kButton, "继续");
    Text* cost = Label(rt, "ContinueCostText", &cont->gameObject(), {0.5f, 0}, {0, -50}, {400, 80}, "20", 56,
                       {1, 0.84f, 0.1f, 1});
    cont->gameObject().SetActive(false);
    Button* x2 = MakeButton(rt, "X2StarsButton", go, {0.5f, 0.5f}, {-160, -290}, {300, 150}, {0.3f, 0.8f, 0.3f, 1},
                            "双倍星星", 48);
    GameObject* x2hint = rt.CreateObject("X2Hint", go);
    Label(rt, "X2HintText", x2hint, {0.5f, 0.5f}, {-160, -390}, {400, 70}, "看视频", 44);
    x2->gameObject().SetActive(false);
    x2hint->SetActive(false);
    Button* leaderboard =
        MakeButton(rt, "LeaderboardButton", go, {0.5f, 0.5f}, {180, -290}, {300, 150}, kButton, "排行榜", 48);
    Button* home2 = MakeButton(rt, "HomeButton2", go, {0.5f, 0.5f}, {-160, -520}, {300, 150}, kButton, "主页", 56);
    Button* restart = MakeButton(rt, "RestartButton", go, {0.5f, 0.5f}, {180, -520}, {300, 150}, kButton, "重新开始", 48);
    auto* goAnim = go->AddComponent<Animator>();
    goAnim->runtimeAnimatorController = PanelSlide({"X2StarsButton", "X2Hint"});

    GameObject* doubleCoins = Panel(rt, "Panel_double_coins", canvas, {0.5f, 0.5f}, {}, {900, 700}, {0.1f, 0.1f, 0.2f, 0.95f}, false);
    Label(rt, "DoubleTitle", doubleCoins, {0.5f, 0.5f}, {0, 220}, {800, 120}, "双倍奖励！", 80);
    // The payout's flying stars live on the game-over screen: the payout closes this panel first.
    GameObject* money = Panel(rt, "Money", go, {0.5f, 0.5f}, {-200, 200}, {110, 110}, {1, 0.84f, 0.1f, 1});
    GameObject* doubleMoney =
        Panel(rt, "Double_Money", go, {0.5f, 0.5f}, {200, 200}, {110, 110}, {1, 0.84f, 0.1f, 1}, false);
    Text* doubleCount = Label(rt, "DoubleMoneyCount", doubleCoins, {0.5f, 0.5f}, {0, -80}, {600, 100}, "+0", 72);
    Button* closeDouble = MakeButton(rt, "CloseDoubleCoinsButton", doubleCoins, {0.5f, 0.5f}, {0, -240}, {400, 140}, kButton, "好的");

    // The star store, opened over the game-over screen when a continue cannot be paid.
    GameObject* storeRoot = rt.CreateObject("StorePanelController", canvas);
    storeRoot->AddComponent<RectTransform>()->Stretch();
    auto* store = storeRoot->AddComponent<StorePanelController>();
    GameObject* starStore = Panel(rt, "StarStore", storeRoot, {0.5f, 0.5f}, {}, {1000, 1300}, {0.12f, 0.1f, 0.25f, 0.97f}, false);
    Label(rt, "StarStoreTitle", starStore, {0.5f, 0.5f}, {0, 520}, {800, 140}, "星星商店", 90);
    Label(rt, "StarStoreHint", starStore, {0.5f, 0.5f}, {0, 200}, {860, 300}, "星星不够！\n看视频或玩游戏获得星星", 56);
    Button* closeStore = MakeButton(rt, "CloseStarStoreButton", starStore, {0.5f, 0.5f}, {0, -520}, {420, 150}, kButton, "关闭");
    auto* storeAnim = starStore->AddComponent<Animator>();
    storeAnim->runtimeAnimatorController = TriggerMachine("StarStore", {{"IsUp2", nullptr}, {"IsDown2", nullptr}});
    store->starStore = starStore;
    store->islandsAnim = storeAnim;
    auto* swipe = storeRoot->AddComponent<SwipeController>();
    swipe->storePanelController = store;
    store->swipeController = swipe;
    storeRoot->AddComponent<PressedSwipeDisabler>()->swipeControllers = {swipe};

    // ---- keepers
    GameObject* controllers = rt.CreateObject("Controllers");
    auto* score = controllers->AddComponent<ScoreController>();
    score->scoreTextInGame = ui.scoreText;
    score->scoreTextInGameOver = goScore;
    score->bestScoreText = bestScore;
    score->highScoreObject = highScore;
    score->continueButton = &cont->gameObject();
    auto* stars = controllers->AddComponent<StarController>();
    stars->starTextInGame = ui.starText;
    stars->starTextInGameOver = runStars;
    stars->allStarTextInGameOver = allStars;
    stars->continueStarCostText = cost;
    stars->adsButtons = {&x2->gameObject(), x2hint};
    stars->Money = money->GetComponent<RectTransform>();
    stars->Double_Money = doubleMoney->GetComponent<RectTransform>();
    stars->double_money_count_text = doubleCount;
    stars->Panel_double_coins = doubleCoins;
    auto* slow = controllers->AddComponent<TimeController>();
    slow->slowMoSlider = ui.slowMo;
    auto* shadowCtl = controllers->AddComponent<ShadowController>();
    shadowCtl->shadow = shadow;
    shadowCtl->blackRing = ring;

    GameObject* uiCtlObj = rt.CreateObject("UIController");
    auto* uic = uiCtlObj->AddComponent<UIController>();

    GameObject* spawnerObj = rt.CreateObject("SpawnController");
    auto* spawner = spawnerObj->AddComponent<SpawnController>();
    spawner->itemTemplates = mode.items;
    spawner->itemsSpawnTransform = spawnPoint;
    spawner->rotated = mode.rotated;
    spawner->minSpawnTime = 1.0f;

    auto* gm = camObj->AddComponent<GameManager>();
    gm->sceneName = scene;
    gm->conveyorSpeed = 2.0f;
    gm->currentItemTag = mode.itemTag;
    gm->heart = ui.heart;
    gm->bigHeart = ui.bigHeart;
    gm->spawnController = spawnerObj;
    gm->uiPanel = ui.uiPanel;
    gm->toolController = user;
    gm->starsInGame = ui.starsInGame;
    gm->cameraAnim = camAnim;
    gm->pausePanelAnim = pauseAnim;
    gm->gameOverPanelAnim = goAnim;
    auto* costShake = cost->gameObject().AddComponent<Animator>();
    costShake->runtimeAnimatorController = NoMoneyShake();
    auto* allShake = allStars->gameObject().AddComponent<Animator>();
    allShake->runtimeAnimatorController = NoMoneyShake();
    gm->noMoneyAnim = {costShake, allShake};
    gm->pausePanel = ui.pausePanel;
    gm->gameOverPanel = ui.gameOverPanel;
    gm->uiController = uic;
    gm->soundImage = ui.soundImage;
    gm->musicImage = ui.musicImage;
    gm->animStopTime = 0.6f;
    gm->kickButton = ui.kickButton;
    gm->toolTemplatePath = tool.prefix;
    gm->toolTransform = toolMount;

    GameObject* tutObj = rt.CreateObject("TutorialController");
    auto* tut = tutObj->AddComponent<TutorialController>();
    tut->nomalGameControllers = {spawnerObj};
    tut->tutorialImage = ui.tutorialImage;
    tut->kickButton = ui.kickButton;
    tut->item = mode.items[1];
    tut->spawnTransform = spawnPoint;
    // From the start until the first item is under the tool, and from the first
    // strike until the second is: the drop, then 5.5 units at the starting speed.
    tut->stopTime = {0.25f + 5.5f / 2.0f, 0.25f + 0.5f + 5.5f / 2.0f};

    // ---- buttons
    Ref<UIController> u = uic;
    kick->onPress.AddListener([u] { if (u) u->ToolKickButton(true); });
    kick->onRelease.AddListener([u] { if (u) u->ToolKickButton(false); });
    for (Button* b : {pauseButton, resume}) b->onClick.AddListener([u] { if (u) u->PauseButton(); });
    for (Button* b : {home, home2}) b->onClick.AddListener([u] { if (u) u->LoadSceneButton("MainMenu"); });
    restart->onClick.AddListener([u, scene] { if (u) u->LoadSceneButton(scene); });
    Ref<Image> si = ui.soundImage, mi = ui.musicImage;
    sound->onClick.AddListener([u, si] { if (u && si) u->SoundButton(si.get()); });
    music->onClick.AddListener([u, mi] { if (u && mi) u->MusicButton(mi.get()); });
    cont->onClick.AddListener([u] { if (u) u->ContinueButton(); });
    x2->onClick.AddListener([u] { if (u) u->GetX2starsButton(); });
    closeDouble->onClick.AddListener([u] { if (u) u->Close_Panel_double_coins(); });
    leaderboard->onClick.AddListener([u, scene] { if (u) u->Bt_ShowLeaderbord(scene); });
    Ref<StorePanelController> sp = store;
    closeStore->onClick.AddListener([sp] { if (sp) sp->CloseStarsStoreButton(); });
}

}  // namespace

void RegisterHandToolContent(Runtime& rt) {
    RegisterItemTemplates(rt);
    RegisterToolTemplates(rt);
    for (const ModeSpec& mode : kModes) rt.RegisterScene(mode.scene, [&mode](Runtime& r) { BuildScene(r, mode); });
}

}  // namespace bs
