#pragma once
// The game's own fairness checks, run after every frame by the tests, the driver's
// explorer and the soak scripts: a run is lost only by the player's own mistake, a paused
// run never changes, every star is accounted for, a hidden strike button lets go, and
// every screen can be left.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GameManager.h"

namespace bs {

struct Violation {
    enum class Kind {
        UnknownCause,        // a fatal event recorded without a cause
        RefusedOutsideOver,  // a fatal event refused while paused, recovering or restarting
        UnrecordedLoss,      // the run ended with no fatal event recorded for it
        PausedRunChanged,    // score, stars, balance, record, belt or an item changed while paused
        StarLedger,          // the stored balance moved outside the star ledger
        NegativeBalance,     // the stored balance went below 0
        HeldWhileHidden,     // a button hidden or disabled while held never heard its release
        StrikeStuck,         // the tool still strikes while the strike button is hidden and released
        Trapped,             // no way back or out of the screen
        BackKeyStuck,        // the back key did not leave the mode scene (the explorer's probe)
    };
    Kind kind;
    std::string scene;
    double time = 0;     // unscaled seconds since the application started (the first launch)
    int64_t frame = 0;
    std::string what;    // what was seen

    // "Kind in Scene at 12.35 s (frame 741): what".
    std::string Message() const;
};
const char* ViolationKindName(Violation::Kind kind);

class FairPlayChecks {
public:
    // A screen may show no way out for this long (slides, loads, the video overlay's
    // hand-off) before it counts as a trap.
    static constexpr double kTrapGrace = 3.0;

    explicit FairPlayChecks(Runtime& rt) : rt_(&rt) {}

    // Goes on with a relaunched application: what was found so far is kept, and the times
    // of new findings count on from `secondsBefore` (the time played before the relaunch).
    void Rebind(Runtime& rt, double secondsBefore);

    // Checks the frame just run; returns how many violations it added.
    int AfterFrame();
    // The explorer's own findings go through here, so every finding has one shape.
    void Report(Violation::Kind kind, std::string what);

    const std::vector<Violation>& violations() const { return violations_; }
    std::map<Violation::Kind, int> CountByKind() const;
    // Runs lost and hearts spent as the run controller's flags showed them.
    int gameOversSeen() const { return gameOversSeen_; }

private:
    struct Tracked {
        Ref<GameObject> object;
        Vector3 position;
    };
    // What must hold still while the run is paused.
    struct PausedState {
        int score = 0;
        int runStars = 0;
        int balance = 0;
        size_t recordSize = 0;
        std::vector<Tracked> belt;   // belt segments and the items on the belt
    };

    void CheckRecord();
    void CheckPause();
    void CheckLedger();
    void CheckButtons();
    void CheckTrap();
    PausedState Snapshot() const;
    // The screen offers a way back or out, built from its real objects.
    bool HasWayOut(std::string& seen) const;
    // Reports `kind` with key `key` once when it starts to hold; `holds` false re-arms it.
    void Onset(bool holds, Violation::Kind kind, const std::string& key, const std::string& what);

    Runtime* rt_;
    std::vector<Violation> violations_;
    std::map<std::string, bool> active_;  // onset keys that hold now

    size_t recordSeen_ = 0;
    // The buttons whose hooks report here, and those pressed and not yet released.
    struct ButtonWatch {
        std::map<Button*, Ref<Button>> watched;
        std::set<Button*> held;
    };
    std::shared_ptr<ButtonWatch> buttons_ = std::make_shared<ButtonWatch>();

    Ref<GameManager> lastManager_;
    bool lastOver_ = false;
    int gameOversSeen_ = 0;

    bool havePaused_ = false;
    PausedState paused_;
    Ref<GameManager> pausedManager_;

    bool ledgerSeen_ = false;
    int64_t ledgerGap_ = 0;  // stored balance minus the ledger's sum

    double trapSince_ = -1;
    double secondsBefore_ = 0;  // played by earlier launches
};

}  // namespace bs
