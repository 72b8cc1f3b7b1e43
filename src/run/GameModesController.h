#pragma once
// The application-wide holder of the selected game mode (stored as "GameMode").
#include "platform/scene.h"

namespace bs {

class GameModesController : public Component {
public:
    static inline InstanceSlot<GameModesController> Instanse{"GameModesController"};
    int currentGameMode = 0;  // 0..6 a mode, 7 the menu's coming-soon page

    // The selected mode: the holder's, or the stored "GameMode" when there is no holder.
    // Not range-checked: each caller decides what an unknown mode does.
    static int SelectedMode(Runtime& rt);

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    // Selects a mode and stores it under "GameMode" and "StartingPage".
    void ChangeMode(int modeCount);
};

}  // namespace bs
