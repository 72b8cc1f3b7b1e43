#pragma once
// The advertising SDK: ad requests with extras, interstitials and rewarded video.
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

class AdsSdk {
public:
    virtual ~AdsSdk() = default;
    virtual void Initialize() = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

}  // namespace bs
