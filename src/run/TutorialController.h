#pragma once
// The first-run tutorial of a hand-tool mode: the normal run stays off, two items ride
// in and stop under the tool, and the second strike switches the normal run on.
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

class TutorialController : public Component {
public:
    std::vector<Ref<GameObject>> nomalGameControllers;  // off during the tutorial
    Ref<GameObject> tutorialImage;
    Ref<GameObject> kickButton;
    std::string item;  // template path of the tutorial item
    Ref<GameObject> spawnTransform;
    // May be absent: hidden while the tutorial runs, shown when the normal run begins.
    Ref<GameObject> pauseButton;
    // Set by every call of the kick-button handler, press or release.
    static inline ClassWide<bool> isTotorialKick{false};

private:
    int tutorialTapCounter = 0;

public:
    // 0: seconds from the scene start to the first stop; 1: from the first strike to the second.
    std::vector<float> stopTime;

    void Start() override;
    void Update() override;
    void Fields(FieldVisitor& v) override;

    void CurrentMode(bool isActive);
    void CreateItem();
    void StopConveyor();
    void MoveConveyor();

    // True from a tutorial start until its last strike in this visit of the scene.
    bool IsTutorialRunning() const { return running; }

private:
    std::string SceneName() const;
    float StopTime(size_t entry) const;

    bool running = false;
};

}  // namespace bs
