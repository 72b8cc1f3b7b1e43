#pragma once
// Every stored-settings key of the game, and the mode number <-> scene name mapping.
// Scene-name keys are a prefix followed directly by the scene name ("ToolLevel_3");
// index keys are a prefix followed by a decimal number ("Level4", "Game_2").
#include <string>
#include <string_view>

namespace bs {

namespace keys {

inline constexpr const char* kStar = "Star";
inline constexpr const char* kGameMode = "GameMode";
inline constexpr const char* kStartingPage = "StartingPage";
inline constexpr const char* kLaunch = "Launch";
inline constexpr const char* kRateUs = "RateUs";
inline constexpr const char* kSounds = "Sounds";  // 0 audible, 1 muted; also the picture index
inline constexpr const char* kMusic = "Music";    // 0 audible, 1 muted; also the picture index
inline constexpr const char* kVisiblToggleAdMob = "visiblToggleAdMob";          // 0 allowed, 1 refused
inline constexpr const char* kVisiblToggleGoogleAnl = "visiblToggleGoogleAnl";  // 0 allowed, 1 refused
inline constexpr const char* kDateCheckValue = "DateCheckValue";                // string: date-time code
inline constexpr const char* kLocalSavedCoins = "local_savedCoins";             // float
inline constexpr const char* kBufLocalSavedCoins = "bufLocal_savedCoins";       // float

// Equipped tool of a mode scene.
inline std::string Tool(std::string_view scene) { return "Tool" + std::string(scene); }
// The best score is stored in two parts whose sum is the score; both are written together.
inline std::string BestScoreA(std::string_view scene) { return "b_qar" + std::string(scene); }
inline std::string BestScoreB(std::string_view scene) { return "b_qar_k" + std::string(scene); }
// The single-integer best score of earlier versions: read once, then deleted.
inline std::string OldBestScore(std::string_view scene) { return "best_score" + std::string(scene); }
inline std::string LastScore(std::string_view scene) { return "LastScore" + std::string(scene); }
inline std::string Tutorial(std::string_view scene) { return "Tutorial" + std::string(scene); }
// Ownership flag of item i of a store page.
inline std::string Owned(std::string_view elementName, int i) {
    return "protective_skill_" + std::string(elementName) + "_" + std::to_string(i);
}
// Island of a mode bought (modes 3 to 6 need one).
inline std::string IslandBought(int mode) { return "Level" + std::to_string(mode); }
// Entry n of the rate-us games list pressed.
inline std::string GameEntry(int n) { return "Game_" + std::to_string(n); }

}  // namespace keys

inline constexpr const char* kInitSceneName = "InitScene";
inline constexpr const char* kMainMenuSceneName = "MainMenu";

// Modes 0..6 are played in "Level_1".."Level_7"; 7 is the menu's coming-soon page.
inline constexpr int kModeCount = 7;
inline constexpr int kComingSoonPage = 7;

inline bool IsModeNumber(int mode) { return mode >= 0 && mode < kModeCount; }

// Tools on each mode's store page, by mode index; tool i of mode m is owned through the
// flag keys::Owned(SceneForMode(m), i). The keychain mirrors exactly these flags, so
// the counts are part of its stored format.
inline constexpr int kToolCounts[kModeCount] = {11, 11, 10, 10, 11, 6, 6};

// The scene of a mode, or an empty name for a number that has none (7 included).
inline std::string SceneForMode(int mode) {
    return IsModeNumber(mode) ? "Level_" + std::to_string(mode + 1) : std::string();
}

namespace detail {
// n for "Level_n" with a single digit n in [1, maxLevel], else 0.
inline int LevelNumber(std::string_view scene, int maxLevel) {
    constexpr std::string_view prefix = "Level_";
    if (scene.size() != prefix.size() + 1 || scene.substr(0, prefix.size()) != prefix) return 0;
    int n = scene.back() - '0';
    return n >= 1 && n <= maxLevel ? n : 0;
}
}  // namespace detail

// The mode played in a scene, or -1 when the scene is not a mode scene.
inline int ModeForScene(std::string_view scene) { return detail::LevelNumber(scene, kModeCount) - 1; }

// "Level_1".."Level_8": the level names the scene loader knows ("Level_8" has no mode).
inline bool IsLevelSceneName(std::string_view scene) { return detail::LevelNumber(scene, 8) != 0; }

}  // namespace bs
