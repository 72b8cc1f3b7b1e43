#pragma once
// The game's side of the advertising SDK: the interstitial hand-off on scene changes and
// the rewarded-video cycle (request with consent, reload rules, reward by scene).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads_sdk.h"
#include "platform/scene.h"

namespace bs {

class Start_Admob : public Component {
public:
    enum class AdPosition : int32_t { Top, Bottom };
    struct AdSize {
        int width = 320;  // the SDK's standard banner, in density-independent pixels
        int height = 50;
    };

    static inline InstanceSlot<Start_Admob> Instance{"Start_Admob"};

    // Ad units, set by the scene from the deployment settings.
    std::string id_banner_android;
    std::string id_inter_android;
    std::string id_android_reward;
    std::string id_banner_ios;
    std::string id_inter_ios;
    std::string id_ios_reward;
    std::string adUnitId_reward;

    RewardBasedVideoAd* rewardBasedVideo = nullptr;  // the SDK's, from Start_Go on
    std::unique_ptr<InterstitialAd> interstitial;  // none unless one is created
    std::unique_ptr<BannerView> banner;            // none unless one is requested
    AdPosition BannerAdPosition = AdPosition::Bottom;
    AdSize BanerSize;
    bool AdmobActive = true;  // master switch for interstitials; only ever goes false
    int TimerShowInter = 130;
    // Game time (seconds since start) of the last interstitial shown.
    static inline ClassWide<float> m_Time{0.0f};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Hand-offs from the scene loader: both end by loading Status_Scene::scene_forLoad.
    void ShowInter_time();
    void Show_Inter_default();
    void TEST_Show_Inter_default();
    void DisableAdmob();
    void Request_Laod_new_Inter();
    bool RewardVideoIsLoaded() const;
    // The double-stars button's request: shows a loaded video, else says so on screen
    // and puts the run's advert buttons back.
    void ShowRewardVideo();
    // Initialises the SDK, registers the video handlers and asks for the first video.
    void Start_Go();
    void RequestRewardBasedVideo();
    // The small banner: created and loaded on request (with the same consent as the
    // videos), shown and hidden by name.
    void RequestSmallBanner_And_Load();
    void Show_Small_Banner();
    void Hide_Small_Baner();

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const Reward& args);
    void HandleRewardBasedVideoLeftApplication();

    // True for "Level_1" … "Level_8": the name without its seventh character is "Level_".
    static bool IsModeScene(const std::string& scene);
    static constexpr float kRetryAfterFailure = 60.0f;
    static constexpr float kReloadAfterClose = 20.0f;

    void Fields(FieldVisitor& v) override;

private:
    void LogInterstitialState(const std::string& first, const char* second) const;
    void LoadPendingScene();
    void ShowNoVideoMessage();

    // One reward and one close per show: the SDK may repeat an event or send it late.
    bool rewardDue_ = false;
    bool closeDue_ = false;
};

}  // namespace bs
