#pragma once
// Small hand-built mode scenes for the tool tests: the run keepers, a belt the strike
// ray cannot see, items with real colliders and meshes, and the tool's striking point.
#include <memory>
#include <string>
#include <utility>

#include "content/Content.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "tools/DestroyController.h"
#include "tools/ForceController.h"
#include "tools/Nail.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs::test {

inline constexpr float kBeltTop = 1.0f;

// The run controller and the score, star and slow-motion keepers, with the persistent
// services (sound, loader, bridge).
inline GameManager* BuildRunKeepers(Runtime& rt, const std::string& scene, const std::string& itemTag) {
    BuildPersistentServices(rt);
    auto* gm = rt.CreateObject("GameManager")->AddComponent<GameManager>();
    gm->sceneName = scene;
    gm->currentItemTag = itemTag;
    gm->conveyorSpeed = 1;
    GameObject* heart = rt.CreateObject("Heart");
    heart->SetActive(false);
    gm->heart = heart;
    GameObject* bigHeart = rt.CreateObject("BigHeart");
    bigHeart->SetActive(false);
    gm->bigHeart = bigHeart;
    rt.CreateObject("ScoreController")->AddComponent<ScoreController>();
    rt.CreateObject("StarController")->AddComponent<StarController>();
    rt.CreateObject("TimeController")->AddComponent<TimeController>();
    return gm;
}

// A static belt segment tagged "Conveyor", top at y = 1, on the layer rays ignore.
inline GameObject* BuildBelt(Runtime& rt, const char* name = "Conveyor1", int layer = kIgnoreRaycastLayer) {
    GameObject* belt = rt.CreateObject(name);
    belt->tag = "Conveyor";
    belt->layer = layer;
    belt->transform().localPosition = {0, kBeltTop - 0.5f, 0};
    belt->AddComponent<BoxCollider>()->size = {4, 1, 20};
    return belt;
}

enum class Shape { Box, Cylinder };

// A unit item resting on the belt top; crushable ones get a hidden broken model.
struct ItemParts {
    GameObject* item = nullptr;
    GameObject* smashed = nullptr;
};
inline ItemParts BuildItem(Runtime& rt, const std::string& tag, Vector3 position, Shape shape = Shape::Box) {
    ItemParts out;
    GameObject* item = rt.CreateObject(tag.empty() ? "Item" : tag);
    out.item = item;
    if (!tag.empty()) item->tag = tag;
    item->transform().localPosition = position;
    item->AddComponent<MeshFilter>()->mesh = std::make_shared<const Mesh>(
        shape == Shape::Box ? Mesh::Box({1, 1, 1}) : Mesh::Cylinder(0.5f, 1, 16));
    item->AddComponent<MeshRenderer>()->SetMaterial(MakeMaterial("item", {0.6f, 0.4f, 0.2f, 1}));
    auto* body = item->AddComponent<Rigidbody>();
    Collider* collider = nullptr;
    if (shape == Shape::Box) {
        collider = item->AddComponent<BoxCollider>();
    } else {
        auto* c = item->AddComponent<CylinderCollider>();
        c->height = 1;
        collider = c;
    }
    if (tag == "Nail") {
        auto* nail = item->AddComponent<Nail>();
        nail->nailColl = collider;
        nail->nailRB = body;
    } else {
        GameObject* smashed = rt.CreateObject("Smashed", item);
        smashed->SetActive(false);
        out.smashed = smashed;
        auto* crush = item->AddComponent<DestroyController>();
        crush->smashedCup = smashed;
        crush->fullCupMesh = item->GetComponent<MeshRenderer>();
        crush->fullCupCollide = collider;
        crush->cupRB = body;
    }
    return out;
}

// The tool: its animation receiver with a pusher far off the belt, and the striking
// point 2 units above the belt looking down, its right axis along the belt (+z).
struct ToolParts {
    ToolUser* user = nullptr;
    ToolController* controller = nullptr;
    GameObject* pusher = nullptr;
    GameObject* woodBeside = nullptr;
    Animator* perfect = nullptr;
};
inline ToolParts BuildTool(Runtime& rt, Vector3 strikePoint = {0, kBeltTop + 2, 0}) {
    ToolParts out;
    GameObject* tool = rt.CreateObject("Tool");
    out.controller = tool->AddComponent<ToolController>();

    GameObject* pusher = rt.CreateObject("Force");
    pusher->transform().localPosition = {30, 5, 0};
    auto* body = pusher->AddComponent<Rigidbody>();
    body->isKinematic = true;
    pusher->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    pusher->AddComponent<ForceController>()->forceRb = body;
    pusher->SetActive(false);
    out.controller->force = pusher;
    out.pusher = pusher;

    GameObject* point = rt.CreateObject("StrikePoint");
    point->transform().localPosition = strikePoint;
    point->transform().localRotation = Quaternion::Euler(90, -90, 0);
    auto* user = point->AddComponent<ToolUser>();
    out.user = user;
    user->toolController = out.controller;
    for (auto [field, name] : {std::pair{&ToolUser::clockParticle, "ClockFx"}, std::pair{&ToolUser::starParticle, "StarFx"},
                               std::pair{&ToolUser::heartParticle, "HeartFx"},
                               std::pair{&ToolUser::explosonParticle, "BlastFx"},
                               std::pair{&ToolUser::woodBeside, "WoodBeside"}}) {
        GameObject* fx = rt.CreateObject(name);
        fx->SetActive(false);
        user->*field = fx;
    }
    out.woodBeside = user->woodBeside.get();
    user->itemFx = rt.CreateObject("ItemFx")->AddComponent<ParticleSystem>();
    for (const char* m : {"wood", "heart", "clock", "star"}) user->capMaterial.push_back(MakeMaterial(m, {1, 1, 1, 1}));

    // A perfect strike shows as the "Perfect" state.
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"IsPerfect", AnimatorParameter::Type::Trigger}};
    controller->states = {{"Idle", nullptr}, {"Perfect", nullptr}};
    controller->transitions = {{"Idle", "Perfect", {{"IsPerfect", AnimatorCondition::Mode::If}}}};
    auto* anim = rt.CreateObject("PerfectText")->AddComponent<Animator>();
    anim->runtimeAnimatorController = controller;
    user->perfectAnim = anim;
    out.perfect = anim;
    return out;
}

}  // namespace bs::test
