/*
 * Plays an advert SDK from switches and records what is asked of it. The rewarded video turns
 * loads and shows into events that go through one queue: with a runtime attached they wait for a
 * frame's Deliver, without one they are raised inside the call. Interstitials and banners skip the
 * queue and write straight into the SDK object's counters and logs, so they must not outlive it.
 */
#include "backend/headless/AdsSdkHeadless.h"

#include <algorithm>

namespace bs {
namespace {
class InterstitialHeadless : public InterstitialAd {
public:
    explicit InterstitialHeadless(AdsSdkHeadless& sdk) : sdk_(sdk) {}
    void LoadAd(const AdRequest& request) override {
        // The request is recorded even when the load is set to fail. A failed load also drops an
        // advert loaded earlier, since the flag simply takes the switch's value.
        sdk_.interstitialRequests.push_back(request);
        loaded_ = sdk_.interstitialsLoad;
    }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        if (!loaded_) return;
        loaded_ = false;
        ++sdk_.interstitialShows;
    }

private:
    AdsSdkHeadless& sdk_;
    bool loaded_ = false;
};
}  // namespace

std::unique_ptr<InterstitialAd> AdsSdkHeadless::CreateInterstitial(const std::string&) {
    return std::make_unique<InterstitialHeadless>(*this);
}

// With null the video goes back to raising its events at once, and no frame system is registered.
void AdsSdkHeadless::Attach(Runtime* rt) {
    video.Attach(rt);
    if (rt) rt->AddFrameSystem(this);
}

void RewardedVideoHeadless::LoadAd(const AdRequest& request, const std::string& adUnitId) {
    requests.push_back({request, adUnitId});
    switch (loadAnswer) {
    case LoadAnswer::Load: RaiseLoaded(); break;
    case LoadAnswer::Fail: RaiseFailed(failMessage); break;
    case LoadAnswer::Silent: break;
    }
}

// The advert is used up at once, while the events wait in the queue. They keep the order opening,
// started, rewarded, closed; with rewardOnShow off the reward is left out and the close still
// comes.
void RewardedVideoHeadless::Show() {
    if (!loaded_) return;
    loaded_ = false;
    ++shows;
    Queue([this] { if (OnAdOpening) OnAdOpening(); });
    Queue([this] { if (OnAdStarted) OnAdStarted(); });
    if (rewardOnShow) RaiseRewarded({"Star", 50});
    RaiseClosed();
}

// The flag changes on delivery, not here, so IsLoaded stays false until the answer arrives.
void RewardedVideoHeadless::RaiseLoaded() {
    Queue([this] {
        loaded_ = true;
        if (OnAdLoaded) OnAdLoaded();
    });
}

void RewardedVideoHeadless::RaiseFailed(const std::string& message) {
    // The message is captured by value, because the caller's string may be gone by the delivery.
    Queue([this, message] {
        loaded_ = false;
        if (OnAdFailedToLoad) OnAdFailedToLoad({message});
    });
}

void RewardedVideoHeadless::RaiseRewarded(Reward reward) {
    Queue([this, reward] { if (OnAdRewarded) OnAdRewarded(reward); });
}

void RewardedVideoHeadless::RaiseClosed() {
    Queue([this] { if (OnAdClosed) OnAdClosed(); });
}

void RewardedVideoHeadless::Queue(std::function<void()> raise) {
    if (!rt_) {
        raise();
        if (answerTwice) raise();
        return;
    }
    // Delivered from the frame, so an answer never lands inside the call that asked.
    const double due = rt_->unscaledTimeExact() + lateSeconds;
    pending_.push_back({due, raise});
    // The twin follows its original directly with the same due time, so two events A and B arrive
    // as A, A, B, B.
    if (answerTwice) pending_.push_back({due, std::move(raise)});
}

void RewardedVideoHeadless::Deliver() {
    if (!rt_ || pending_.empty()) return;
    const double now = rt_->unscaledTimeExact();
    std::vector<Pending> due;
    // Answers not yet due stay in front and due ones move to the tail, both in the order queued.
    // One queued at 10 with lateSeconds 2 is due at 12: kept at 11.9, delivered at 12.
    auto split = std::stable_partition(pending_.begin(), pending_.end(), [now](const Pending& p) { return p.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    // Due answers leave the queue before any handler runs, so a handler that queues more cannot
    // disturb the loop.
    pending_.erase(split, pending_.end());
    // A handler may queue further answers; they wait for a later frame.
    for (Pending& p : due) p.raise();
}

namespace {

class BannerHeadless : public BannerView {
public:
    explicit BannerHeadless(std::vector<std::string>& calls) : calls_(calls) {}
    void LoadAd(const AdRequest& request) override {
        // Only the presence of the key counts, not its value.
        calls_.push_back(request.extras.count("npa") ? "load npa" : "load");
    }
    void Show() override { calls_.push_back("show"); }
    void Hide() override { calls_.push_back("hide"); }

private:
    std::vector<std::string>& calls_;
};

}  // namespace

std::unique_ptr<BannerView> AdsSdkHeadless::CreateBanner(const std::string& adUnitId, int width, int height,
                                                         BannerPosition position) {
    bannerCalls.push_back("create " + adUnitId + " " + std::to_string(width) + "x" + std::to_string(height) +
                          (position == BannerPosition::Top ? " top" : " bottom"));
    // All banners append to the same log, so it shows their calls in the order made.
    return std::make_unique<BannerHeadless>(bannerCalls);
}

}  // namespace bs
