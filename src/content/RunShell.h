#pragma once
// What every mode scene shares: the camera and light, the belt, the run's interface
// (score, stars, heart, slow motion, pause, game over, doubled stars, star store), the
// keepers on "Controllers", the run controller and the spawner; and the item templates
// that several modes use (stars, hearts, clocks, dynamite).
#include <string>
#include <vector>

#include "content/ContentKit.h"
#include "tools/Layers.h"

namespace bs {

class GameManager;
class SpawnController;
class TimeController;
class UIController;
class DestroyController;
class Collider;
class RunFeedback;

namespace run_scene {

// World layout: the belt's top is at y = 1 and runs along z towards the player, who
// looks from +z. Items drop at z = -5.5; the game-over zone waits at z = 3.6, and a
// clearing strip on layer 12 at z = 5.6 removes whatever rode past.
inline constexpr float kBeltTop = 1.0f;
inline constexpr float kSpawnZ = -5.5f;
// Two segments of this length, as far apart, slide from -L to +L: the belt then always
// lies from z -8 to z 8, under every drop point (the dishes mode drops waffles 1.2
// behind the spawn point, slow motion drops items 2 behind it) and past the clearing
// strip, and a segment's jump back lands behind every drop point instead of on an item
// that just fell there.
inline constexpr float kSegmentLength = 16.0f;
inline constexpr int kClearingLayer = layers::kClearing;
inline constexpr float kChunkMass = 0.1f;  // a broken item's chunk

inline const Color kWhite{1, 1, 1, 1};
inline const Color kShade{0, 0, 0, 0.55f};
inline const Color kButton{0.98f, 0.62f, 0.12f, 1};
inline const Color kGhost{1, 1, 1, 0};  // hit-tested, not drawn

struct ShellSpec {
    std::string scene;
    std::string itemTag;             // the run controller's current item tag
    std::vector<std::string> items;  // the spawner's slots: clock, item, star, heart, dynamite, more
    bool rotated = false;            // the spawner turns items at random
    bool belt = true;                // the two moving belt segments, game-over zone and clearing strip
    const char* tutorialHint = nullptr;  // a tutorial on the first run, with this hint
    bool tapControl = false;         // the strike area taps (TapButton) instead of holding
    bool managerOnCamera = true;     // the run controller on the camera, whose clips call PlayLoseSong
    float spawnerMinTime = 1.0f;
    Vector3 cameraPosition{0, 4.3f, 5.6f};
    Vector3 cameraEuler{28, 180, 0};
};

struct Shell {
    GameObject* camera = nullptr;
    Animator* cameraAnim = nullptr;
    GameObject* canvas = nullptr;
    GameObject* uiPanel = nullptr;
    GameObject* kickButton = nullptr;
    GameObject* spawnPoint = nullptr;
    GameObject* controllers = nullptr;  // "Controllers": score, stars, slow motion
    SpawnController* spawner = nullptr;
    GameManager* manager = nullptr;
    UIController* ui = nullptr;
    TimeController* slowMotion = nullptr;
    Animator* perfectAnim = nullptr;  // "IsPerfect" pops the perfect text
    RunFeedback* feedback = nullptr;  // the marks and pops of the run; set its hit point per mode
};

Shell BuildShell(Runtime& rt, const ShellSpec& spec);

// Slides a stretched panel in from below ("IsUp") and out again ("IsDown").
AnimatorControllerPtr PanelSlide(const std::vector<std::string>& shownOnRise = {}, float drop = 1920);
AnimatorControllerPtr NoMoneyShake();
// A burst effect, inactive until shown.
GameObject* Effect(Runtime& rt, const std::string& name, GameObject* parent, Vector3 at, Color color, int count);

// Gives a burst its look (drawing only).
void StyleBurst(ParticleSystem* ps, ParticleSystem::Shape shape, Color color, Color color2, float gravity,
                float spread, float sizeEnd);
// The end-grain face a cut through wood shows.
MaterialPtr WoodCutFace();

// Items shared by modes.
GameObject* BrokenModel(Runtime& rt, GameObject* item, const std::string& material, float size);
DestroyController* Crushable(Runtime& rt, GameObject* item, Collider* collider, const std::string& brokenMaterial,
                             float size, float mass);
GameObject* MakeStar(Runtime& rt);
GameObject* MakeHeart(Runtime& rt);
GameObject* MakeClock(Runtime& rt);
GameObject* MakeDynamite(Runtime& rt);
// The dynamite's sticks, fuse, band and box collider, before any reaction is given.
GameObject* DynamiteModel(Runtime& rt);

}  // namespace run_scene
}  // namespace bs
