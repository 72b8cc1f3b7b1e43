#pragma once
// Advert SDK without a network: interstitials load when told to and record shows; the
// rewarded video answers as its switches say (load, fail, stay silent; late; twice),
// always from the frame, on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/runtime.h"

namespace bs {

class RewardedVideoHeadless : public RewardBasedVideoAd {
public:
    enum class LoadAnswer { Load, Fail, Silent };
    struct Request {
        AdRequest request;
        std::string adUnitId;
    };

    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override { return loaded_; }
    void Show() override;

    // Switches.
    LoadAnswer loadAnswer = LoadAnswer::Load;
    std::string failMessage = "No fill";
    bool rewardOnShow = true;   // a watched video pays; false: closed early
    bool answerTwice = false;   // every event is raised twice
    float lateSeconds = 0;      // answers wait this long (unscaled), else the next frame

    // Records.
    std::vector<Request> requests;
    int shows = 0;

    // Raise an event as the SDK would, through the same late/twice switches.
    void RaiseLoaded();
    void RaiseFailed(const std::string& message);
    void RaiseRewarded(Reward reward);
    void RaiseClosed();

    void Attach(Runtime* rt) { rt_ = rt; }
    // Delivers the answers that are due.
    void Deliver();

private:
    struct Pending {
        double due;
        std::function<void()> raise;
    };
    void Queue(std::function<void()> raise);

    Runtime* rt_ = nullptr;
    bool loaded_ = false;
    std::vector<Pending> pending_;
};

class AdsSdkHeadless : public AdsSdk, public FrameSystem {
public:
    void Initialize() override { initialized = true; }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, int width, int height,
                                             BannerPosition position) override;
    RewardBasedVideoAd& RewardBasedVideo() override { return video; }

    // Registers the frame delivery; without it answers come at once.
    void Attach(Runtime* rt);
    void Animate(float) override { video.Deliver(); }

    bool initialized = false;
    bool interstitialsLoad = true;  // a load succeeds at once
    int interstitialShows = 0;
    std::vector<AdRequest> interstitialRequests;
    // Banner calls, as made.
    std::vector<std::string> bannerCalls;
    RewardedVideoHeadless video;
};

}  // namespace bs
