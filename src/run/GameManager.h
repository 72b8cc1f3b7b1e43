#pragma once
// The run controller of a mode scene: equips the tool, holds the belt speed, pauses
// and resumes, turns a fatal event into a spent heart or a game over, and sells the
// continue for stars.
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "run/RunRecord.h"

namespace bs {

class ToolUser;
class UIController;

class GameManager : public Component {
public:
    // Set when the scene's objects are created; the next mode scene's controller replaces it.
    static inline InstanceSlot<GameManager> Instance{"GameManager"};

    float conveyorSpeed = 0;  // read by the belt and the movers; 0 stops the belt
    bool isAddHeart = false;  // a spare heart is held
    Ref<GameObject> heart;
    Ref<GameObject> bigHeart;
    Ref<GameObject> spawnController;  // active while the spawner runs
    Ref<GameObject> uiPanel;
    Ref<ToolUser> toolController;  // may be absent
    Ref<Animator> toolAnim;        // may be absent
    std::vector<Ref<GameObject>> starsInGame;
    Ref<Animator> cameraAnim;
    Ref<Animator> pausePanelAnim;
    Ref<Animator> gameOverPanelAnim;
    std::vector<Ref<Animator>> noMoneyAnim;  // both get "NoMoney" when a continue cannot be paid
    float tempSpeed = 0;                     // the run's target belt speed
    std::string currentItemTag;
    Ref<GameObject> pausePanel;
    Ref<GameObject> gameOverPanel;
    bool isPaused = false;
    bool isGameOverZone = false;
    Ref<UIController> uiController;
    Ref<GameObject> goIndecator;  // may be absent, except in "Level_4"
    Ref<Image> soundImage;
    Ref<Image> musicImage;
    std::string fullLog;  // template path of the saw bench's whole log; may be empty
    float animStopTime = 0;  // seconds from a game over until the tool freezes
    bool isGameOver = false;
    bool isPauseFlag = false;  // the 1 s resume grace
    Ref<GameObject> kickButton;  // may be absent
    std::string sceneName;
    bool isHeartAnim = false;
    std::string toolTemplatePath;     // the equipped tool number is appended
    Ref<GameObject> toolTransform;    // may be absent

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void Fields(FieldVisitor& v) override;

    void Pause();
    void Continue();
    // The fatal event: spends the held heart, or ends the run. Every event is recorded
    // with its cause; the plain form is scene content's, whose cause is unknown.
    void ActivateHeart();
    void ActivateHeart(LossCause cause);
    void EnableHeart(bool state);
    // A spare heart is held from now on and its icon shown.
    void GiveHeart();
    void GameOver();
    // Timed step: after enableTime seconds of game time the spawner and uiPanel take
    // isEnable and the belt takes speed. A pending switch-on does nothing once the run
    // is over or was paused after it was set (the resumption starts its own).
    void Move(bool isEnable, float speed, float enableTime);
    void CameraMoveUp();
    void DesibleBigHeart();
    void EnableKickButton();
    void StopToolAnim();
    void ResetPauseFlag();
    void DesablePausePanel();
    void DesableGameOverPanel();
    void PlayLoseSong();

private:
    void EquipTool();
    void LeaveForMenu();
    // Level_6: the cockroaches, stars and clocks stand still while paused or over.
    void FreezeRunners(bool frozen);
    bool TutorialRunning() const;
    // The run state that refuses a fatal event ("over", "paused", "resuming",
    // "recovering", "restarting"), or empty when one is taken now.
    std::string RefusalState() const;
    void Record(LossCause cause, FatalOutcome outcome, std::string state = {});
    // While paused and through the resume grace the tool's animator stands still; the
    // end of the grace gives back the speed the run's own rules left it at.
    void HoldTool(bool held);
    // Set before the latest pause: that pause's resumption brings its own.
    bool Stale(int serial) const { return serial != pauseSerial; }

    int backTapCount = 0;
    int pauseSerial = 0;            // pauses taken in this run
    bool toolHeld = false;          // the pause holds the tool's animator
    float toolSpeedBeforePause = 1;
    bool recoveryEndHeld = false;   // the end of a recovery or restart came due in a pause
    bool isRestarting = false;      // a paid continue's belt has not come back yet
    // The game-over screen of the current game over is up (and the run banked).
    bool overScreenUp = false;
};

}  // namespace bs
