// Absurd values under every stored key: each scene starts and plays on them, and no key
// the play has no business writing comes out changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Fixture.h"
#include "app/AutoPlayer.h"
#include "run/LogCapture.h"
#include "services/StoredKeys.h"

namespace bs::test {
namespace {

// Every key of the catalogue, each family spelt out for every mode, tool, island and entry.
std::vector<std::string> CatalogueKeys() {
    std::vector<std::string> out = {keys::kStar,   keys::kGameMode, keys::kStartingPage, keys::kLaunch,
                                    keys::kRateUs, keys::kSounds,   keys::kMusic,        keys::kVisiblToggleAdMob,
                                    keys::kVisiblToggleGoogleAnl,   keys::kDateCheckValue,
                                    keys::kLocalSavedCoins,         keys::kBufLocalSavedCoins};
    for (int mode = 0; mode < kModeCount; ++mode) {
        const std::string scene = SceneForMode(mode);
        for (const std::string& k : {keys::Tool(scene), keys::BestScoreA(scene), keys::BestScoreB(scene),
                                     keys::OldBestScore(scene), keys::LastScore(scene), keys::Tutorial(scene)})
            out.push_back(k);
        for (int i = 0; i < kToolCounts[mode]; ++i) out.push_back(keys::Owned(scene, i));
        out.push_back(keys::Owned("NewLevels", mode));
        out.push_back(keys::IslandBought(mode));
    }
    for (int n = 0; n < 3; ++n) out.push_back(keys::GameEntry(n));
    return out;
}

struct Hostile {
    const char* what;
    SettingValue value;
};
// Each is stored under every key at once: for most keys it is of the wrong type as well.
const Hostile kHostile[] = {
    {"negative", int32_t{-7}},
    {"the lowest int", std::numeric_limits<int32_t>::min()},
    {"2^31-1", std::numeric_limits<int32_t>::max()},
    {"a huge float", 3.0e38f},
    {"minus infinity", -std::numeric_limits<float>::infinity()},
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"a word", std::string("十二")},
    {"a negative decimal text", std::string("-1")},
    {"the largest 64-bit decimal text", std::string("9223372036854775807")},
    {"an empty string", std::string()},
};

bool Same(const SettingValue& a, const SettingValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) {
        const float g = std::get<float>(b);
        return (std::isnan(*f) && std::isnan(g)) || *f == g;
    }
    return a == b;
}

std::string Show(const SettingValue& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) return "\"" + x + "\"";
            else return std::to_string(x);
        },
        v);
}

class HostileStoredValues : public RuntimeFixture {
protected:
    // The log lives beside the data folder, which every case replaces.
    void SetUp() override {
        RuntimeFixture::SetUp();
        logDir = MakeTempDir();
        ASSERT_FALSE(logDir.empty());
    }
    void TearDown() override {
        RuntimeFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(logDir, ec);
    }

    // A new installation whose store holds `value` under every key, opened as a relaunch.
    void InstallWith(const SettingValue& value) {
        if (h.runtime) h.runtime->Shutdown();
        h = {};
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir, ec);
        Boot();
        for (const std::string& key : CatalogueKeys()) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int32_t>) rt().settings().SetInt(key, v);
                    else if constexpr (std::is_same_v<T, float>) rt().settings().SetFloat(key, v);
                    else rt().settings().SetString(key, v);
                },
                value);
        }
        ASSERT_TRUE(rt().settings().Commit());
        Boot();
    }

    void Start(const std::string& scene) {
        if (scene == kConsentSceneName) {  // the launch builds the services itself
            LoadScene(scene);
            return;
        }
        rt().BeginConstruction();
        BuildPersistentServices(rt());
        rt().EndConstruction();
        LoadScene(scene);
    }

    std::map<std::string, SettingValue> Stored() {
        EXPECT_TRUE(rt().settings().Commit());
        auto snapshot = rt().settings().Snapshot();
        return {snapshot.begin(), snapshot.end()};
    }

    std::string logDir;
};

// What play itself writes, whatever was stored before; every other key must come out
// as it was stored.
bool PlayWrites(const std::string& key, const std::string& scene) {
    // The launch counter counts this launch (the consent scene goes on to the launch scene).
    if (key == keys::kLaunch) return scene == kConsentSceneName || scene == "InitScene";
    // The remote document's service starts with every scene: a due moment it cannot read
    // counts as due, so it fetches the document and stores the next due moment.
    if (key == keys::kDateCheckValue) return true;
    const std::string mode = ModeForScene(scene) >= 0 ? scene : std::string();
    if (mode.empty()) return false;
    // A mode selects itself, and its runs record scores and finish the tutorials.
    return key == keys::kGameMode || key == keys::kStartingPage || key == keys::BestScoreA(mode) ||
           key == keys::BestScoreB(mode) || key == keys::LastScore(mode) || key.starts_with("Tutorial");
}

// Keys the game rewrites, in any scene, to a value it can use, and what that must be.
// The star bank opens a balance that is not a whole number of 0 or more at the nearest
// sound one (logged) and stores it; a credited total waiting for the cloud is cleared to
// 0 once the cloud copy has it.
bool SoundRewrite(const std::string& key, const SettingValue& after) {
    if (key == keys::kStar) return std::holds_alternative<int32_t>(after) && std::get<int32_t>(after) >= 0;
    if (key == keys::kBufLocalSavedCoins) return std::holds_alternative<float>(after) && std::get<float>(after) == 0;
    return false;
}

TEST_F(HostileStoredValues, EveryScenePlaysAndLeavesWhatItDoesNotWriteAsStored) {
    const std::vector<std::string> scenes = {kConsentSceneName, "InitScene", "MainMenu", "Level_1", "Level_2",
                                             "Level_3",         "Level_4",   "Level_5",  "Level_6", "Level_7"};
    LogCapture log(logDir + "/log.txt");
    for (const Hostile& hostile : kHostile) {
        for (const std::string& scene : scenes) {
            SCOPED_TRACE(std::string(hostile.what) + " in " + scene);
            InstallWith(hostile.value);
            log.Mark();
            const auto before = Stored();
            ASSERT_EQ(before.size(), CatalogueKeys().size());
            Start(scene);
            if (ModeForScene(scene) >= 0) ASSERT_TRUE(RunAutoplay(rt(), 3.0f));
            else Advance(3.0f);
            const auto after = Stored();
            for (const auto& [key, value] : before) {
                if (PlayWrites(key, scene)) continue;
                auto it = after.find(key);
                if (it == after.end()) {
                    ADD_FAILURE() << key << " was deleted";
                } else if (!Same(it->second, value) && !SoundRewrite(key, it->second)) {
                    ADD_FAILURE() << key << " became " << Show(it->second) << " (stored " << Show(value) << ")";
                }
            }
            for (const auto& [key, value] : after)
                if (!before.count(key) && !PlayWrites(key, scene))
                    ADD_FAILURE() << key << " was written as " << Show(value);
            // The switches are read as every mode and the menu start: a value of the wrong
            // type is passed over with a line saying so.
            if (!std::holds_alternative<int32_t>(hostile.value) && (ModeForScene(scene) >= 0 || scene == "MainMenu")) {
                EXPECT_EQ(log.RecentCount("\"Sounds\" holds"), 1);
                EXPECT_EQ(log.RecentCount("\"Music\" holds"), 1);
            }
        }
    }
}

}  // namespace
}  // namespace bs::test
