#include "ads/Start_Admob.h"

#include "ads/Status_Scene.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/QRT_ScenesLoader.h"

namespace bs {
namespace {
const char* BoolText(bool b) { return b ? "true" : "false"; }
}  // namespace

void Start_Admob::Awake() {
    KeepFirstCopy(*this, Instance);
}

void Start_Admob::Start() { Invoke("Start_Go", 2.5f, [this] { Start_Go(); }); }

void Start_Admob::Start_Go() { runtime().ads().Initialize(); }

void Start_Admob::LogInterstitialState(const std::string& first, const char* second) const {
    bool loaded = interstitial && interstitial->IsLoaded();
    Log(first + BoolText(AdmobActive) + second + BoolText(loaded));
}

// The hand-offs show no interstitial of their own: only TEST_Show_Inter_default does,
// when asked, so a scene change never waits on an advert.
void Start_Admob::ShowInter_time() {
    if (interstitial) LogInterstitialState(" ************* Дал запрос на интер 1-", "   2-");
    LoadPendingScene();
}

void Start_Admob::Show_Inter_default() {
    if (interstitial) LogInterstitialState("Дал запрос на интер 3-", "   4-");
    LoadPendingScene();
}

void Start_Admob::TEST_Show_Inter_default() {
    LogInterstitialState("Дал запрос на интер 3777-", "   4-");
    if (!AdmobActive || !interstitial || !interstitial->IsLoaded()) return;
    interstitial->Show();
    m_Time = runtime().time.time;
    Status_Scene::Inst(runtime()).ADS_first_enter = false;
}

void Start_Admob::DisableAdmob() { AdmobActive = false; }

void Start_Admob::Request_Laod_new_Inter() {
    runtime().time.timeScale = 1;
    Log("ЗАПРОС НА РЕКВЕСТ ИНТЕРА !! 3-");
}

bool Start_Admob::RewardVideoIsLoaded() const { return false; }

void Start_Admob::ShowRewardVideo() { Log("Start_Admob: ShowRewardVideo, видео не показываем"); }

// The hand-off never blocks a scene change, loader or not.
void Start_Admob::LoadPendingScene() {
    const std::string scene = Status_Scene::Inst(runtime()).scene_forLoad;
    if (QRT_ScenesLoader::Instance) {
        QRT_ScenesLoader::Instance->Forced_LoadScene(scene);
        return;
    }
    Log("Start_Admob: нет загрузчика сцен, загружаю " + scene + " напрямую");
    runtime().LoadScene(scene);
}

void Start_Admob::Fields(FieldVisitor& v) {
    v.Field("id_banner_android", id_banner_android);
    v.Field("id_inter_android", id_inter_android);
    v.Field("id_android_reward", id_android_reward);
    v.Field("id_banner_ios", id_banner_ios);
    v.Field("id_inter_ios", id_inter_ios);
    v.Field("id_ios_reward", id_ios_reward);
    v.Field("adUnitId_reward", adUnitId_reward);
    v.Field("BannerAdPosition", static_cast<int>(BannerAdPosition));
    v.Field("AdmobActive", AdmobActive);
    v.Field("TimerShowInter", TimerShowInter);
    v.Field("m_Time", m_Time.get());
}

}  // namespace bs
