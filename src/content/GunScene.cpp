// The gun mode ("Level_7"): cans, pumpkins and melons ride the belt past a gun that
// shoots across it.
//
// Layout (world units): the belt's top is at y = 1 and runs along z towards the player.
// The gun stands on the belt's right (+x) at z = -0.5 and fires along -x at y = 1.35,
// through the middle of every target and above the belt. Bullets and other pure
// triggers stay on layer 2, so neither the laser nor a strike ray meets them.
#include "content/GunScene.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "content/MenuTemplates.h"
#include "content/Models.h"
#include "content/RunShell.h"
#include "platform/log.h"
#include "run/GameManager.h"
#include "tools/Bullet.h"
#include "tools/DestroyController.h"
#include "tools/GunController.h"
#include "tools/LaserAim.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

using namespace kit;
using namespace run_scene;

constexpr int kGunCount = 6;
constexpr int kMode = 6;  // the menu's model index of the gun mode
constexpr float kAimHeight = 1.35f;
const Vector3 kGunMount{1.4f, kAimHeight, -0.5f};
constexpr float kMuzzleX = -0.44f;  // in front of the gun, towards the belt
constexpr float kBarrelSpread = 0.09f;
constexpr float kBulletRadius = 0.1f;
// With the launch force of 10000 over a 0.02 s step: 20 units a second, 0.4 a step,
// so a bullet cannot step over even the slimmest can.
constexpr float kBulletMass = 10.0f;
constexpr float kFirePeriod = 0.3f;  // one volley per firing clip at the starting pace
// The belt may carry a target at most this far between two volleys: less than a can's
// width plus the band the two bullets sweep, so nothing slips between them.
constexpr float kBeltTravelPerVolley = 0.5f;

// Colours of the gun mode's targets, beside the shared palette.
MaterialPtr Paint(const std::string& name) {
    static const std::map<std::string, Color> colours = {
        {"can", {0.86f, 0.12f, 0.14f, 1}},       {"canLid", {0.80f, 0.82f, 0.85f, 1}},
        {"pumpkin", {0.98f, 0.52f, 0.12f, 1}},   {"pumpkinPale", {0.96f, 0.78f, 0.35f, 1}},
        {"stalk", {0.30f, 0.45f, 0.15f, 1}},     {"melon", {0.16f, 0.50f, 0.20f, 1}},
        {"melonLight", {0.45f, 0.72f, 0.30f, 1}}, {"flesh", {0.95f, 0.28f, 0.32f, 1}},
        {"melonDark", {0.07f, 0.28f, 0.10f, 1}},  {"canBand", {0.97f, 0.96f, 0.92f, 1}},
        {"laser", {1.00f, 0.10f, 0.10f, 1}},
    };
    static std::map<std::string, MaterialPtr> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    auto c = colours.find(name);
    return made[name] = c != colours.end() ? MakeMaterial(name, c->second) : Mat(name);
}

GameObject* Painted(Runtime& rt, const std::string& name, Mesh mesh, const std::string& colour,
                    GameObject* parent = nullptr, Vector3 at = {}, Vector3 euler = {}) {
    GameObject* o = Shape(rt, name, std::move(mesh), "grey", parent, at, euler);
    o->GetComponent<MeshRenderer>()->SetMaterial(Paint(colour));
    return o;
}

void PaintBroken(DestroyController* dc, const std::string& colour) {
    if (!dc || !dc->smashedCup) return;
    for (auto* r : dc->smashedCup->GetComponentsInChildren<MeshRenderer>(true)) r->SetMaterial(Paint(colour));
}

// ---- targets ---------------------------------------------------------------------------

// A drinks can 0.56 tall, r 0.24: rolled metal rims over the ends, the printed label
// round its waist with a white band across it (submeshes: label, metal, band).
Mesh CanMesh() {
    models::Builder b(3);
    b.Add(models::Lathe({{0, 0.27f}, {0.2f, 0.27f}, {0.21f, 0.283f}, {0.226f, 0.28f}, {0.232f, 0.26f}, {0.24f, 0.23f}},
                        24),
          1);
    b.Add(models::Lathe({{0.24f, 0.23f}, {0.24f, -0.23f}}, 24), 0);
    b.Add(models::Lathe({{0.24f, -0.23f}, {0.232f, -0.262f}, {0.21f, -0.28f}, {0, -0.28f}}, 24), 1);
    b.Add(models::Lathe({{0.2425f, 0.07f}, {0.244f, 0.065f}, {0.244f, -0.015f}, {0.2425f, -0.02f}}, 24), 2);
    return b.Take();
}

GameObject* MakeCan(Runtime& rt) {
    static const MeshPtr mesh = std::make_shared<const Mesh>(CanMesh());
    GameObject* o = Empty(rt, "Can_1");
    o->AddComponent<MeshFilter>()->mesh = mesh;
    o->AddComponent<MeshRenderer>()->materials = {Paint("can"), Paint("canLid"), Paint("canBand")};
    o->tag = "Rock";
    GameObject* lid = Painted(rt, "Lid", Mesh::Cylinder(0.22f, 0.02f, 24), "canLid", o, {0, 0.285f, 0});
    auto* c = o->AddComponent<CylinderCollider>();
    c->radius = 0.24f;
    c->height = 0.56f;
    DestroyController* dc = Crushable(rt, o, c, "steel", 0.3f, 1);
    dc->fullElement = lid;
    PaintBroken(dc, "can");
    return o;
}

// A squat ribbed sphere; `squash` flattens it. With `stripes`, a second submesh holds the
// wavy bands of a melon's rind.
Mesh Round(float radius, float squash, float ribs, bool stripes = false) {
    Mesh m = Mesh::Sphere(radius, stripes ? 42 : 18, stripes ? 14 : 12);
    if (stripes) {
        std::vector<uint32_t> plain, band;
        const auto& tris = m.submeshes[0];
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            Vector3 c = (m.vertices[tris[i]] + m.vertices[tris[i + 1]] + m.vertices[tris[i + 2]]) * (1.0f / 3.0f);
            float a = std::atan2(c.z, c.x) + 0.12f * std::sin(c.y / radius * 8.0f);
            float k = a / (2.0f * kPi) * 7.0f;
            auto& to = k - std::floor(k) < 0.4f ? band : plain;
            to.insert(to.end(), {tris[i], tris[i + 1], tris[i + 2]});
        }
        m.submeshes = {plain, band};
    }
    for (auto& v : m.vertices) {
        v.y *= squash;
        if (ribs > 0) {
            float around = std::atan2(v.z, v.x);
            float k = 1 + ribs * std::cos(around * 8);
            v.x *= k;
            v.z *= k;
        }
    }
    return m;
}

GameObject* MakeRound(Runtime& rt, const std::string& name, float radius, float squash, float ribs,
                      const std::string& skin, const std::string& inside, bool stalk,
                      const std::string& stripe = {}) {
    GameObject* o = Painted(rt, name, Round(radius, squash, ribs, !stripe.empty()), skin);
    if (!stripe.empty()) o->GetComponent<MeshRenderer>()->materials = {Paint(skin), Paint(stripe)};
    o->tag = "Rock";
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = radius * squash;
    DestroyController* dc = Crushable(rt, o, c, "grey", radius, 3);
    if (stalk) dc->fullElement = Painted(rt, "Stalk", Mesh::Cylinder(0.04f, 0.14f, 8), "stalk", o, {0, radius * squash + 0.05f, 0});
    PaintBroken(dc, inside);
    return o;
}

// The gun mode's dynamite breaks under a bullet like any target.
GameObject* MakeShootableDynamite(Runtime& rt) {
    GameObject* o = DynamiteModel(rt);
    Crushable(rt, o, o->GetComponent<BoxCollider>(), "orange", 0.35f, 1);
    return o;
}

void RegisterTargets(Runtime& rt) {
    rt.RegisterTemplate("Items/Level_7/Can_1", MakeCan);
    rt.RegisterTemplate("Items/Level_7/Pumpkin", [](Runtime& r) {
        return MakeRound(r, "Pumpkin", 0.36f, 0.8f, 0.05f, "pumpkin", "pumpkin", true);
    });
    rt.RegisterTemplate("Items/Level_7/Pumpkin2", [](Runtime& r) {
        return MakeRound(r, "Pumpkin2", 0.3f, 0.85f, 0.06f, "pumpkinPale", "pumpkin", true);
    });
    rt.RegisterTemplate("Items/Level_7/Watermalon", [](Runtime& r) {
        return MakeRound(r, "Watermalon", 0.38f, 0.95f, 0, "melonLight", "flesh", false, "melon");
    });
    rt.RegisterTemplate("Items/Level_7/Watermalon2", [](Runtime& r) {
        return MakeRound(r, "Watermalon2", 0.3f, 1.0f, 0, "melon", "flesh", false, "melonDark");
    });
    rt.RegisterTemplate("Items/Level_7/Dynamite", MakeShootableDynamite);
}

// ---- the gun ---------------------------------------------------------------------------

// Idle until "IsKick"; the firing clip recoils and calls Shoot at its start, and plays
// again at its end for as long as "IsKick" holds.
AnimatorControllerPtr FireMachine() {
    static AnimatorControllerPtr machine = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "GunFire";
        c->parameters.push_back({"IsKick", AnimatorParameter::Type::Bool, 0});
        c->parameters.push_back({GunController::kFireRateParameter, AnimatorParameter::Type::Float, 1});
        auto idle = Clip("Idle", 1.0f, {Track(AnimatedProperty::LocalPositionX, {{0, 0}}, "Body")});
        auto fire = Clip("Fire", kFirePeriod,
                         {Track(AnimatedProperty::LocalPositionX, {{0, 0}, {0.04f, 0.09f}, {kFirePeriod, 0}}, "Body"),
                          Track(AnimatedProperty::LocalEulerZ, {{0, 0}, {0.04f, -6}, {kFirePeriod, 0}}, "Body")},
                         {{0.0f, "Shoot", ""}});
        c->states = {{"Idle", idle, 1}, {"Fire", fire, 1, GunController::kFireRateParameter}};
        c->defaultState = "Idle";
        const AnimatorCondition held{"IsKick", AnimatorCondition::Mode::If, 0};
        c->transitions.push_back({"Idle", "Fire", {held}, false, 1});
        c->transitions.push_back({"Fire", "Fire", {held}, true, 1});
        c->transitions.push_back({"Fire", "Idle", {}, true, 1});
        return c;
    }();
    return machine;
}

// The menu's model of gun n, turned to point along -x; a plain barrel when it is missing.
void GunBody(Runtime& rt, GameObject* body, int n) {
    const std::string path = menu_content::ToolModelPath(kMode, n);
    const ModelAsset* model = !path.empty() && rt.HasModel(path) ? rt.LoadModel(path) : nullptr;
    if (!model || !model->mesh) {
        Log("GunScene: нет модели " + path + ", ружьё без модели");
        Shape(rt, "Barrel", Mesh::Box({0.8f, 0.14f, 0.12f}), "darkSteel", body);
        Shape(rt, "Grip", Mesh::Box({0.12f, 0.3f, 0.1f}), "handle", body, {0.25f, -0.18f, 0});
        return;
    }
    GameObject* mesh = Empty(rt, "Model", body, {}, {0, 180, 0});
    mesh->transform().localScale = Vector3::One() * 0.9f;
    mesh->AddComponent<MeshFilter>()->mesh = model->mesh;
    auto* renderer = mesh->AddComponent<MeshRenderer>();
    renderer->materials = model->materials;
    if (renderer->materials.empty()) renderer->SetMaterial(model->material);
}

GameObject* MakeGun(Runtime& rt, int n) {
    GameObject* root = rt.CreateObject("Gun_" + std::to_string(n));
    auto* tool = root->AddComponent<ToolController>();

    GameObject* gun = Empty(rt, "GunModel", root);
    GameObject* body = Empty(rt, "Body", gun);
    GunBody(rt, body, n);
    auto* anim = gun->AddComponent<Animator>();
    anim->runtimeAnimatorController = FireMachine();
    tool->gunAnim = anim;
    auto* shooter = gun->AddComponent<GunController>();
    shooter->shootSong = MakeClip("shootSong", 0.3f);
    shooter->fireRatePerSpeed = kFirePeriod / kBeltTravelPerVolley;

    for (int i = 0; i < 2; ++i) {
        const float z = i == 0 ? -kBarrelSpread : kBarrelSpread;
        GameObject* muzzle = Empty(rt, "Muzzle" + std::to_string(i), gun, {kMuzzleX, 0, z});
        GameObject* b = Shape(rt, "Bullet" + std::to_string(i), Mesh::Sphere(0.06f, 8, 6), "gold", gun,
                              {kMuzzleX, 0, z});
        b->tag = "Bullet";
        b->layer = kIgnoreRaycastLayer;
        auto* ball = b->AddComponent<SphereCollider>();
        ball->radius = kBulletRadius;
        ball->isTrigger = true;
        auto* rb = b->AddComponent<Rigidbody>();
        rb->mass = kBulletMass;
        rb->useGravity = false;
        rb->drag = 0;
        auto* bullet = b->AddComponent<Bullet>();
        bullet->stratTransform = muzzle;
        bullet->bulletRB = rb;
        b->SetActive(false);
        shooter->bullets.push_back(b);
        shooter->bulletSpawnTransforms.push_back(muzzle);
    }

    GameObject* flash = Empty(rt, "ShootFX", gun, {kMuzzleX - 0.05f, 0, 0});
    auto* fx = flash->AddComponent<ParticleSystem>();
    StyleBurst(fx, ParticleSystem::Shape::Spark, {1, 0.85f, 0.3f, 1}, {1, 1, 0.8f, 1}, 0, 0.3f, 0.2f);
    fx->count = 10;
    fx->duration = 0.12f;
    fx->speed = 2;
    fx->size = 0.06f;
    shooter->shootFX = fx;

    GameObject* laserPos = Empty(rt, "LaserPos", gun, {kMuzzleX, 0, 0});
    auto* line = laserPos->AddComponent<LineRenderer>();
    line->startWidth = 0.025f;
    line->endWidth = 0.025f;
    line->color = {1, 0.1f, 0.1f, 0.9f};
    auto* laser = gun->AddComponent<LaserAim>();
    laser->laserLine = line;
    laser->laserPos = laserPos;
    return root;
}

void BuildScene(Runtime& rt) {
    ShellSpec spec;
    spec.scene = "Level_7";
    spec.itemTag = "Rock";
    spec.items = {"Items/Clock",
                  "Items/Level_7/Can_1",
                  "Items/Star",
                  "Items/Heart",
                  "Items/Level_7/Dynamite",
                  "Items/Level_7/Pumpkin",
                  "Items/Level_7/Watermalon",
                  "Items/Level_7/Pumpkin2",
                  "Items/Level_7/Watermalon2"};
    Shell shell = BuildShell(rt, spec);

    // The gun's post beside the belt.
    const float post = kAimHeight - 0.2f;
    Shape(rt, "GunStand", Mesh::Cylinder(0.06f, post, 12), "darkSteel", nullptr,
          {kGunMount.x + 0.1f, post * 0.5f, kGunMount.z});
    Shape(rt, "GunStandFoot", Mesh::Cylinder(0.25f, 0.05f, 20), "darkSteel", nullptr,
          {kGunMount.x + 0.1f, 0.025f, kGunMount.z});
    GameObject* mount = Empty(rt, "ToolTransform", nullptr, kGunMount);
    shell.manager->toolTemplatePath = "Tools/Level_7/Gun_";
    shell.manager->toolTransform = mount;
}

}  // namespace

void RegisterGunContent(Runtime& rt) {
    RegisterTargets(rt);
    for (int n = 0; n < kGunCount; ++n)
        rt.RegisterTemplate("Tools/Level_7/Gun_" + std::to_string(n), [n](Runtime& r) { return MakeGun(r, n); });
    rt.RegisterScene("Level_7", BuildScene);
}

}  // namespace bs
