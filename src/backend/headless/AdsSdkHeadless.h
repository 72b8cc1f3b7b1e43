#pragma once
// Advert SDK without a network: interstitials load when told to and record shows.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads_sdk.h"

namespace bs {

class AdsSdkHeadless : public AdsSdk {
public:
    void Initialize() override { initialized = true; }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

    bool initialized = false;
    bool interstitialsLoad = true;  // a load succeeds at once
    int interstitialShows = 0;
    std::vector<AdRequest> interstitialRequests;
};

}  // namespace bs
