#pragma once
// The game's scenes and templates, shared by the game, the tests and the benchmarks.
namespace bs {

class Runtime;

// The consent scene's name: the first scene of the application.
inline constexpr const char* kConsentSceneName = "Consent";

// Registers every scene builder and template of the game with the runtime.
void RegisterContent(Runtime& rt);

// Creates the application-wide components the launch scene carries (sound, scene
// loader, game-mode holder, advert controller and bridge, analytics, ...), without the
// launch controller itself: for starting directly in a scene.
void BuildPersistentServices(Runtime& rt);

}  // namespace bs
