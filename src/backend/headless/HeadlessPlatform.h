#pragma once
// Composes a runtime over the headless backends: real SQLite settings in a data
// folder, recording audio, host, device and advert SDK.
#include <memory>
#include <string>

#include "backend/headless/AdsSdkHeadless.h"
#include "backend/headless/AudioHeadless.h"
#include "backend/headless/DeviceHeadless.h"
#include "backend/headless/HostHeadless.h"
#include "backend/local/AdsSdkLocal.h"
#include "backend/local/GameServicesLocal.h"
#include "backend/local/KeychainLocal.h"
#include "backend/local/SavedGamesLocal.h"
#include "backend/local/WebCurl.h"
#include "platform/runtime.h"

namespace bs {

struct HeadlessRuntime {
    std::unique_ptr<Runtime> runtime;
    // The backends, owned by the runtime.
    AudioHeadless* audio = nullptr;
    HostHeadless* host = nullptr;
    DeviceHeadless* device = nullptr;
    AdsSdkHeadless* ads = nullptr;
    AdsSdkLocal* adsLocal = nullptr;  // the desktop's, in place of `ads`
    GameServicesLocal* gameServices = nullptr;  // leaderboards in dataDir/leaderboards.db
    SavedGamesLocal* savedGames = nullptr;      // dataDir/savedgames/
    KeychainLocal* keychain = nullptr;          // dataDir/keychain
    WebCurl* web = nullptr;  // downloads; the persistent data folder is dataDir
};

// The settings live in dataDir/settings.db; the folder is created if needed.
HeadlessRuntime MakeHeadlessRuntime(const std::string& dataDir, uint64_t seed);

// The local stand-ins for the phone's services over the data folder, put into `p` and
// noted in `out`; AttachLocalServices hands them the runtime once it exists.
void AddLocalServices(Platform& p, HeadlessRuntime& out, const std::string& dataDir, WebCurl::Delivery delivery);
void AttachLocalServices(HeadlessRuntime& out);

}  // namespace bs
