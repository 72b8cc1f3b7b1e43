#include "backend/headless/AdsSdkHeadless.h"

namespace bs {
namespace {
class InterstitialHeadless : public InterstitialAd {
public:
    explicit InterstitialHeadless(AdsSdkHeadless& sdk) : sdk_(sdk) {}
    void LoadAd(const AdRequest& request) override {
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

}  // namespace bs
