/*
 * Collects the fatal events of the application in arrival order and turns them into names and
 * counts. Nothing is tallied as events arrive: Count and Fields walk the list on each call, so a
 * count always agrees with the events held, and clearing the list resets them all. The two name
 * functions supply the dump's text values, and the cause names also form part of its field names.
 */
#include "run/RunRecord.h"

#include <map>

namespace bs {

const char* LossCauseName(LossCause cause) {
    switch (cause) {
        case LossCause::Unknown: return "Unknown";
        case LossCause::ItemPassed: return "ItemPassed";
        case LossCause::StrikeOnNothing: return "StrikeOnNothing";
        case LossCause::StrikeOnSplinter: return "StrikeOnSplinter";
        case LossCause::StruckDynamite: return "StruckDynamite";
        case LossCause::ShotDynamite: return "ShotDynamite";
        case LossCause::StampOnNothing: return "StampOnNothing";
        case LossCause::SawOnBareLog: return "SawOnBareLog";
        case LossCause::SawOnDynamite: return "SawOnDynamite";
    }
    // The switch has no default label, so compiler switch warnings can point out an enumerator
    // added without a name. A value outside the enumerators ends up here.
    return "Unknown";
}

const char* FatalOutcomeName(FatalOutcome outcome) {
    switch (outcome) {
        case FatalOutcome::HeartSpent: return "HeartSpent";
        case FatalOutcome::RunLost: return "RunLost";
        case FatalOutcome::Refused: return "Refused";
    }
    return "RunLost";
}

RunRecord& RunRecord::Get() {
    static RunRecord record;
    // A local static is initialised once, so repeated calls to Get register a single reset and a
    // single keeper. The lambdas need no capture because record has static storage.
    static const bool registered = [] {
        ClassWideRegistry::Add([] { record.Clear(); });
        KeeperRegistry::Add({"RunRecord", [](Runtime&) -> Reflected* { return &record; }});
        return true;
    }();
    (void)registered;
    return record;
}

// Registered with the keepers before any dump can ask.
[[maybe_unused]] const bool kRunRecordRegistered = (RunRecord::Get(), true);

void RunRecord::Add(FatalEvent event) { events_.push_back(std::move(event)); }

int RunRecord::Count(FatalOutcome outcome) const {
    int n = 0;
    for (const auto& e : events_) n += e.outcome == outcome;
    return n;
}

int RunRecord::Count(LossCause cause, FatalOutcome outcome) const {
    int n = 0;
    for (const auto& e : events_) n += e.cause == cause && e.outcome == outcome;
    return n;
}

void RunRecord::Fields(FieldVisitor& v) {
    v.Field("runsLost", Count(FatalOutcome::RunLost));
    v.Field("heartsSpent", Count(FatalOutcome::HeartSpent));
    v.Field("refused", Count(FatalOutcome::Refused));
    // back() is undefined on an empty vector, so an empty record reports just the three totals.
    if (!events_.empty()) {
        v.Field("lastCause", LossCauseName(events_.back().cause));
        v.Field("lastOutcome", FatalOutcomeName(events_.back().outcome));
        v.Field("lastScene", events_.back().scene);
    }
    // The maps sort by name, which keeps the field order independent of arrival order, and a cause
    // without events gets no field. Two ItemPassed losses and one ShotDynamite heart give
    // "lost.ItemPassed" 2 and "hearts.ShotDynamite" 1.
    std::map<std::string, int> lost, hearts;
    for (const auto& e : events_) {
        if (e.outcome == FatalOutcome::RunLost) ++lost[LossCauseName(e.cause)];
        if (e.outcome == FatalOutcome::HeartSpent) ++hearts[LossCauseName(e.cause)];
    }
    for (const auto& [name, n] : lost) v.Field(("lost." + name).c_str(), n);
    for (const auto& [name, n] : hearts) v.Field(("hearts." + name).c_str(), n);
}

}  // namespace bs
