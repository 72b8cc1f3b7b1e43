#include "ads/My_GoogleAnalytics.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void My_GoogleAnalytics::Awake() {
    KeepFirstCopy(*this, Instance);
}

void My_GoogleAnalytics::Send_Score(int score, const std::string& sceneName) {
    Log("Аналитика: Send_Score " + std::to_string(score) + " " + sceneName);
}

void My_GoogleAnalytics::Status_AdMobGDPR() { Log("Аналитика: Status_AdMobGDPR"); }

void My_GoogleAnalytics::Update_StatAnalyticGDPR() { Log("Аналитика: Update_StatAnalyticGDPR"); }

void My_GoogleAnalytics::Return_CoinsOnCloud() { Log("Аналитика: Return_CoinsOnCloud"); }

void My_GoogleAnalytics::Button_Stop_Session() { Log("Аналитика: Button_Stop_Session"); }

}  // namespace bs
