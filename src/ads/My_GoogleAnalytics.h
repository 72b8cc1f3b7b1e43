#pragma once
// The analytics hooks: one operation per event, called at the moment it happens.
// Each returns at once and sends nothing by itself.
#include <string>

#include "platform/scene.h"

namespace bs {

class My_GoogleAnalytics : public Component {
public:
    static inline InstanceSlot<My_GoogleAnalytics> Instance{"My_GoogleAnalytics"};

    void Awake() override;

    // The run's final score and its scene, when the game-over score screen is shown.
    void Send_Score(int score, const std::string& sceneName);
    void Status_AdMobGDPR();
    void Update_StatAnalyticGDPR();
    void Return_CoinsOnCloud();
    void Button_Stop_Session();
};

}  // namespace bs
