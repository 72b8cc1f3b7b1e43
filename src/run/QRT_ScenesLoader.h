#pragma once
// The application-wide scene loader: mode and menu loads pass through the advert
// controller, which then loads the pending scene through Forced_LoadScene.
#include <string>

#include "platform/scene.h"

namespace bs {

class QRT_ScenesLoader : public Component {
public:
    static inline InstanceSlot<QRT_ScenesLoader> Instance{"QRT_ScenesLoader"};

    void Awake() override;

    // With statusShowInter the load goes through the advert hand-off; a name other than
    // "MainMenu" and "Level_1".."Level_8" then loads nothing.
    void Load_Scene(const std::string& scene_name, bool statusShowInter);
    // Replaces the current scene at the end of this frame.
    void Forced_LoadScene(const std::string& name_sceneForLoad);

private:
    void HandOffTime();
    void HandOffDefault();
};

}  // namespace bs
