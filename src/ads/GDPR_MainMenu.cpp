/*
 * Connects the consent panel to the stored choice: Start copies it from Status_Scene into the
 * toggle, and SubmitButton writes it back and reports it to analytics. Moving the toggle alone
 * stores nothing.
 */
#include "ads/GDPR_MainMenu.h"

#include "ads/Deployment.h"
#include "ads/My_GoogleAnalytics.h"
#include "ads/Status_Scene.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void GDPR_MainMenu::Awake() {
    Instance = this;
    DefineOperation("SubmitButton", [this](std::string_view) { SubmitButton(); });
    DefineOperation("OpenPrivacePolicy", [this](std::string_view) { OpenPrivacePolicy(); });
}

// Setting the toggle from the stored choice is not a change by the player: no listeners.
void GDPR_MainMenu::Start() {
    if (!toggle_AdMob) {
        Log("GDPR_MainMenu: нет toggle_AdMob, панель согласия не показывает выбор");
        return;
    }
    toggle_AdMob->SetIsOn(Status_Scene::Inst(runtime()).Admob_statusGDPR, false);
}

void GDPR_MainMenu::SubmitButton() {
    if (!toggle_AdMob) {
        Log("GDPR_MainMenu: нет toggle_AdMob, согласие не изменено");
        return;
    }
    // Stored before analytics is told, because that event reads the consent back from
    // Status_Scene. Without an analytics object the choice is still stored.
    Status_Scene::Inst(runtime()).SetAcces_GDPR(toggle_AdMob->isOn);
    if (My_GoogleAnalytics::Instance)
        My_GoogleAnalytics::Instance->Update_StatAnalyticGDPR();
    else
        Log("GDPR_MainMenu: нет My_GoogleAnalytics, аналитика не узнает о согласии");
}

void GDPR_MainMenu::OpenPrivacePolicy() { runtime().device().OpenURL(deployment::kPrivacyPolicyUrl); }

}  // namespace bs
