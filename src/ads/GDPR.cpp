#include "ads/GDPR.h"

#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {

void GDPR::Awake() {
    DefineOperation("YesButton", [this](std::string_view) { YesButton(); });
    DefineOperation("NoButton", [this](std::string_view) { NoButton(); });
    DefineOperation("SubmitButton", [this](std::string_view) { SubmitButton(); });
    DefineOperation("OpenPrivacePolicy", [this](std::string_view) { OpenPrivacePolicy(); });
}

// The consent scene never waits for the player.
void GDPR::Start() { LoadInitScene(); }

void GDPR::YesButton() { LoadInitScene(); }
void GDPR::NoButton() { LoadInitScene(); }
void GDPR::SubmitButton() { LoadInitScene(); }

// The consent scene has no privacy-policy page of its own; the main menu's panel opens it.
void GDPR::OpenPrivacePolicy() {}

void GDPR::LoadInitScene() { runtime().LoadScene(kInitSceneName); }

}  // namespace bs
