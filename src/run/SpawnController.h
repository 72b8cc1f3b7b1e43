#pragma once
// The item spawner of a mode scene: a spawn loop that follows the fixed schedule with
// random fill-ins, and a speed-up loop that raises the run's belt speed every 15 s.
// Both loops run while the spawner's object is active and restart on every activation.
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/time.h"

namespace bs {

class SpawnController : public Component {
public:
    // By role: 0 clock, 1 ordinary item, 2 star, 3 heart, 4 dynamite, 5+ more ordinary
    // items. Resource paths of templates.
    std::vector<std::string> itemTemplates;
    Ref<GameObject> itemsSpawnTransform;  // the single spawn point; used whenever present
    std::vector<Ref<GameObject>> itemsSpawnTransforms;

private:
    int startItemsCounter = 0;

public:
    bool rotated = false;
    // Extra seconds on every spawn interval: 1.2 during slow motion.
    static inline ClassWide<float> spawnOffset{0.0f};
    float minSpawnTime = 1.0f;

private:
    std::string currentSceneName;

public:
    bool isFifthLevel = false;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    // The spawn loop and the speed-up loop; started by activation.
    Routine SpawnItem();
    Routine IncreaseSpeed();
    // A random entry number in [0, number of templates).
    int GenerateRandomItem();

    // Spawns made in this scene (cycling 4..60 after the 61st).
    int StartItemsCounter() const { return startItemsCounter; }

private:
    // Entry for the next spawn, schedule and overrides applied; advances the counter.
    int ChooseEntry();
    void PlaceItem(GameObject& item, int entry, bool slowMo);
    void PlayWarning(int entry);
};

}  // namespace bs
