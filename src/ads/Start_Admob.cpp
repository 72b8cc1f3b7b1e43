/*
 * Runs the rewarded video, a small banner and an interstitial, and passes pending scene changes
 * on. Start schedules Start_Go, which initialises the SDK, connects the video's events and
 * requests the first video; a failed load or a close schedules the next request. ShowRewardVideo
 * arms rewardDue_ and closeDue_, and the event handlers spend them, so repeated events neither pay
 * nor reload twice. Status_Scene supplies both the advert consent and the name of the scene to
 * load.
 */
#include "ads/Start_Admob.h"

#include "ads/Status_Scene.h"
#include "menu/MainMenuController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/QRT_ScenesLoader.h"
#include "run/StarController.h"
#include "services/StoredKeys.h"
#include "services/Vela_SavedGame.h"

namespace bs {
namespace {
const char* BoolText(bool b) { return b ? "true" : "false"; }
}  // namespace

void Start_Admob::Awake() {
    KeepFirstCopy(*this, Instance);
    DefineOperation("RequestSmallBanner_And_Load", [this](std::string_view) { RequestSmallBanner_And_Load(); });
    DefineOperation("Show_Small_Banner", [this](std::string_view) { Show_Small_Banner(); });
    DefineOperation("Hide_Small_Baner", [this](std::string_view) { Hide_Small_Baner(); });
}

// Until the delay has passed no video object is connected, so RewardVideoIsLoaded gives false and
// ShowRewardVideo falls back to the note.
void Start_Admob::Start() { Invoke("Start_Go", 2.5f, [this] { Start_Go(); }); }

void Start_Admob::OnDestroy() {
    // Destroyed before Start_Go ran: no handlers were connected, so there is nothing to undo.
    if (!rewardBasedVideo) return;
    // The SDK outlives this object; it must not call into it any more.
    RewardBasedVideoAd& v = *rewardBasedVideo;
    v.OnAdLoaded = nullptr;
    v.OnAdFailedToLoad = nullptr;
    v.OnAdOpening = nullptr;
    v.OnAdStarted = nullptr;
    v.OnAdRewarded = nullptr;
    v.OnAdClosed = nullptr;
    v.OnAdLeavingApplication = nullptr;
    rewardBasedVideo = nullptr;
}

void Start_Admob::Start_Go() {
    AdsSdk& sdk = runtime().ads();
    sdk.Initialize();
    rewardBasedVideo = &sdk.RewardBasedVideo();
    RewardBasedVideoAd& v = *rewardBasedVideo;
    // Connected before the first request, so its outcome cannot be missed. Each handler captures
    // this object, so one added here must also be cleared in OnDestroy.
    v.OnAdLoaded = [this] { HandleRewardBasedVideoLoaded(); };
    v.OnAdFailedToLoad = [this](const AdFailedToLoadEventArgs& a) { HandleRewardBasedVideoFailedToLoad(a); };
    v.OnAdOpening = [this] { HandleRewardBasedVideoOpened(); };
    v.OnAdStarted = [this] { HandleRewardBasedVideoStarted(); };
    v.OnAdRewarded = [this](const Reward& r) { HandleRewardBasedVideoRewarded(r); };
    v.OnAdClosed = [this] { HandleRewardBasedVideoClosed(); };
    v.OnAdLeavingApplication = [this] { HandleRewardBasedVideoLeftApplication(); };
    RequestRewardBasedVideo();
}

void Start_Admob::RequestRewardBasedVideo() {
    adUnitId_reward = id_android_reward;
    AdRequest request;
    // The consent is read afresh for each request, so a changed choice applies from the next load
    // and not to a video already loaded. The extra "npa" = "1" asks AdMob for non-personalised
    // adverts.
    if (!Status_Scene::Inst(runtime()).Admob_statusGDPR) {
        request.extras.emplace("npa", "1");
        Log("----------- Смотрим - НЕ - трагерный РЕВАРТЕД ------");
    } else {
        Log("----------- Смотрим трагерный РЕВАРТЕД ------");
    }
    // Reached when a request is made before Start_Go has connected the video.
    if (!rewardBasedVideo) {
        Log("Start_Admob: SDK ещё не запущен, запрос видео не отправлен");
        return;
    }
    rewardBasedVideo->LoadAd(request, adUnitId_reward);
}

void Start_Admob::RequestSmallBanner_And_Load() {
    const auto position =
        BannerAdPosition == AdPosition::Top ? BannerPosition::Top : BannerPosition::Bottom;
    banner = runtime().ads().CreateBanner(id_banner_android, BanerSize.width, BanerSize.height, position);
    // The member is assigned before this test, so after a failed creation Show_Small_Banner only
    // logs and Hide_Small_Baner does nothing.
    if (!banner) {
        Log("Start_Admob: SDK не создал баннер");
        return;
    }
    AdRequest request;
    if (!Status_Scene::Inst(runtime()).Admob_statusGDPR) request.extras.emplace("npa", "1");
    banner->LoadAd(request);
}

void Start_Admob::Show_Small_Banner() {
    if (banner)
        banner->Show();
    else
        Log("Start_Admob: баннер не запрошен, показывать нечего");
}

void Start_Admob::Hide_Small_Baner() {
    if (banner) banner->Hide();
}

void Start_Admob::HandleRewardBasedVideoLoaded() {
    Log("<<<<<<<<<<<<<<<<<<<<<<  РЕВАРТЕД ВИДЕО ЗАГРУЖЕНО >>>>>>>>>>>>>>>>>>>>>>>>>> ");
}

// Each failure schedules another request, which may fail and come back here, so loading goes on
// retrying with kRetryAfterFailure between attempts. The close handler schedules its reload under
// the same name, so the cancel covers that one too.
void Start_Admob::HandleRewardBasedVideoFailedToLoad(const AdFailedToLoadEventArgs& args) {
    Log("<<<<<<<<<<<<<<<<<<<<<<  РЕВАРТЕД ОШИБКА ЗАГРУЗКИ  >>>>>>>>>>>>>>>>>>>>>>>>>> " + args.Message);
    // Never more than one failure-retry waiting.
    CancelInvoke("RequestRewardBasedVideo");
    Invoke("RequestRewardBasedVideo", kRetryAfterFailure, [this] { RequestRewardBasedVideo(); });
}

void Start_Admob::HandleRewardBasedVideoOpened() { Log("HandleRewardBasedVideoOpened event received"); }

void Start_Admob::HandleRewardBasedVideoStarted() { Log("HandleRewardBasedVideoStarted event received"); }

void Start_Admob::HandleRewardBasedVideoLeftApplication() {
    Log("HandleRewardBasedVideoLeftApplication event received");
}

// Accepts one close for each armed show and drops repeats, which would otherwise queue extra
// reloads. A rewarded video is used up by showing it, so the next one has to be requested.
void Start_Admob::HandleRewardBasedVideoClosed() {
    if (!closeDue_) {
        Log("Start_Admob: повторное закрытие видео пропущено");
        return;
    }
    closeDue_ = false;
    Log("HandleRewardBasedVideoClosed event received --- Запросили на перезагрузку ревартеда ----");
    Invoke("RequestRewardBasedVideo", kReloadAfterClose, [this] { RequestRewardBasedVideo(); });
}

// True for "Level_" followed by exactly one character. "Level_3" loses its character at index 6
// and leaves "Level_", a match; "Level_12" leaves "Level_2", no match.
bool Start_Admob::IsModeScene(const std::string& scene) {
    // Shorter names must stop here: erase would throw on fewer than six characters, and a bare
    // "Level_" would pass as a match.
    if (scene.size() < 7) return false;
    std::string rest = scene;
    rest.erase(6, 1);
    return rest == "Level_";
}

void Start_Admob::HandleRewardBasedVideoRewarded(const Reward& args) {
    if (!rewardDue_) {
        Log("Start_Admob: награда без показа видео или повторная, пропущена");
        return;
    }
    // Spent before anything is paid, so a second reward event for the same show is dropped above.
    rewardDue_ = false;
    Log("<<<<<<<<<<<<<<<<<<<<<< РЕВАРТЕД ОТРАБОТАЛ ВСЕ ХОРОШО >>>>>>>>>>>>>>>>>>>>>>>>>> " +
        std::to_string(args.Amount) + " " + args.Type);
    const std::string scene = runtime().activeSceneName();
    // During a run the reward goes to StarController, and the 50 stars below are not credited.
    if (IsModeScene(scene)) {
        if (!StarController::Instance) {
            Log("Start_Admob: нет StarController, награда за видео потеряна");
            return;
        }
        StarController::Instance->adsIsShowed = true;
        StarController::Instance->ShowStarInGameOver();
        return;
    }
    // Stars credited outside a run go through the cloud credit, which pays and mirrors them.
    const bool menu = scene == kMainMenuSceneName;
    Log(menu ? "------- ADD STARS IN 1 -------" : "------- ADD STARS IN 2 -------");
    if (Vela_SavedGame::Instance) {
        // The credit is a fixed 50: the amount the SDK reports is only logged, so a reward of 10
        // also pays 50.
        Vela_SavedGame::Instance->Buy_CoinsStored(50);
    } else {
        Log("Start_Admob: нет Vela_SavedGame, 50 звёзд зачислены без облачной копии");
        cloud::PayCreditedStars(runtime(), 50);
    }
    if (menu && MainMenuController::Instance) MainMenuController::Instance->Show_free_coins_panel();
}

void Start_Admob::LogInterstitialState(const std::string& first, const char* second) const {
    // Tolerates a missing interstitial and reports it as not loaded, because
    // TEST_Show_Inter_default logs before it checks.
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
    // Reached only after Show was called, so a refused attempt leaves both the time and the
    // first-enter flag as they were.
    m_Time = runtime().time.time;
    Status_Scene::Inst(runtime()).ADS_first_enter = false;
}

// Holds back the interstitial only; the banner and the rewarded video do not consult this flag.
void Start_Admob::DisableAdmob() { AdmobActive = false; }

void Start_Admob::Request_Laod_new_Inter() {
    runtime().time.timeScale = 1;
    Log("ЗАПРОС НА РЕКВЕСТ ИНТЕРА !! 3-");
}

bool Start_Admob::RewardVideoIsLoaded() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }

void Start_Admob::ShowRewardVideo() {
    if (!RewardVideoIsLoaded()) {
        Log("Start_Admob: ShowRewardVideo, видео не загружено, показать нечего");
        ShowNoVideoMessage();
        if (StarController::Instance) StarController::Instance->Status_RewContButton(true);
        return;
    }
    Log("Start_Admob: ShowRewardVideo, показываю видео");
    // Both flags are armed before Show, so an event that arrives during the call is still
    // accepted.
    rewardDue_ = true;
    closeDue_ = true;
    rewardBasedVideo->Show();
}

// A short note on its own canvas, above the scene's, removed after two seconds.
void Start_Admob::ShowNoVideoMessage() {
    Runtime& rt = runtime();
    rt.BeginConstruction();
    GameObject* canvas = rt.CreateObject("NoVideoMessage");
    canvas->AddComponent<RectTransform>()->Stretch();
    canvas->AddComponent<Canvas>()->sortingOrder = 100;
    GameObject* label = rt.CreateObject("Text", canvas);
    auto* rect = label->AddComponent<RectTransform>();
    rect->sizeDelta = {900, 160};
    // A dark pill under the note, so it reads as a passing toast over whatever is behind.
    auto* back = label->AddComponent<Image>();
    back->color = {0.05f, 0.06f, 0.12f, 0.9f};
    // Half the label's height of 160, which rounds the ends into full half-circles.
    back->cornerRadius = 80;
    back->shadow = true;
    // Keeps the pill from catching taps meant for the controls beneath it.
    back->raycastTarget = false;
    auto* text = label->AddComponent<Text>();
    text->text = "视频还没有准备好，请稍后再试";
    text->fontSize = 56;
    rt.EndConstruction();
    // The label is a child of the canvas and goes with it.
    rt.Destroy(canvas, 2.0f);
}

// The hand-off never blocks a scene change, loader or not.
void Start_Admob::LoadPendingScene() {
    // The caller must have set scene_forLoad before ShowInter_time or Show_Inter_default, as both
    // end here and take no scene of their own.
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
