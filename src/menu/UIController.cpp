/*
 * Binds the on-screen buttons to named operations and passes each press on to a singleton, a
 * static flag or the device. Singletons are looked up at the moment of the press and may be
 * absent; the press then skips that step, in many cases with a log line, and carries on with the
 * rest. Strikes and taps reach the tools through static flags that are written here and read
 * elsewhere. LoadSceneButton stores the selected mode before it changes the scene, which
 * RestartTestButton does not.
 */
#include "menu/UIController.h"

#include <string>

#include "ads/ADManager.h"
#include "ads/Deployment.h"
#include "ads/My_GoogleAnalytics.h"
#include "ads/Start_Admob.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameManager.h"
#include "run/GameModesController.h"
#include "run/QRT_ScenesLoader.h"
#include "run/StarController.h"
#include "run/TutorialController.h"
#include "services/Leaderboard.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"
#include "tools/SawController.h"
#include "tools/ToolController.h"

namespace bs {
// Operation arguments arrive as text, or as a number for ChangeGameModeButton. SoundButton and
// MusicButton take an Image and so are not registered here; they have to be called directly. A
// renamed operation also has to be renamed wherever a button refers to it.
void UIController::Awake() {
    DefineOperation("PlayButton", [this](std::string_view) { PlayButton(); });
    DefineOperation("LoadSceneButton", [this](std::string_view a) { LoadSceneButton(std::string(a)); });
    DefineOperation("RestartTestButton", [this](std::string_view a) { RestartTestButton(std::string(a)); });
    DefineIntOperation("ChangeGameModeButton", [this](int v) { ChangeGameModeButton(v); });
    DefineOperation("PauseButton", [this](std::string_view) { PauseButton(); });
    DefineOperation("ContinueButton", [this](std::string_view) { ContinueButton(); });
    DefineOperation("TapButton", [this](std::string_view) { TapButton(); });
    // Only the exact texts "true" and "1" mean a press; everything else, "True" and an empty
    // argument included, is a release.
    DefineOperation("ToolKickButton", [this](std::string_view a) { ToolKickButton(a == "true" || a == "1"); });
    DefineOperation("Bt_ShowLeaderbord", [this](std::string_view a) { Bt_ShowLeaderbord(std::string(a)); });
    DefineOperation("GetX2starsButton", [this](std::string_view) { GetX2starsButton(); });
    DefineOperation("Close_Panel_double_coins", [this](std::string_view) { Close_Panel_double_coins(); });
    DefineOperation("Get20starsButton", [this](std::string_view) { Get20starsButton(); });
    DefineOperation("OpenURLButton", [this](std::string_view a) { OpenURLButton(std::string(a)); });
    DefineOperation("OpenMoreGamesButton", [this](std::string_view) { OpenMoreGamesButton(); });
    DefineOperation("ExitButton", [this](std::string_view) { ExitButton(); });
}

void UIController::PlayClick() {
    if (SoundController::Instance)
        SoundController::Instance->PlayAudio(SoundController::Instance->buttonClickSound);
    else
        Log("UIController: нет SoundController, щелчка не будет");
}

void UIController::PlayButton() {
    std::string scene = SceneForMode(GameModesController::SelectedMode(runtime()));
    if (!scene.empty()) LoadSceneButton(scene);
    PlayClick();
}

void UIController::LoadSceneButton(const std::string& sceneName) {
    if (sceneName == kMainMenuSceneName) ADManager::ShowAD(runtime(), ADManager::ADName::ShowHome);
    // Stored before either way of loading starts, so the value is already in place when the next
    // scene wakes.
    runtime().settings().SetInt(keys::kStartingPage, GameModesController::SelectedMode(runtime()));
    // The loader is preferred, but the scene changes without it too, so a scene started on its own
    // can still be left.
    if (QRT_ScenesLoader::Instance) {
        QRT_ScenesLoader::Instance->Load_Scene(sceneName, true);
    } else {
        Log("UIController: нет загрузчика сцен, загружаю " + sceneName + " напрямую");
        runtime().LoadScene(sceneName);
    }
    PlayClick();
}

void UIController::RestartTestButton(const std::string& s) { runtime().LoadScene(s); }

void UIController::ChangeGameModeButton(int modeCount) {
    if (GameModesController::Instanse)
        GameModesController::Instanse->ChangeMode(modeCount);
    else
        Log("UIController: нет GameModesController, режим не изменён");
    PlayClick();
}

void UIController::PauseButton() {
    if (GameManager::Instance)
        GameManager::Instance->Pause();
    else
        Log("UIController: нет GameManager, пауза невозможна");
    PlayClick();
}

void UIController::ContinueButton() {
    // Cleared first, so Continue already runs with the flag down; it is cleared even when there is
    // no GameManager.
    if (StarController::Instance) StarController::Instance->adsIsShowed = false;
    if (GameManager::Instance)
        GameManager::Instance->Continue();
    else
        Log("UIController: нет GameManager, продолжение невозможно");
}

// Only raises the flag; nothing in this class lowers it again.
void UIController::TapButton() { ToolController::isCut = true; }

// Called for both ends of a strike. The saw's flag and the animator's "IsKick" follow isKick, so a
// button that sends no release leaves both on.
void UIController::ToolKickButton(bool isKick) {
    SawController::isPressed = isKick;
    // The animator may be missing; the saw's flag is set all the same.
    if (ToolController::toolAnim) ToolController::toolAnim->SetBool("IsKick", isKick);
    // Set on press and release alike, and never reset here.
    TutorialController::isTotorialKick = true;
}

void UIController::SoundButton(Image* image) {
    if (SoundController::Instance) SoundController::Instance->SoundButton(image);
    PlayClick();
}

void UIController::MusicButton(Image* image) {
    if (SoundController::Instance) SoundController::Instance->MusicButton(image);
    PlayClick();
}

void UIController::Bt_ShowLeaderbord(const std::string& Name_Scene) {
    if (Leaderboard::Instance)
        Leaderboard::Instance->ShowLeaderboard(Name_Scene);
    else
        Log("UIController: нет Leaderboard, таблица не показана");
}

void UIController::GetX2starsButton() {
    // The button's status is changed before the video is asked for, so it is settled whatever the
    // request does. The two steps are independent: without a StarController the video is still
    // requested.
    if (StarController::Instance)
        StarController::Instance->Status_RewContButton(false);
    else
        Log("UIController: нет StarController");
    if (Start_Admob::Instance)
        Start_Admob::Instance->ShowRewardVideo();
    else
        Log("UIController: нет Start_Admob, видео не запрошено");
}

void UIController::Close_Panel_double_coins() {
    if (StarController::Instance)
        StarController::Instance->GiveRewardToPlayer2();
    else
        Log("UIController: нет StarController, награда не выдана");
}

// The free-stars offer pays nothing: the rewarded video is the only source of free stars.
void UIController::Get20starsButton() {}

// The device opens web addresses only; anything else is refused with a log line.
void UIController::OpenURLButton(const std::string& URL) { runtime().device().OpenURL(URL); }

// The address is a constant and not the button's argument, but it goes through the same device
// call as OpenURLButton and under the same rule.
void UIController::OpenMoreGamesButton() { runtime().device().OpenURL(deployment::kMoreGamesUrl); }

void UIController::ExitButton() {
    PlayClick();
    if (My_GoogleAnalytics::Instance)
        My_GoogleAnalytics::Instance->Button_Stop_Session();
    else
        Log("UIController: нет My_GoogleAnalytics, сессия не закрыта");
    // Quit comes last, so that the click and the end of the session are requested while the
    // program still runs. A missing analytics object is logged and does not prevent the exit.
    runtime().device().Quit();
}

}  // namespace bs
