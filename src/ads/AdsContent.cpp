/*
 * Builds the objects behind adverts, analytics and consent. The service objects get their
 * identifiers from the deployment constants; the consent buttons reach the GDPR controller by
 * operation name rather than by direct method calls.
 */
#include "ads/AdsContent.h"

#include <string>

#include "ads/ADManager.h"
#include "ads/Deployment.h"
#include "ads/GDPR.h"
#include "ads/My_GoogleAnalytics.h"
#include "ads/Start_Admob.h"
#include "content/Splash.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace bs {

void BuildAdsServices(Runtime& rt) {
    rt.BeginConstruction();
    auto* admob = rt.CreateObject("Start_Admob")->AddComponent<Start_Admob>();
    // The ids must be in place before Start_Go sends the first video request, 2.5 seconds after
    // Start.
    admob->id_banner_android = deployment::kIdBannerAndroid;
    admob->id_inter_android = deployment::kIdInterAndroid;
    admob->id_android_reward = deployment::kIdAndroidReward;
    admob->id_banner_ios = deployment::kIdBannerIos;
    admob->id_inter_ios = deployment::kIdInterIos;
    admob->id_ios_reward = deployment::kIdIosReward;

    rt.CreateObject("ADManager")->AddComponent<ADManager>();
    rt.CreateObject("My_GoogleAnalytics")->AddComponent<My_GoogleAnalytics>();
    rt.EndConstruction();
}

void BuildConsentScene(Runtime& rt) {
    rt.BeginConstruction();
    auto* gdpr = rt.CreateObject("GDPR")->AddComponent<GDPR>();

    BuildSplash(rt);
    GameObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>();

    struct ConsentButton {
        const char* name;
        float y;
    };
    // Centres lie 200 units apart and each button is 150 high, which leaves a gap of 50.
    for (ConsentButton b : {ConsentButton{"YesButton", -300}, ConsentButton{"NoButton", -500},
                            ConsentButton{"SubmitButton", -700}}) {
        GameObject* o = rt.CreateObject(b.name, canvas);
        auto* rect = o->AddComponent<RectTransform>();
        rect->anchoredPosition = {0, b.y};
        rect->sizeDelta = {600, 150};
        // The scene hands over at once: its one frame is the splash, its keys stay unseen.
        o->AddComponent<Image>()->color = {1, 1, 1, 0};
        auto* button = o->AddComponent<Button>();
        // The object's name doubles as the operation name, so it must match one that GDPR::Awake
        // defines. The listener keeps its own string and tests the reference in case the
        // controller is gone.
        button->onClick.AddListener([target = Ref<GDPR>(gdpr), op = std::string(b.name)] {
            if (target) target->CallOperation(op, {});
        });
    }
    rt.EndConstruction();
}

}  // namespace bs
