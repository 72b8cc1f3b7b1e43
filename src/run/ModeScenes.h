#pragma once
// The mode scenes by what they play: every per-mode branch of the game asks here
// instead of comparing scene names itself.
#include <string_view>

namespace bs::scenes {

inline constexpr std::string_view kAxe = "Level_1";
inline constexpr std::string_view kHammer = "Level_2";
inline constexpr std::string_view kPickaxe = "Level_3";
inline constexpr std::string_view kSaw = "Level_4";
inline constexpr std::string_view kDishes = "Level_5";
inline constexpr std::string_view kCockroach = "Level_6";
inline constexpr std::string_view kGun = "Level_7";

inline bool IsAxe(std::string_view scene) { return scene == kAxe; }
inline bool IsHammer(std::string_view scene) { return scene == kHammer; }
inline bool IsPickaxe(std::string_view scene) { return scene == kPickaxe; }
inline bool IsSaw(std::string_view scene) { return scene == kSaw; }
inline bool IsDishes(std::string_view scene) { return scene == kDishes; }
inline bool IsCockroach(std::string_view scene) { return scene == kCockroach; }
inline bool IsGun(std::string_view scene) { return scene == kGun; }
// The modes whose strike is a timed swing resolved by one ray (axe, hammer, pickaxe, dishes).
inline bool IsHandTool(std::string_view scene) {
    return IsAxe(scene) || IsHammer(scene) || IsPickaxe(scene) || IsDishes(scene);
}

}  // namespace bs::scenes
