#include "ads/My_GoogleAnalytics.h"

#include "ads/Status_Scene.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/web.h"

namespace bs {

void My_GoogleAnalytics::Awake() {
    KeepFirstCopy(*this, Instance);
}

// The consent is read at each event, so a change takes effect from the next one.
void My_GoogleAnalytics::Record(std::string_view name, const EventArgs& args, const std::string& debugLine) {
    Runtime& rt = runtime();
    if (!Status_Scene::Inst(rt).GetAcces_GoogleAnlGDPR()) {
        // No arguments here: a refusal keeps them off the debug log too.
        Log("Аналитика: " + std::string(name) + " не записано, аналитика запрещена");
        return;
    }
    Log(debugLine);
    if (!log_) {
        // Without a data folder the log says so once and drops the events.
        Web* web = rt.web();
        log_ = std::make_unique<EventLog>(web ? web->persistentDataPath() : std::string());
    }
    log_->Append(rt.clock().Now(), name, args);
}

EventArgs My_GoogleAnalytics::AdsConsent() {
    return {{"ads_consent", Status_Scene::Inst(runtime()).GetAcces_GDPR() ? "allowed" : "refused"}};
}

void My_GoogleAnalytics::Send_Score(int score, const std::string& sceneName) {
    Record("Send_Score", {{"score", std::to_string(score)}, {"scene", sceneName}},
           "Аналитика: Send_Score " + std::to_string(score) + " " + sceneName);
}

void My_GoogleAnalytics::Status_AdMobGDPR() {
    Record("Status_AdMobGDPR", AdsConsent(), "Аналитика: Status_AdMobGDPR");
}

void My_GoogleAnalytics::Update_StatAnalyticGDPR() {
    Record("Update_StatAnalyticGDPR", AdsConsent(), "Аналитика: Update_StatAnalyticGDPR");
}

void My_GoogleAnalytics::Return_CoinsOnCloud() { Record("Return_CoinsOnCloud", {}, "Аналитика: Return_CoinsOnCloud"); }

void My_GoogleAnalytics::Button_Stop_Session() { Record("Button_Stop_Session", {}, "Аналитика: Button_Stop_Session"); }

}  // namespace bs
