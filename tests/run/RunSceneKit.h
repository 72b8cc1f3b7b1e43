/*
 * Builds a run scene from bare objects and wires its controllers to each other by hand.
 * BuildRunScene creates the persistent services, then a canvas and a GameManager with its panels
 * and animators, then the score, star, time and store controllers; a striker or a tutorial comes
 * last because both hook into the GameManager's fields. RegisterToolTemplates is a separate call:
 * BuildRunScene only stores the template paths as strings, so a test that needs those paths to
 * resolve has to make both calls.
 */
#pragma once
// A small hand-built mode scene around the run controller, shared by the run and
// button tests: panels, hearts, belt, keepers, the star store and a tool template.
#include <initializer_list>
#include <memory>
#include <string>

#include "content/Content.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/UIController.h"
#include "platform/animation.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "run/TutorialController.h"
#include "services/Leaderboard.h"
#include "tools/ToolController.h"
#include "tools/ToolUser.h"

namespace bs::test {

// A state per trigger, entered from any state when the trigger is set, so the state
// an animator sits in tells which trigger it got last.
inline AnimatorControllerPtr TriggerStates(std::initializer_list<const char*> triggers) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "triggers";
    c->states.push_back({"Idle", nullptr, 1});
    c->defaultState = "Idle";
    for (const char* t : triggers) {
        c->parameters.push_back({t, AnimatorParameter::Type::Trigger, 0});
        c->states.push_back({t, nullptr, 1});
        // Trigger and target state share one name, so setting IsDown leaves the animator in the
        // state IsDown. No transition leads back to Idle, so the last state stays readable.
        c->transitions.push_back({"", t, {{t, AnimatorCondition::Mode::If, 0}}, false, 1});
    }
    return c;
}

// Each call builds a controller of its own, so two animators given the same trigger names still
// share no states or parameters.
inline Animator* AddTriggerAnimator(GameObject* o, std::initializer_list<const char*> triggers) {
    auto* a = o->AddComponent<Animator>();
    a->runtimeAnimatorController = TriggerStates(triggers);
    return a;
}

// A null parent makes a root object. The active flag is set before the caller adds components, so
// the Slider on SlowMoSlider joins an object that is already inactive.
inline GameObject* Child(Runtime& rt, const char* name, GameObject* parent = nullptr, bool active = true) {
    GameObject* o = rt.CreateObject(name, parent);
    o->SetActive(active);
    return o;
}

// With both flags left false, BuildRunScene sets neither a tutorial nor the GameManager's
// toolController.
struct RunSceneOptions {
    bool tutorial = false;  // a TutorialController in the scene
    bool striker = false;   // a ToolUser striking into empty space
};

// Tool templates "Tools/Axe_0" and "Tools/Axe_1": an animated tool with "IsKick".
inline void RegisterToolTemplates(Runtime& rt) {
    for (int i = 0; i < 2; ++i) {
        std::string name = "Axe_" + std::to_string(i);
        // The name is captured by value: the local string ends with each loop pass, while the
        // factory can run later.
        rt.RegisterTemplate("Tools/" + name, [name](Runtime& r) {
            GameObject* tool = r.CreateObject(name);
            auto c = std::make_shared<AnimatorController>();
            // A Bool with a single state and no transitions: a test can read IsKick back, but
            // setting it never moves the animator out of Rest.
            c->parameters.push_back({"IsKick", AnimatorParameter::Type::Bool, 0});
            c->states.push_back({"Rest", nullptr, 1});
            tool->AddComponent<Animator>()->runtimeAnimatorController = c;
            tool->AddComponent<ToolController>();
            return tool;
        });
    }
    rt.RegisterTemplate("Logs/FullLog", [](Runtime& r) { return r.CreateObject("FullLog"); });
}

inline void BuildRunScene(Runtime& rt, const std::string& scene, RunSceneOptions opt = {}) {
    BuildPersistentServices(rt);
    rt.CreateObject("Leaderboard")->AddComponent<Leaderboard>();

    GameObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<RectTransform>()->Stretch();

    auto* gm = rt.CreateObject("GameManager")->AddComponent<GameManager>();
    gm->sceneName = scene;
    gm->conveyorSpeed = 2.0f;
    gm->animStopTime = 0.5f;
    gm->currentItemTag = "Stump";
    // Only a prefix, completed by an index: 1 gives Tools/Axe_1, the second template registered
    // above.
    gm->toolTemplatePath = "Tools/Axe_";
    gm->fullLog = "Logs/FullLog";
    gm->heart = Child(rt, "Heart", canvas, false);
    gm->bigHeart = Child(rt, "BigHeart", canvas, false);
    gm->spawnController = Child(rt, "Spawner");
    gm->uiPanel = Child(rt, "UiPanel", canvas);
    gm->starsInGame = {Child(rt, "StarsInGame0", canvas), Child(rt, "StarsInGame1", canvas)};
    gm->cameraAnim = AddTriggerAnimator(Child(rt, "Camera"), {"IsUp", "IsDown", "IsBeside"});
    gm->pausePanelAnim = AddTriggerAnimator(Child(rt, "PauseSlide", canvas), {"IsUp", "IsDown"});
    gm->gameOverPanelAnim = AddTriggerAnimator(Child(rt, "GameOverSlide", canvas), {"IsUp", "IsDown"});
    gm->noMoneyAnim = {AddTriggerAnimator(Child(rt, "NoMoney0", canvas), {"NoMoney"}),
                       AddTriggerAnimator(Child(rt, "NoMoney1", canvas), {"NoMoney"})};
    // The panels start hidden, while the slide animators sit on separate objects that stay active.
    gm->pausePanel = Child(rt, "PausePanel", canvas, false);
    gm->gameOverPanel = Child(rt, "GameOverPanel", canvas, false);
    gm->goIndecator = Child(rt, "GoIndecator", canvas);
    gm->kickButton = Child(rt, "KickButton", canvas);
    gm->soundImage = Child(rt, "SoundImage", canvas)->AddComponent<Image>();
    gm->musicImage = Child(rt, "MusicImage", canvas)->AddComponent<Image>();
    GameObject* mount = Child(rt, "ToolMount");
    // Three different non-zero coordinates, so a tool placed at the mount can be told from one
    // left at the origin.
    mount->transform().localPosition = {1, 2, 3};
    gm->toolTransform = mount;

    auto* ui = rt.CreateObject("UIController")->AddComponent<UIController>();
    gm->uiController = ui;

    rt.CreateObject("ScoreController")->AddComponent<ScoreController>();
    auto* stars = rt.CreateObject("StarController")->AddComponent<StarController>();
    stars->adsButtons = {Child(rt, "AdsButton0", canvas), Child(rt, "AdsButton1", canvas)};
    stars->Panel_double_coins = Child(rt, "Panel_double_coins", canvas, false);
    auto* slow = rt.CreateObject("TimeController")->AddComponent<TimeController>();
    slow->slowMoSlider = Child(rt, "SlowMoSlider", canvas, false)->AddComponent<Slider>();

    auto* store = rt.CreateObject("StorePanelController")->AddComponent<StorePanelController>();
    store->starStore = Child(rt, "StarStore", canvas, false);
    store->islandsAnim = AddTriggerAnimator(Child(rt, "Islands", canvas), {"IsUp2", "IsDown2"});
    store->swipeController = Child(rt, "IslandsPanel", canvas)->AddComponent<SwipeController>();

    // No field here keeps these two, so code that needs them has to look them up in the scene.
    Child(rt, "Conveyor1");
    Child(rt, "Conveyor2");

    if (opt.striker) {
        auto* striker = rt.CreateObject("StrikePoint")->AddComponent<ToolUser>();
        striker->woodBeside = Child(rt, "WoodBeside", nullptr, false);
        gm->toolController = striker;
    }

    if (opt.tutorial) {
        auto* t = rt.CreateObject("TutorialController")->AddComponent<TutorialController>();
        t->stopTime = {100.0f, 100.0f};
        // The tutorial gets the GameManager's own button, spawner and panel, not copies, so
        // switching one of them on or off through either controller shows in both.
        t->kickButton = gm->kickButton;
        t->nomalGameControllers = {gm->spawnController, gm->uiPanel};
    }
}

}  // namespace bs::test
