#pragma once
// The advert SDK on a desktop: a rewarded video loads after a short delay (or fails
// with a message) and plays as a full-screen overlay with a countdown and a close
// button; interstitials load and show at once. Events come from the frame, on the main
// thread; switches make loads fail, answer late or answer twice.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"
#include "platform/runtime.h"

namespace bs {

class Text;

class AdsSdkLocal : public AdsSdk, public FrameSystem {
public:
    AdsSdkLocal();
    ~AdsSdkLocal() override;

    void Initialize() override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    // Accepted and logged; the desktop draws no banner.
    std::unique_ptr<BannerView> CreateBanner(const std::string& adUnitId, int width, int height,
                                             BannerPosition position) override;
    RewardBasedVideoAd& RewardBasedVideo() override;

    void Attach(Runtime* rt);
    void Animate(float dt) override;

    // Plays the overlay alone (the host's own videos); `watched` tells whether it ran
    // to its end rather than being closed early. False when one is already playing.
    bool PlayOverlay(std::function<void(bool watched)> done);
    bool overlayShown() const;

    // Switches.
    float loadSeconds = 1.5f;
    float videoSeconds = 5.0f;
    bool failLoads = false;
    std::string failMessage = "No fill";
    float lateSeconds = 0;     // extra wait before every answer
    bool answerTwice = false;  // every event is raised twice

    int interstitialShows = 0;

private:
    class Video;
    struct Pending {
        double due;
        std::function<void()> raise;
    };
    void Queue(float after, std::function<void()> raise);
    void FinishOverlay(bool watched);

    Runtime* rt_ = nullptr;
    std::unique_ptr<Video> video_;
    std::vector<Pending> pending_;
    // The overlay now playing.
    Ref<GameObject> overlay_;
    Ref<Text> countdown_;
    double overlayEnds_ = 0;
    std::function<void(bool)> overlayDone_;
};

}  // namespace bs
