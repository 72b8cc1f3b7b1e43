#pragma once
// The advertising SDK: ad requests with extras, interstitials and rewarded video.
// Every event of a rewarded video is delivered on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace bs {

struct AdRequest {
    std::map<std::string, std::string> extras;  // "npa" = "1" for non-personalised adverts
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

// The SDK's one rewarded-video object. Handlers left empty are not called.
class RewardBasedVideoAd {
public:
    virtual ~RewardBasedVideoAd() = default;
    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded video; without one it does nothing.
    virtual void Show() = 0;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdFailedToLoadEventArgs&)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnAdStarted;
    std::function<void(const Reward&)> OnAdRewarded;
    std::function<void()> OnAdClosed;
    std::function<void()> OnAdLeavingApplication;
};

enum class BannerPosition { Top, Bottom };

// A banner of a fixed size at the top or bottom of the screen.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    virtual void Initialize() = 0;
    // Width and height in density-independent pixels.
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, int width, int height,
                                                     BannerPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual RewardBasedVideoAd& RewardBasedVideo() = 0;
};

}  // namespace bs
