#pragma once
// The on-screen buttons of the menu and of the mode scenes: each forwards to the part
// that does the work, most then play the button click. No state of its own.
#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class UIController : public Component {
public:
    void Awake() override;

    // Loads the selected mode's scene; on the coming-soon page it only clicks.
    void PlayButton();
    // "StartingPage" takes the selected mode; "MainMenu" is announced to the bridge first.
    void LoadSceneButton(const std::string& sceneName);
    // A plain scene change: no loader, no advert, no click.
    void RestartTestButton(const std::string& s);
    void ChangeGameModeButton(int modeCount);
    void PauseButton();
    void ContinueButton();
    void TapButton();
    // true on press, false on release of the strike button.
    void ToolKickButton(bool isKick);
    void SoundButton(Image* image);
    void MusicButton(Image* image);
    void Bt_ShowLeaderbord(const std::string& Name_Scene);
    void GetX2starsButton();
    void Close_Panel_double_coins();
    void Get20starsButton();
    void OpenURLButton(const std::string& URL);
    void OpenMoreGamesButton();
    void ExitButton();

private:
    void PlayClick();
};

}  // namespace bs
