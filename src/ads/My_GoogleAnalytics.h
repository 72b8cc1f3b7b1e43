#pragma once
// The analytics hooks: one operation per event, called at the moment it happens.
// Each returns at once; the event goes to the local event log ("events.log" in the data
// folder) unless the player has refused analytics.
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "services/EventLog.h"

namespace bs {

class My_GoogleAnalytics : public Component {
public:
    static inline InstanceSlot<My_GoogleAnalytics> Instance{"My_GoogleAnalytics"};

    void Awake() override;

    // The run's final score and its scene, when the game-over score screen is shown.
    void Send_Score(int score, const std::string& sceneName);
    // The advert consent as the scene loader hands over to the main menu.
    void Status_AdMobGDPR();
    // The advert consent just submitted on the menu's consent panel.
    void Update_StatAnalyticGDPR();
    void Return_CoinsOnCloud();
    void Button_Stop_Session();

private:
    void Record(std::string_view name, const EventArgs& args, const std::string& debugLine);
    EventArgs AdsConsent();

    std::unique_ptr<EventLog> log_;  // opened on the first recorded event
};

}  // namespace bs
