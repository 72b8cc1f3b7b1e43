#pragma once
// Why each fatal event of a run happened and what it led to, for the game's own fairness
// checks, the dump and the soak runs. Application-wide (it outlives the mode scenes whose
// runs it records); a fresh application starts it empty. Never stored in the settings.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

// What the player did that lost the run (or spent a heart).
enum class LossCause {
    Unknown,           // a fatal event raised without a cause (scene content)
    ItemPassed,        // the mode's item rode into the game-over zone
    StrikeOnNothing,   // a hand-tool blow met nothing
    StrikeOnSplinter,  // a hand-tool blow met a splinter
    StruckDynamite,    // a hand-tool blow met dynamite
    ShotDynamite,      // a bullet hit dynamite
    StampOnNothing,    // the sneaker stamped on empty belt
    SawOnBareLog,      // the saw met the bare log
    SawOnDynamite,     // the saw met a dynamite ring
};
const char* LossCauseName(LossCause cause);

// What the run controller made of a fatal event.
enum class FatalOutcome {
    HeartSpent,  // a held heart was spent; the run goes on
    RunLost,     // the run ended
    Refused,     // not taken: the run was already over, paused, recovering or restarting
};
const char* FatalOutcomeName(FatalOutcome outcome);

struct FatalEvent {
    std::string scene;
    double time = 0;  // unscaled seconds since the application started
    LossCause cause = LossCause::Unknown;
    FatalOutcome outcome = FatalOutcome::RunLost;
    std::string state;  // for a refused event: the run state that refused it
    int score = 0;      // the run's score at the event
};

class RunRecord : public Reflected {
public:
    static RunRecord& Get();

    void Add(FatalEvent event);
    const std::vector<FatalEvent>& events() const { return events_; }
    int Count(FatalOutcome outcome) const;
    int Count(LossCause cause, FatalOutcome outcome) const;
    // Forgets every event (a test or a soak starts a fresh tally).
    void Clear() { events_.clear(); }

    // runsLost, heartsSpent, refused, lastCause, lastOutcome, and per cause
    // "lost.<Cause>" / "hearts.<Cause>" counts.
    void Fields(FieldVisitor& v) override;

private:
    std::vector<FatalEvent> events_;
};

}  // namespace bs
