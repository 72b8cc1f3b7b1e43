/*
 * Runs one play session through pause, heart recovery, loss and paid continue, using flags that
 * decide which requests are accepted and delayed steps that carry them out. Losses arrive in
 * ActivateHeart, which refuses them, spends a spare heart or goes on to GameOver; Continue leads
 * back from there. Move switches the spawner, the play panel and the belt speed together, and the
 * belt segments read that speed on each physics step. A delayed step can come due during a later
 * pause, so the ones that would restart the run check the flags and pauseSerial when they fire,
 * not when they are queued.
 */
#include "run/GameManager.h"

#include <cstdint>
#include <string>

#include "ads/ADManager.h"
#include "menu/StorePanelController.h"
#include "menu/SwipeController.h"
#include "menu/UIController.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "run/GameModesController.h"
#include "run/ModeScenes.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "run/TimeController.h"
#include "run/TutorialController.h"
#include "services/SoundController.h"
#include "services/StoredKeys.h"
#include "tools/ToolUser.h"

namespace bs {
namespace {

constexpr float kAdvertPeriod = 30.0f;
constexpr float kHeartReturn = 1.5f;
// Must stay below kHeartReturn: DesibleBigHeart clears the old items off the belt at 1.3 s and the
// belt moves again at 1.5 s. With the order reversed the belt would start with those items still
// on it.
constexpr float kBigHeartTime = 1.3f;
constexpr float kToolFreezeDelay = 0.05f;

// An unset reference is skipped without a log, so a scene may leave out objects it has no use for.
void Show(const Ref<GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

void Trigger(const Ref<Animator>& a, const char* name) {
    if (a) a->SetTrigger(name);
}

// Any other spelling counts as false, "TRUE" and an empty argument included.
bool ParseBool(std::string_view arg) { return arg == "true" || arg == "True" || arg == "1"; }

}  // namespace

void GameManager::Awake() {
    // Belt segments skip their physics step while Instance is null, so nothing moves before this
    // assignment.
    Instance = this;
    Settings& s = runtime().settings();
    // The score keeper migrates an old best only when it starts; the mark sees it now.
    if (ScoreController::StoredBest(s, sceneName) > 0) s.SetInt(keys::Tutorial(sceneName), 1);

    DefineOperation("Pause", [this](std::string_view) { Pause(); });
    DefineOperation("Continue", [this](std::string_view) { Continue(); });
    DefineOperation("ActivateHeart", [this](std::string_view) { ActivateHeart(); });
    DefineOperation("EnableHeart", [this](std::string_view a) { EnableHeart(ParseBool(a)); });
    DefineOperation("GameOver", [this](std::string_view) { GameOver(); });
    DefineOperation("CameraMoveUp", [this](std::string_view) { CameraMoveUp(); });
    DefineOperation("DesibleBigHeart", [this](std::string_view) { DesibleBigHeart(); });
    DefineOperation("EnableKickButton", [this](std::string_view) { EnableKickButton(); });
    DefineOperation("StopToolAnim", [this](std::string_view) { StopToolAnim(); });
    DefineOperation("ResetPauseFlag", [this](std::string_view) { ResetPauseFlag(); });
    DefineOperation("DesablePausePanel", [this](std::string_view) { DesablePausePanel(); });
    DefineOperation("DesableGameOverPanel", [this](std::string_view) { DesableGameOverPanel(); });
    DefineOperation("PlayLoseSong", [this](std::string_view) { PlayLoseSong(); });
}

void GameManager::Start() {
    isHeartAnim = false;
    isPauseFlag = false;
    EquipTool();

    backTapCount = 0;
    isAddHeart = false;
    isPaused = false;
    isGameOverZone = false;
    isGameOver = false;
    // Move(false, 0, 0) overwrites conveyorSpeed with 0, so this copy is what every resume,
    // recovery and continue passes back to Move. It has to be taken before the first stop.
    tempSpeed = conveyorSpeed;

    // Out-of-range switches are logged by the sound controller and change nothing.
    if (SoundController::Instance)
        SoundController::Instance->ApplyStoredSwitches(soundImage.get(), musicImage.get());
    else
        Log("GameManager: нет SoundController, переключатели звука не применены");
}

void GameManager::EquipTool() {
    int n = runtime().settings().GetInt(keys::Tool(sceneName));
    std::string path = toolTemplatePath + std::to_string(n);
    // The tool number is appended to the path, so 3 looks for toolTemplatePath followed by "3". A
    // negative number or a missing template falls back to tool 0; the stored choice itself is not
    // changed.
    if (n < 0 || !runtime().HasTemplate(path)) {
        Log("GameManager: инструмент " + std::to_string(n) + " для " + sceneName + " не найден, берём 0");
        n = 0;
        path = toolTemplatePath + "0";
    }
    GameObject* tool = nullptr;
    if (toolTransform) {
        Transform& mount = toolTransform->transform();
        // With a mount the tool is created at the mount's position and rotation and parented to
        // it, so it follows the mount; without one it is created unparented.
        tool = runtime().Instantiate(path, mount.position(), mount.rotation(), &mount);
    } else {
        tool = runtime().Instantiate(path);
    }
    if (!tool) {
        Log("GameManager: шаблон инструмента " + path + " не создан");
        return;
    }
    // The tool comes from a template, so the scene cannot point at its animator.
    if (!toolAnim) toolAnim = tool->GetComponentInChildren<Animator>(true);
}

void GameManager::Update() {
    ADManager::Timer += runtime().time.deltaTime;
    if (ADManager::Timer >= kAdvertPeriod) {
        // Restarting from zero drops whatever the last frame ran past the 30 seconds, so the
        // interval is never shorter than the period.
        ADManager::Timer = 0.0f;
        ADManager::ShowAD(runtime(), ADManager::ADName::Show30sYS);
    }

    if (!runtime().input().GetBackKeyDown()) return;
    // The run is banked when the game-over screen comes up; leaving before would lose it.
    if (isGameOver && !overScreenUp) {
        Log("GameManager: экран окончания игры ещё не показан, кнопка назад пропущена");
        return;
    }
    // Counts back presses: the first one in play pauses, the second leaves for the menu. Pause and
    // GameOver set the count to 1 themselves, so after a pause by button or a lost run a single
    // press leaves. The test is for exactly 2, so further presses do not ask for the menu again.
    int t = backTapCount;
    backTapCount = t + 1;
    bool overShown = gameOverPanel && gameOverPanel->activeInHierarchy();
    if (t == 0 && !overShown) Pause();
    if (backTapCount == 2) LeaveForMenu();
}

void GameManager::LeaveForMenu() {
    // The stored mode is handed over before the scene load is requested, and a missing controller
    // only costs that step, not the exit to the menu.
    if (GameModesController::Instanse)
        GameModesController::Instanse->ChangeMode(runtime().settings().GetInt(keys::kGameMode));
    else
        Log("GameManager: нет GameModesController, режим не сохранён");
    if (uiController)
        uiController->LoadSceneButton(kMainMenuSceneName);
    else
        Log("GameManager: нет UIController, в меню не выходим");
}

void GameManager::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) return;
    // Every mode, with or without a tutorial of its own: only a tutorial under way is
    // left alone (it cannot be paused).
    if (isGameOver || isPaused || isPauseFlag || TutorialRunning()) return;
    // Pause is a toggle, so the isPaused test above is essential: without it, losing focus on an
    // already paused run would resume it in the background.
    Pause();
    if (GameModesController::Instanse)
        GameModesController::Instanse->ChangeMode(runtime().settings().GetInt(keys::kGameMode));
}

bool GameManager::TutorialRunning() const {
    auto* tutorial = runtime().FindObjectOfType<TutorialController>();
    return tutorial && tutorial->isActiveAndEnabled() && tutorial->IsTutorialRunning();
}

void GameManager::Pause() {
    // Resuming would switch the spawner and the belt on under the tutorial's feet.
    if (TutorialRunning()) {
        Log("GameManager: идёт обучение, пауза недоступна");
        return;
    }
    if (isGameOver) {
        Log("GameManager: игра окончена, пауза недоступна");
        return;
    }
    bool wasPaused = isPaused;
    // Both refusals come before this flip, so a rejected request leaves the state untouched. The
    // same call then serves as pause or resume, depending on the old value.
    isPaused = !isPaused;
    if (!wasPaused) {
        // Every step still pending from before is stale from now on; a pause in the
        // resume grace ends that grace.
        ++pauseSerial;
        isPauseFlag = false;
        ADManager::ShowAD(runtime(), ADManager::ADName::ShowPause);
        Show(kickButton, false);
        Show(pausePanel, true);
        Trigger(cameraAnim, "IsUp");
        Trigger(pausePanelAnim, "IsUp");
        Move(false, 0, 0);
        // The next back press now leaves for the menu instead of toggling the pause.
        backTapCount = 1;
        Show(goIndecator, false);
        if (scenes::IsCockroach(sceneName)) FreezeRunners(true);
        // The clock keeps running (timed steps with it); the run itself stands still
        // until the grace ends, when the belt comes back.
        HoldTool(true);
        runtime().HoldPhysics(true);
    } else {
        // Opens the one-second grace: isPaused is already false, but losses are still refused and
        // the tool and physics stay held until ResetPauseFlag.
        isPauseFlag = true;
        Trigger(cameraAnim, "IsDown");
        Trigger(pausePanelAnim, "IsDown");
        Move(true, tempSpeed, 1);
        // Example: a pause raises the serial from 4 to 5, and the resume captures 5. A second
        // pause within the grace raises it to 6, so the steps holding 5 do nothing and the new
        // pause keeps its panel and its hold.
        const int serial = pauseSerial;
        Invoke("DesablePausePanel", 0.5f, [this, serial] {
            if (Stale(serial))
                Log("GameManager: снова пауза, панель паузы остаётся");
            else
                DesablePausePanel();
        });
        Invoke("ResetPauseFlag", 1.0f, [this, serial] {
            if (!Stale(serial)) ResetPauseFlag();
        });
        backTapCount = 0;
        Show(goIndecator, true);
    }
}

void GameManager::HoldTool(bool held) {
    if (!toolAnim) {
        toolHeld = false;
        return;
    }
    // Repeated holds must not save the speed again. If a pause interrupts the grace, the tool is
    // still held at 0; saving that would replace the real speed, say 1, and the tool would stay
    // frozen after the resume.
    if (held == toolHeld) return;
    toolHeld = held;
    if (held) {
        toolSpeedBeforePause = toolAnim->speed;
        toolAnim->speed = 0;
    } else {
        toolAnim->speed = toolSpeedBeforePause;
    }
}

void GameManager::ResetPauseFlag() {
    // Has to be cleared before DesibleBigHeart is called below, which would otherwise see the
    // grace as still running and postpone itself again.
    isPauseFlag = false;
    Show(kickButton, true);
    if (scenes::IsCockroach(sceneName)) FreezeRunners(false);
    // Everything the pause held goes on together with the belt: a swing or a flight
    // under way lands as it would have.
    HoldTool(false);
    runtime().HoldPhysics(false);
    // Comes after HoldTool(false) on purpose: the recovery sets the tool's speed to 1, and giving
    // back the saved speed afterwards could overwrite that with the 0 of a frozen tool.
    if (recoveryEndHeld) {
        recoveryEndHeld = false;
        DesibleBigHeart();
    }
}

// Disables the animator component instead of zeroing its speed, so each runner keeps its own speed
// for when it is enabled again. Objects without an animator are passed over.
void GameManager::FreezeRunners(bool frozen) {
    for (const char* tag : {"Cockroach", "Star", "Clock"})
        for (GameObject* o : runtime().FindGameObjectsWithTag(tag))
            if (auto* anim = o->GetComponentInChildren<Animator>(true)) anim->SetEnabled(!frozen);
}

// Queues the switch even for a delay of 0, and remembers the pause serial of the moment it was
// queued. Stopping is unconditional; starting is checked again when the step comes due, because
// the run may have been lost or paused meanwhile.
void GameManager::Move(bool isEnable, float speed, float enableTime) {
    const int serial = pauseSerial;
    Invoke("Move", enableTime, [this, isEnable, speed, serial] {
        // A step left over from a recovery or a resume must not restart a lost run.
        if (isEnable && isGameOver) {
            Log("GameManager: игра окончена, отложенный запуск конвейера пропущен");
            return;
        }
        // Nor a paused one: the resumption of the pause taken since brings the belt back.
        if (isEnable && (isPaused || Stale(serial))) {
            Log("GameManager: пауза, отложенный запуск конвейера пропущен");
            return;
        }
        // The grace flag is deliberately not a reason to skip: the resume's own start is due after
        // one second, when isPauseFlag can still be set.
        Show(spawnController, isEnable);
        Show(uiPanel, isEnable);
        conveyorSpeed = speed;
    });
}

// An empty result means the loss counts. When several flags are set the first test names the
// reason, so a lost run reports "over" whatever else is true.
std::string GameManager::RefusalState() const {
    // Callers may report the loss more than once; the first one decides. A run that is
    // not in play (the belt stands still) cannot be lost either.
    if (isGameOver) return "over";
    if (isPaused) return "paused";
    if (isPauseFlag) return "resuming";
    if (isHeartAnim) return "recovering";
    if (isRestarting) return "restarting";
    return {};
}

void GameManager::Record(LossCause cause, FatalOutcome outcome, std::string state) {
    FatalEvent e;
    e.scene = sceneName;
    e.time = runtime().unscaledTimeExact();
    e.cause = cause;
    e.outcome = outcome;
    e.state = std::move(state);
    // Without a score keeper the loss is still recorded, with a score of 0.
    e.score = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
    RunRecord::Get().Add(std::move(e));
}

void GameManager::ActivateHeart() { ActivateHeart(LossCause::Unknown); }

void GameManager::ActivateHeart(LossCause cause) {
    if (std::string state = RefusalState(); !state.empty()) {
        // The log line comes first because the next call moves the state text away.
        Log(std::string("GameManager: событие проигрыша ") + LossCauseName(cause) + " отклонено (" + state + ")");
        Record(cause, FatalOutcome::Refused, std::move(state));
        return;
    }
    if (isAddHeart) {
        Record(cause, FatalOutcome::HeartSpent);
        // From here until DesibleBigHeart clears it, further losses are refused as "recovering",
        // so one accident cannot take both the heart and the run.
        isHeartAnim = true;
        Invoke("StopToolAnim", kToolFreezeDelay, [this] { StopToolAnim(); });
        if (TimeController::Instance) TimeController::Instance->isLerp = false;
        isAddHeart = false;
        Move(false, 0, 0);
        Show(heart, false);
        Show(bigHeart, true);
        // Timeline of a recovery: the tool freezes at 0.05 s, the big heart goes at 1.3 s and the
        // belt restarts at 1.5 s. A pause in between cancels this start, and its resume restarts
        // the belt instead.
        Move(true, tempSpeed, kHeartReturn);
        Invoke("DesibleBigHeart", kBigHeartTime, [this] { DesibleBigHeart(); });
        return;
    }
    Record(cause, FatalOutcome::RunLost);
    // The lose clip rides on the camera's sideways move, which the cockroach mode skips.
    if (!scenes::IsCockroach(sceneName))
        Trigger(cameraAnim, "IsBeside");
    else
        PlayLoseSong();
    GameOver();
    if (TimeController::Instance) TimeController::Instance->isLerp = false;
    // The tool plays on for animStopTime after the loss before it freezes.
    Invoke("StopToolAnim", animStopTime, [this] { StopToolAnim(); });
}

void GameManager::EnableHeart(bool state) { Show(heart, state); }

void GameManager::GiveHeart() {
    isAddHeart = true;
    EnableHeart(true);
}

void GameManager::GameOver() {
    Show(kickButton, false);
    isGameOver = true;
    // Keeps the back key blocked until CameraMoveUp has run, one second from now.
    overScreenUp = false;
    Show(goIndecator, false);
    for (auto& s : starsInGame) Show(s, false);
    backTapCount = 1;
    Move(false, 0, 0);
    Invoke("CameraMoveUp", 1.0f, [this] { CameraMoveUp(); });
    if (scenes::IsCockroach(sceneName)) FreezeRunners(true);
}

void GameManager::CameraMoveUp() {
    if (ScoreController::Instance)
        ScoreController::Instance->ShowScoreInGameOver();
    else
        Log("GameManager: нет ScoreController, счёт не показан");
    if (StarController::Instance)
        StarController::Instance->ShowStarInGameOver();
    else
        Log("GameManager: нет StarController, звёзды не зачислены");
    Trigger(gameOverPanelAnim, "IsUp");
    Trigger(cameraAnim, "IsUp");
    // Set last, after score and stars have been handled, since it is what lets the back key leave
    // for the menu.
    overScreenUp = true;
}

void GameManager::Continue() {
    if (!isGameOver) {
        Log("GameManager: игра не окончена, продолжение не нужно");
        return;
    }
    if (!StarController::Instance) {
        Log("GameManager: нет StarController, продолжение невозможно");
        return;
    }
    StarController& stars = *StarController::Instance;
    // Checked and charged on the stored balance in one step.
    if (!stars.MinusStars()) {
        // The refusal changes no run state: the game stays over, and Continue can be called again
        // once there are enough stars.
        for (auto& a : noMoneyAnim) Trigger(a, "NoMoney");
        if (auto* store = runtime().FindObjectOfType<StorePanelController>())
            store->OpenStarStore();
        else
            Log("GameManager: нет StorePanelController, магазин звёзд не открыт");
        if (SoundController::Instance) SoundController::Instance->PlayAudio(SoundController::Instance->errorSound);
        return;
    }
    backTapCount = 0;
    // The price is paid, and no branch below turns back. Losses are refused as "restarting" until
    // EnableKickButton clears this flag 1.5 s later.
    isRestarting = true;

    if (scenes::IsSaw(sceneName)) {
        for (GameObject* o : runtime().FindGameObjectsWithTag("Stump")) runtime().Destroy(o);
        if (!fullLog.empty()) {
            if (!runtime().Instantiate(fullLog, {0, 1.85f, -3.5f}, Quaternion::Euler({90, 0, 0})))
                Log("GameManager: бревно " + fullLog + " не создано");
            transform().SetParent(nullptr);
        }
        if (toolAnim) toolAnim->speed = 1;
        if (goIndecator)
            goIndecator->SetActive(true);
        else
            Log("GameManager: в Level_4 нет goIndecator");
        // Cleared in each branch before the delayed start comes due; Move drops a start that finds
        // the game still over.
        isGameOver = false;
    } else if (scenes::IsCockroach(sceneName)) {
        for (GameObject* o : runtime().FindGameObjectsWithTag("Cockroach")) runtime().Destroy(o);
        if (GameObject* broken = runtime().FindWithTag("Broken")) broken->SetActive(false);
        isGameOver = false;
        Show(spawnController, true);
        Move(true, tempSpeed, kHeartReturn);
        Trigger(cameraAnim, "IsDown");
        Trigger(gameOverPanelAnim, "IsDown");
        Invoke("DesableGameOverPanel", 1.0f, [this] { DesableGameOverPanel(); });
        Invoke("DesibleBigHeart", kBigHeartTime, [this] { DesibleBigHeart(); });
        Invoke("EnableKickButton", kHeartReturn, [this] { EnableKickButton(); });
        // This mode queues its own restart steps and skips the shared ones below, so a change to
        // the shared timings has to be made here too.
        return;
    } else {
        if (scenes::IsGun(sceneName))
            for (GameObject* o : runtime().FindGameObjectsWithTag("Rock")) runtime().Destroy(o);
        isGameOver = false;
        // Freezes the tool for the restart; DesibleBigHeart sets it going again at 1.3 s.
        Invoke("StopToolAnim", kToolFreezeDelay, [this] { StopToolAnim(); });
    }

    Trigger(cameraAnim, "IsDown");
    Trigger(gameOverPanelAnim, "IsDown");
    if (TimeController::Instance) {
        TimeController& slow = *TimeController::Instance;
        // Slow motion from the lost run must not carry over into the continued one, so its flags
        // are cleared and its slider hidden.
        slow.isLerp = false;
        slow.isSlowMo = false;
        if (slow.slowMoSlider) slow.slowMoSlider->gameObject().SetActive(false);
    }
    Move(false, 0, 0);
    Move(true, tempSpeed, kHeartReturn);
    Invoke("DesableGameOverPanel", 1.0f, [this] { DesableGameOverPanel(); });
    Invoke("DesibleBigHeart", kBigHeartTime, [this] { DesibleBigHeart(); });
    Invoke("EnableKickButton", kHeartReturn, [this] { EnableKickButton(); });
}

void GameManager::DesibleBigHeart() {
    // A recovery or restart that a pause interrupted ends with the pause's grace.
    if (isPaused || isPauseFlag) {
        // Only remembers that the call came due; ResetPauseFlag repeats it when the grace is over.
        recoveryEndHeld = true;
        return;
    }
    if (bigHeart && bigHeart->activeSelf()) bigHeart->SetActive(false);
    if (toolController) {
        Show(toolController->woodBeside, false);
        if (toolAnim) toolAnim->speed = 1;
    }
    // The gun has no hand-tool resolver either, and would stay frozen after a recovery.
    if ((scenes::IsCockroach(sceneName) || scenes::IsGun(sceneName)) && toolAnim) toolAnim->speed = 1;
    for (auto& s : starsInGame) Show(s, true);
    // Losses count again from here, in every mode, even where the item clean-up below is skipped.
    isHeartAnim = false;
    if (scenes::IsSaw(sceneName) || scenes::IsCockroach(sceneName)) return;
    for (GameObject* o : runtime().FindGameObjectsWithTag(currentItemTag)) {
        Transform* parent = o->transform().parent();
        if (!parent) continue;
        const std::string& belt = parent->gameObject().name;
        // Only items parented directly to one of the two belts are removed; tagged items with
        // another parent, or none, stay.
        if (belt == "Conveyor1" || belt == "Conveyor2") runtime().Destroy(o);
    }
}

void GameManager::EnableKickButton() {
    // The continue's restart ends here, paused or not.
    isRestarting = false;
    // Paused or resuming: the button comes back with the end of the grace.
    if (isPaused || isPauseFlag) return;
    Show(kickButton, true);
}

void GameManager::StopToolAnim() {
    // Paused: the freeze is what the resumption gives back.
    if (toolHeld) {
        // The tool already stands still, so the freeze is written into the saved speed.
        // HoldTool(false) then gives back 0 and not the speed from before the pause.
        toolSpeedBeforePause = 0;
        return;
    }
    if (toolAnim) toolAnim->speed = 0;
}

void GameManager::DesablePausePanel() { Show(pausePanel, false); }

void GameManager::DesableGameOverPanel() { Show(gameOverPanel, false); }

void GameManager::PlayLoseSong() {
    int mode = ModeForScene(sceneName);
    if (mode < 0 || mode > 5) return;  // "Level_7" has no lose clip
    if (!SoundController::Instance) {
        Log("GameManager: нет SoundController, звук проигрыша не сыгран");
        return;
    }
    auto& lose = SoundController::Instance->loseSoungs;
    // The cast is sound because negative modes have returned above. With four clips, mode 5 is
    // logged and no sound is played.
    if (static_cast<size_t>(mode) >= lose.size()) {
        Log("GameManager: нет звука проигрыша для " + sceneName);
        return;
    }
    SoundController::Instance->PlayAudio(lose[static_cast<size_t>(mode)]);
}

// Covers plain values only: object references such as heart and pausePanel are not visited, nor is
// the pause bookkeeping in toolHeld, pauseSerial and recoveryEndHeld.
void GameManager::Fields(FieldVisitor& v) {
    v.Field("conveyorSpeed", conveyorSpeed);
    v.Field("isAddHeart", isAddHeart);
    v.Field("tempSpeed", tempSpeed);
    v.Field("currentItemTag", currentItemTag);
    v.Field("isPaused", isPaused);
    v.Field("isGameOverZone", isGameOverZone);
    v.Field("fullLog", fullLog);
    v.Field("backTapCount", backTapCount);
    v.Field("animStopTime", animStopTime);
    v.Field("isGameOver", isGameOver);
    v.Field("isPauseFlag", isPauseFlag);
    v.Field("sceneName", sceneName);
    v.Field("isHeartAnim", isHeartAnim);
    v.Field("toolTemplatePath", toolTemplatePath);
}

}  // namespace bs
