/*
 * Simulates adverts on the desktop with log lines, timed answers and a countdown overlay built
 * from the game's own UI objects. Video events pass through Queue and are raised from Animate once
 * due. Showing a video opens the overlay; its end, by countdown or close button, runs a callback
 * that queues the reward and the close. Without a runtime there is neither overlay nor delivery.
 */
#include "backend/local/AdsSdkLocal.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui.h"

namespace bs {

class AdsSdkLocal::Video : public RewardBasedVideoAd {
public:
    explicit Video(AdsSdkLocal& sdk) : sdk_(sdk) {}

    void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
        std::string extras;
        for (const auto& [k, v] : request.extras) extras += " " + k + "=" + v;
        Log("AdsSdkLocal: запрос видео " + adUnitId + extras);
        // A request made during a load is logged but gets no answer of its own; the running load's
        // answer serves both.
        if (loading_) return;  // one load at a time, as the SDK does
        loading_ = true;
        sdk_.Queue(sdk_.loadSeconds, [this] {
            loading_ = false;
            // The switches are read when the answer arrives, so changing failLoads during the wait
            // still decides the outcome.
            if (sdk_.failLoads) {
                loaded_ = false;
                if (OnAdFailedToLoad) OnAdFailedToLoad({sdk_.failMessage});
                return;
            }
            loaded_ = true;
            if (OnAdLoaded) OnAdLoaded();
        });
    }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        if (!loaded_ || sdk_.overlayShown()) return;
        loaded_ = false;
        // The callback runs when the overlay ends, not inside this call, so opening and started
        // below are queued ahead of the reward and the close. A video closed early queues the
        // close alone.
        sdk_.PlayOverlay([this](bool watched) {
            if (watched) sdk_.Queue(0, [this] { if (OnAdRewarded) OnAdRewarded({"Star", 50}); });
            sdk_.Queue(0, [this] { if (OnAdClosed) OnAdClosed(); });
        });
        sdk_.Queue(0, [this] { if (OnAdOpening) OnAdOpening(); });
        sdk_.Queue(0, [this] { if (OnAdStarted) OnAdStarted(); });
    }

private:
    AdsSdkLocal& sdk_;
    bool loading_ = false;
    bool loaded_ = false;
};

namespace {
// Loads at once and without events; a show uses up the load, so the next one needs another LoadAd.
class InterstitialLocal : public InterstitialAd {
public:
    InterstitialLocal(AdsSdkLocal& sdk, std::string unit) : sdk_(sdk), unit_(std::move(unit)) {}
    void LoadAd(const AdRequest&) override { loaded_ = true; }
    bool IsLoaded() const override { return loaded_; }
    void Show() override {
        if (!loaded_) return;
        loaded_ = false;
        ++sdk_.interstitialShows;
        Log("AdsSdkLocal: показан интерстишл " + unit_);
    }

private:
    AdsSdkLocal& sdk_;
    std::string unit_;
    bool loaded_ = false;
};
}  // namespace

AdsSdkLocal::AdsSdkLocal() : video_(std::make_unique<Video>(*this)) {}
// Defaulted here because Video is complete only in this file, and deleting it through the
// unique_ptr needs the full type.
AdsSdkLocal::~AdsSdkLocal() = default;

void AdsSdkLocal::Initialize() { Log("AdsSdkLocal: SDK запущен"); }

std::unique_ptr<InterstitialAd> AdsSdkLocal::CreateInterstitial(const std::string& adUnitId) {
    return std::make_unique<InterstitialLocal>(*this, adUnitId);
}

RewardBasedVideoAd& AdsSdkLocal::RewardBasedVideo() { return *video_; }

void AdsSdkLocal::Attach(Runtime* rt) {
    rt_ = rt;
    if (rt_) rt_->AddFrameSystem(this);
}

void AdsSdkLocal::Queue(float after, std::function<void()> raise) {
    if (!rt_) {
        Log("AdsSdkLocal: нет среды выполнения, событие рекламы потеряно");
        return;
    }
    // At time 100, with a wait of 1.5 and lateSeconds 2, the event is due at 103.5.
    const double due = rt_->unscaledTimeExact() + after + lateSeconds;
    pending_.push_back({due, raise});
    // Both copies carry the same due time and stay side by side, so the repeat comes straight
    // after the first.
    if (answerTwice) pending_.push_back({due, std::move(raise)});
}

bool AdsSdkLocal::overlayShown() const { return static_cast<bool>(overlay_); }

// Returns false, and never calls `done`, when there is no runtime or an overlay is already up.
// Otherwise `done` is kept until FinishOverlay, which tells it whether the countdown ran out.
bool AdsSdkLocal::PlayOverlay(std::function<void(bool watched)> done) {
    if (!rt_ || overlay_) return false;
    Runtime& rt = *rt_;
    rt.BeginConstruction();
    GameObject* root = rt.CreateObject("RewardedVideoOverlay");
    root->AddComponent<RectTransform>()->Stretch();
    root->AddComponent<Canvas>()->sortingOrder = 1000;
    // Full screen and hit-testable, so the game under it takes no presses.
    auto* back = root->AddComponent<Image>();
    back->color = Color{0.05f, 0.05f, 0.08f, 0.95f};

    GameObject* label = rt.CreateObject("Countdown", root);
    label->AddComponent<RectTransform>()->sizeDelta = {900, 200};
    auto* text = label->AddComponent<Text>();
    text->fontSize = 72;

    GameObject* close = rt.CreateObject("CloseVideoButton", root);
    auto* rect = close->AddComponent<RectTransform>();
    // Both anchors sit at the parent's (1, 1) corner, and the negative offset below pulls the
    // button 110 units inward on each axis.
    rect->SetAnchors({1, 1}, {1, 1});
    rect->sizeDelta = {160, 160};
    rect->anchoredPosition = {-110, -110};
    close->AddComponent<Image>()->color = Color{0.8f, 0.8f, 0.8f, 1};
    close->AddComponent<Button>()->onClick.AddListener([this] { FinishOverlay(false); });
    GameObject* cross = rt.CreateObject("Text", close);
    cross->AddComponent<RectTransform>()->Stretch();
    cross->AddComponent<Text>()->text.assign(1, 'X');
    rt.EndConstruction();
    rt.DontDestroyOnLoad(root);

    overlay_ = root;
    countdown_ = text;
    // The end is stored as a moment in unscaled time, and Animate works out the remainder from it
    // each frame instead of adding up steps.
    overlayEnds_ = rt.unscaledTimeExact() + videoSeconds;
    overlayDone_ = std::move(done);
    text->text = "视频广告  " + std::to_string(static_cast<int>(std::ceil(videoSeconds)));
    return true;
}

// Both ways out, the close button and the countdown, meet here. The check on the overlay makes a
// second call do nothing, so `done` runs once for each overlay.
void AdsSdkLocal::FinishOverlay(bool watched) {
    if (!overlay_) return;
    rt_->Destroy(overlay_.get());
    overlay_.reset();
    countdown_.reset();
    Log(watched ? "AdsSdkLocal: видео досмотрено" : "AdsSdkLocal: видео закрыто раньше конца");
    // The callback is taken out and the overlay's state cleared before it runs, so it may start
    // another overlay without its new callback being wiped. The explicit null is needed because a
    // moved-from std::function has no specified content.
    auto done = std::move(overlayDone_);
    overlayDone_ = nullptr;
    if (done) done(watched);
}

// The overlay is handled before the queue, so events queued by its end can go out in this same
// call if they are already due.
void AdsSdkLocal::Animate(float) {
    if (!rt_) return;
    const double now = rt_->unscaledTimeExact();
    if (overlay_) {
        const double left = overlayEnds_ - now;
        if (left <= 0) {
            FinishOverlay(true);
        } else if (countdown_) {
            // Rounding up shows 5 with 4.2 seconds left and 1 until the very end; zero never
            // appears, as that case finishes the overlay above.
            countdown_->text = "视频广告  " + std::to_string(static_cast<int>(std::ceil(left)));
        }
    }
    if (pending_.empty()) return;
    // The predicate keeps later events in front and gathers the due ones at the tail, in the order
    // queued. They are moved out and erased before any is raised, so handlers may queue more
    // without upsetting the loop; those wait for a later call.
    auto split = std::stable_partition(pending_.begin(), pending_.end(), [now](const Pending& p) { return p.due > now; });
    std::vector<Pending> due(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
    pending_.erase(split, pending_.end());
    for (Pending& p : due) p.raise();
}

namespace {

// Writes its calls to the log and draws nothing.
class BannerLocal : public BannerView {
public:
    explicit BannerLocal(std::string unit) : unit_(std::move(unit)) {}
    void LoadAd(const AdRequest&) override { Log("AdsSdkLocal: баннер " + unit_ + " загружен"); }
    void Show() override { Log("AdsSdkLocal: баннер " + unit_ + " показан"); }
    void Hide() override { Log("AdsSdkLocal: баннер " + unit_ + " скрыт"); }

private:
    std::string unit_;
};

}  // namespace

std::unique_ptr<BannerView> AdsSdkLocal::CreateBanner(const std::string& adUnitId, int, int, BannerPosition) {
    // An empty id is replaced by a label, so the banner's log lines still name something.
    return std::make_unique<BannerLocal>(adUnitId.empty() ? "(без блока)" : adUnitId);
}

}  // namespace bs
