#pragma once
// Identifiers of outside services for this build of the game. They belong to the
// deployment, not to the code: change them here, in one place, for a release.
namespace bs::deployment {

// Ad units. These are the SDK's public test units, which serve test adverts only.
inline constexpr const char* kIdBannerAndroid = "";
inline constexpr const char* kIdInterAndroid = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kIdAndroidReward = "ca-app-pub-3940256099942544/5224354917";
inline constexpr const char* kIdBannerIos = "";
inline constexpr const char* kIdInterIos = "ca-app-pub-3940256099942544/4411468910";
inline constexpr const char* kIdIosReward = "ca-app-pub-3940256099942544/1712485313";

// Pages opened in the device's browser.
inline constexpr const char* kPrivacyPolicyUrl = "https://example.com/beltsmash/privacy";
inline constexpr const char* kMoreGamesUrl = "https://example.com/beltsmash/games";
// The game's page in the app store, where the rate-us prompt sends the player.
inline constexpr const char* kStoreUrl = "https://example.com/beltsmash/store";

// The channel's customer-service mail domain (the part after "@").
inline constexpr const char* kMailDomain = "example.com";

// The remote switch document, fetched at most once a day. Empty: the copy the game ships
// (data/CheckValue.json beside the executable), so a fresh install works offline.
inline constexpr const char* kCheckValueUrl = "";

}  // namespace bs::deployment
