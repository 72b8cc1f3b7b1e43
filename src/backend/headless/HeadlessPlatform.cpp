/*
 * Builds the backends, hands them to a new Runtime and returns it with plain pointers to them. The
 * order matters: the data folder comes first, then the services, then the runtime that takes them
 * over, and last the Attach calls, which need the finished runtime's address.
 */
#include "backend/headless/HeadlessPlatform.h"

#include "backend/bullet/PhysicsBullet.h"
#include "backend/local/DataFolder.h"
#include "backend/sqlite/SettingsSqlite.h"
#include "platform/log.h"

namespace bs {

// The pointers in `out` are noted before ownership moves into `p`. They stay valid because moving
// a unique_ptr leaves its object in place. Saved games also get a pointer to the game services, so
// those are made first.
void AddLocalServices(Platform& p, HeadlessRuntime& out, const std::string& dataDir, WebCurl::Delivery delivery) {
    auto gameServices = std::make_unique<GameServicesLocal>(dataDir + "/leaderboards.db");
    out.gameServices = gameServices.get();
    auto savedGames = std::make_unique<SavedGamesLocal>(dataDir + "/savedgames", gameServices.get());
    out.savedGames = savedGames.get();
    auto keychain = std::make_unique<KeychainLocal>(dataDir + "/keychain");
    out.keychain = keychain.get();
    auto web = std::make_unique<WebCurl>(dataDir, delivery);
    out.web = web.get();
    p.gameServices = std::move(gameServices);
    p.savedGames = std::move(savedGames);
    p.keychain = std::move(keychain);
    p.web = std::move(web);
}

// Call this after AddLocalServices and once out.runtime is set, since the service pointers are
// followed without a check.
void AttachLocalServices(HeadlessRuntime& out) {
    out.gameServices->Attach(out.runtime.get());
    out.savedGames->Attach(out.runtime.get());
    out.web->Attach(out.runtime.get());
}

HeadlessRuntime MakeHeadlessRuntime(const std::string& dataDir, uint64_t seed) {
    std::string error;
    // A failure is only logged; the construction goes on, and the stores below still get paths
    // inside the folder.
    if (!MakePrivateFolder(dataDir, error)) Log("Cannot create the data folder " + dataDir + ": " + error);

    HeadlessRuntime out;
    auto audio = std::make_unique<AudioHeadless>();
    auto host = std::make_unique<HostHeadless>();
    auto device = std::make_unique<DeviceHeadless>();
    auto ads = std::make_unique<AdsSdkHeadless>();
    out.audio = audio.get();
    out.host = host.get();
    out.device = device.get();
    out.ads = ads.get();

    Platform p;
    AddLocalServices(p, out, dataDir, WebCurl::Delivery::Deterministic);
    p.settings = std::make_unique<Settings>(SettingsSqlite::Open(dataDir + "/settings.db"));
    p.audio = std::move(audio);
    p.host = std::move(host);
    p.device = std::move(device);
    p.ads = std::move(ads);
    p.physics = std::make_unique<PhysicsBullet>();
    // `p` is spent after this line; from here the backends are reached through the pointers in
    // `out`.
    out.runtime = std::make_unique<Runtime>(std::move(p));
    out.runtime->random().Seed(seed);
    out.host->Attach(out.runtime.get());
    out.device->Attach(out.runtime.get());
    AttachLocalServices(out);
    out.ads->Attach(out.runtime.get());
    // The runtime lives on the heap, so the address given to the backends holds when the result is
    // moved. adsLocal stays null here.
    return out;
}

}  // namespace bs
