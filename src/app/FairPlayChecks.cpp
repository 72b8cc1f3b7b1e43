/*
 * Runs a set of fairness checks after a frame of the game and collects what breaks them as
 * violations with scene, time and frame. The frame check calls one check per topic; these compare
 * the state of the runtime and of the game's shared controllers with what was remembered from
 * earlier frames. A lasting fault goes through an onset filter keyed by a string, so it is
 * reported when it begins and not again on every frame it lasts. Rebinding to a new runtime drops
 * the remembered state but keeps the violations already found, so one instance can follow several
 * launches.
 */
#include "app/FairPlayChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "menu/PressedSwipeDisabler.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "run/ModeScenes.h"
#include "run/RunRecord.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"
#include "tools/SawController.h"
#include "tools/SneakerMoveController.h"
#include "tools/ToolController.h"

namespace bs {
namespace {

// Cumulative motion since the pause began that counts as a change (physics settles a
// resting body by far less).
constexpr float kPausedMotion = 0.005f;

// What rides the belt, by tag.
const std::set<std::string, std::less<>> kItemTags = {
    "Stump", "Nail", "Rock", "Cup", "Star", "Heart", "Clock", "Dynamite", "Splinter", "Player",
    "PoinRing", "TimeRing", "StarRing", "DynamiteRing", "Cockroach", "Finish"};

// The ways back or out of a mode scene besides the back key, and of the menu, by name.
constexpr std::string_view kModeWaysOut[] = {"PauseButton", "ResumeButton", "HomeButton", "HomeButton2",
                                             "RestartButton", "CloseStarStoreButton", "CloseDoubleCoinsButton",
                                             "CloseLeaderboardButton", "CloseVideoButton"};
// HasWayOut compares these whole with object names, so a menu way-out button that is added or
// renamed has to be entered here too, or the trap check will not count it.
constexpr std::string_view kMenuWaysOut[] = {
    "ExitMenuButton", "BackButton", "CloseSettingsButton", "CloseStoreButton", "CloseStarStoreButton",
    "StayButton", "LaterButton", "ExitButton", "CloseFreeCoinsButton", "CloseFreeCoinsButton2",
    "CloseLeaderboardButton", "CloseVideoButton"};

// ModeForScene gives a negative value for a scene that belongs to no mode, so 0 is already a valid
// mode.
bool IsModeScene(std::string_view scene) { return ModeForScene(scene) >= 0; }

// Three decimals are enough to show a move that just passes the 0.005 limit of kPausedMotion; with
// two, both positions could print alike.
std::string Pos(Vector3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", p.x, p.y, p.z);
    return buf;
}

std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

// The object that would take a click at its rect's centre: the interface's own routing.
GameObject* ClickTargetAt(Runtime& rt, Vector2 point) {
    // Climbs from the topmost hit towards the root and takes the first object with an active
    // component that accepts clicks. A hit on a label inside a button therefore yields the button,
    // while a hit on a panel lying over it yields the panel or one of the panel's parents, or null
    // when none of them takes clicks.
    GameObject* hit = rt.ui().HitTest(point);
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject().Components())
            if ((c->InterfaceEvents() & kPointerClick) && c->isActiveAndEnabled()) return &t->gameObject();
    return nullptr;
}

}  // namespace

const char* ViolationKindName(Violation::Kind kind) {
    switch (kind) {
        case Violation::Kind::UnknownCause: return "UnknownCause";
        case Violation::Kind::RefusedOutsideOver: return "RefusedOutsideOver";
        case Violation::Kind::UnrecordedLoss: return "UnrecordedLoss";
        case Violation::Kind::PausedRunChanged: return "PausedRunChanged";
        case Violation::Kind::StarLedger: return "StarLedger";
        case Violation::Kind::NegativeBalance: return "NegativeBalance";
        case Violation::Kind::HeldWhileHidden: return "HeldWhileHidden";
        case Violation::Kind::StrikeStuck: return "StrikeStuck";
        case Violation::Kind::Trapped: return "Trapped";
        case Violation::Kind::BackKeyStuck: return "BackKeyStuck";
    }
    // Reached for a value that has no case above; a new kind needs its own case to be named in the
    // messages.
    return "?";
}

// Reads like "Trapped in (no scene) at 12.50 s (frame 750): ...". The seconds include the launches
// before this one but the frame number does not, so after a relaunch the two no longer correspond.
std::string Violation::Message() const {
    return std::string(ViolationKindName(kind)) + " in " + (scene.empty() ? "(no scene)" : scene) + " at " +
           Seconds(time) + " s (frame " + std::to_string(frame) + "): " + what;
}

// A kind without findings has no entry in the result, rather than an entry of 0.
std::map<Violation::Kind, int> FairPlayChecks::CountByKind() const {
    std::map<Violation::Kind, int> out;
    for (const auto& v : violations_) ++out[v.kind];
    return out;
}

// The runtime is kept by address, so it has to outlive the checks made on it. secondsBefore is
// added to the times of later violations, which lets them run on across launches. The list of
// violations and the count of game overs are left as they are.
void FairPlayChecks::Rebind(Runtime& rt, double secondsBefore) {
    rt_ = &rt;
    secondsBefore_ = secondsBefore;
    active_.clear();
    // Replacing the watch also silences the listeners left on old buttons: they hold it weakly,
    // and their lock fails once it is gone.
    buttons_ = std::make_shared<ButtonWatch>();
    recordSeen_ = 0;
    lastManager_.reset();
    lastOver_ = false;
    havePaused_ = false;
    pausedManager_.reset();
    ledgerSeen_ = false;
    ledgerGap_ = 0;
    trapSince_ = -1;
}

void FairPlayChecks::Report(Violation::Kind kind, std::string what) {
    violations_.push_back({kind, rt_->activeSceneName(), secondsBefore_ + rt_->time.unscaledTime, rt_->time.frameCount,
                           std::move(what)});
    // Logged at once as well as stored, so the finding stands in the log among the events that led
    // to it.
    Log("Нарушение: " + violations_.back().Message());
}

// Reports on the change from not holding to holding. With holds false, true, true, false, true
// under an ordinary key, the second and the fifth call report. Under a "pause:" key the fifth
// stays silent, because the entry remains set until CheckPause erases it. Two conditions must not
// share a key, or one would hide the other.
void FairPlayChecks::Onset(bool holds, Violation::Kind kind, const std::string& key, const std::string& what) {
    bool& was = active_[key];
    if (holds && !was) Report(kind, what);
    // A pause's findings stand until the pause ends.
    was = holds || (was && key.starts_with("pause:"));
}

// Meant to run once per frame, since several checks compare with the state left by the previous
// call. Returns how many violations this call added, not the total.
int FairPlayChecks::AfterFrame() {
    const size_t before = violations_.size();
    CheckRecord();
    CheckPause();
    CheckLedger();
    CheckButtons();
    CheckTrap();
    return static_cast<int>(violations_.size() - before);
}

// ---- the run record ---------------------------------------------------------------

void FairPlayChecks::CheckRecord() {
    const auto& events = RunRecord::Get().events();
    // Without this the start index would lie past the end of the shorter list, and the new tally's
    // events would go unread.
    if (events.size() < recordSeen_) recordSeen_ = 0;  // a fresh tally
    int lostNow = 0;
    for (size_t i = recordSeen_; i < events.size(); ++i) {
        const FatalEvent& e = events[i];
        const std::string at = "the fatal event #" + std::to_string(i + 1) + " (" + FatalOutcomeName(e.outcome) +
                               ", score " + std::to_string(e.score) + ", in " + e.scene + ")";
        if (e.cause == LossCause::Unknown) Report(Violation::Kind::UnknownCause, at + " has no cause");
        // A refused fatal event is accepted when the run was already over; in any other state it
        // is a finding.
        if (e.outcome == FatalOutcome::Refused && e.state != "over")
            Report(Violation::Kind::RefusedOutsideOver,
                   at + " was refused while \"" + e.state + "\": something tried to end the run then");
        // Adds 1 for a lost run and 0 otherwise. The sum covers just the events that are new since
        // the last call, and the game-over test below relies on that.
        lostNow += e.outcome == FatalOutcome::RunLost;
    }
    recordSeen_ = events.size();

    Ref<GameManager> gm = GameManager::Instance;
    // A run controller seen for the first time is adopted with its current state, so a run that is
    // already over at that point is not counted as a game over. The events were read before this
    // return, so they are not taken again next frame.
    if (!gm || gm != lastManager_) {
        lastManager_ = gm;
        lastOver_ = gm && gm->isGameOver;
        return;
    }
    const bool over = gm->isGameOver;
    // Acts on the frame where the flag rises. The matching lost run must be among the events read
    // in this same call; one that was read a frame earlier does not count.
    if (over && !lastOver_) {
        ++gameOversSeen_;
        if (lostNow == 0)
            Report(Violation::Kind::UnrecordedLoss,
                   "the run ended (score " +
                       std::to_string(ScoreController::Instance ? ScoreController::Instance->RunScore() : 0) +
                       ") with no lost run in the run record");
    }
    lastOver_ = over;
}

// ---- pause holds ------------------------------------------------------------------

FairPlayChecks::PausedState FairPlayChecks::Snapshot() const {
    // When a controller is absent its field keeps the default value, so a snapshot can be taken in
    // a scene without one.
    PausedState s;
    if (ScoreController::Instance) s.score = ScoreController::Instance->RunScore();
    if (StarController::Instance) s.runStars = StarController::Instance->starValueInSession;
    s.balance = StarBank::Balance(*rt_);
    s.recordSize = RunRecord::Get().events().size();
    for (GameObject* o : rt_->AllObjects()) {
        if (!o->activeInHierarchy() || o->IsPersistent()) continue;
        if (o->tag != "Conveyor" && !kItemTags.count(o->tag)) continue;
        // A body in the air (just dropped, or thrown off) is not on the belt.
        Rigidbody* body = o->GetComponent<Rigidbody>();
        if (!o->transform().parent() && body && !body->isKinematic) continue;
        s.belt.push_back({Ref<GameObject>(o), o->transform().position()});
    }
    return s;
}

void FairPlayChecks::CheckPause() {
    Ref<GameManager> gm = GameManager::Instance;
    const bool paused = gm && gm->isPaused;
    // Starts over when no pause is running, when one has just begun, or when another run
    // controller has taken over. No comparison is made on such a frame.
    if (!paused || !havePaused_ || pausedManager_ != gm) {
        // The frame that raised the flag is the baseline of the pause.
        havePaused_ = paused;
        pausedManager_ = gm;
        if (paused) paused_ = Snapshot();
        // Erasing the latched pause entries lets the next pause report the same kind of change
        // again.
        for (auto it = active_.begin(); it != active_.end();)
            it = it->first.starts_with("pause:") ? active_.erase(it) : std::next(it);
        return;
    }
    // Compared with the start of the pause, not with the previous frame, so slow drift adds up. A
    // body creeping 0.001 per frame stays below the limit at first and is past it by the sixth
    // frame.
    const PausedState now = Snapshot();
    auto changed = [&](const char* key, const std::string& name, int64_t from, int64_t to) {
        Onset(from != to, Violation::Kind::PausedRunChanged, std::string("pause:") + key,
              name + " changed while paused: " + std::to_string(from) + " -> " + std::to_string(to));
    };
    changed("score", "the run's score", paused_.score, now.score);
    changed("stars", "the run's stars", paused_.runStars, now.runStars);
    changed("balance", "the stored balance \"Star\"", paused_.balance, now.balance);
    std::string latest;
    // The size test also guarantees that the list is not empty when its last event is read.
    if (now.recordSize > paused_.recordSize) {
        const FatalEvent& e = RunRecord::Get().events().back();
        latest = std::string(" (the latest: ") + FatalOutcomeName(e.outcome) + " by " + LossCauseName(e.cause) + ")";
    }
    Onset(now.recordSize != paused_.recordSize, Violation::Kind::PausedRunChanged, "pause:record",
          "the run record's event count changed while paused: " + std::to_string(paused_.recordSize) + " -> " +
              std::to_string(now.recordSize) + latest);

    // One finding per kind and pause, naming the first few that changed.
    std::vector<std::string> belt, items, appeared;
    for (const Tracked& t : now.belt) {
        GameObject* o = t.object.get();
        // Matched by object and not by name, since several items on the belt may share a name.
        auto was = std::find_if(paused_.belt.begin(), paused_.belt.end(),
                                [&](const Tracked& p) { return p.object == o; });
        if (was == paused_.belt.end()) {
            appeared.push_back("\"" + o->name + "\" at " + Pos(t.position));
            continue;
        }
        const float moved = (t.position - was->position).Length();
        if (moved <= kPausedMotion) continue;
        std::string line = "\"" + o->name + "\" " + Pos(was->position) + " -> " + Pos(t.position);
        (o->tag == "Conveyor" ? belt : items).push_back(std::move(line));
    }
    // Names at most three: for five entries it gives the first three and then "and 2 more".
    auto list = [](const std::vector<std::string>& all) {
        std::string out;
        for (size_t i = 0; i < all.size() && i < 3; ++i) out += (i ? ", " : "") + all[i];
        if (all.size() > 3) out += " and " + std::to_string(all.size() - 3) + " more";
        return out;
    };
    Onset(!belt.empty(), Violation::Kind::PausedRunChanged, "pause:belt", "the belt moved while paused: " + list(belt));
    Onset(!items.empty(), Violation::Kind::PausedRunChanged, "pause:items",
          std::to_string(items.size()) + " item(s) on the belt moved while paused: " + list(items));
    Onset(!appeared.empty(), Violation::Kind::PausedRunChanged, "pause:appeared",
          std::to_string(appeared.size()) + " item(s) appeared while paused: " + list(appeared));
}

// ---- the star ledger --------------------------------------------------------------

void FairPlayChecks::CheckLedger() {
    const bool balanced = StarBank::Balanced(*rt_);  // opens the ledger at its first use
    const int balance = StarBank::Balance(*rt_);
    // Widened before the subtraction so that the difference is not computed in int.
    const int64_t gap = static_cast<int64_t>(balance) - StarBank::Get().Expected();
    // The first check measures from a gap of 0, so a difference that exists from the start is
    // reported in full.
    if (!ledgerSeen_) {
        ledgerSeen_ = true;
        ledgerGap_ = 0;
    }
    // Reports a change of the gap, not the gap itself. With 130 stored and 100 expected the
    // finding says +30; while the gap stays 30 nothing more is said, and if it then falls to 25
    // the finding says -5.
    if (!balanced && gap != ledgerGap_) {
        const StarBank& b = StarBank::Get();
        Report(Violation::Kind::StarLedger,
               "the stored balance \"Star\" is " + std::to_string(balance) + ", the ledger expects " +
                   std::to_string(b.Expected()) + " (" + (gap - ledgerGap_ > 0 ? "+" : "") +
                   std::to_string(gap - ledgerGap_) + " outside the ledger this frame; opening " +
                   std::to_string(b.opening) + ", banked " + std::to_string(b.banked) + ", rewarded " +
                   std::to_string(b.rewarded) + ", credited " + std::to_string(b.credited) + ", restored " +
                   std::to_string(b.restored) + ", spent " + std::to_string(b.spent) + ")");
    }
    ledgerGap_ = gap;
    Onset(balance < 0, Violation::Kind::NegativeBalance, "negative",
          "the stored balance \"Star\" is " + std::to_string(balance));
}

// ---- held buttons -----------------------------------------------------------------

void FairPlayChecks::CheckButtons() {
    // Each button's press and release hooks report here, so a button hidden while held
    // is known by its missing release, whatever its own pressed flag says.
    if (rt_->time.frameCount % 600 == 0) std::erase_if(buttons_->watched, [](auto& e) { return !e.second; });
    // Scans every frame because buttons can be created at any time; each one gets its two
    // listeners when it is first met.
    for (GameObject* o : rt_->AllObjects())
        for (Button* b : o->GetComponents<Button>()) {
            // The map is keyed by address, and a new button may be allocated where a destroyed one
            // stood. The stored Ref tells them apart: if it no longer equals the button, the
            // listeners are added and the old one's held mark is dropped.
            Ref<Button>& seen = buttons_->watched[b];
            if (seen == b) continue;
            seen = Ref<Button>(b);
            buttons_->held.erase(b);
            std::weak_ptr<ButtonWatch> watch = buttons_;
            b->onPress.AddListener([watch, b] {
                if (auto w = watch.lock()) w->held.insert(b);
            });
            b->onRelease.AddListener([watch, b] {
                if (auto w = watch.lock()) w->held.erase(b);
            });
        }
    for (auto it = buttons_->held.begin(); it != buttons_->held.end();) {
        // The held address is used as a key and not followed until the Ref confirms that the
        // button lives. If the periodic sweep has removed the entry, this lookup makes an empty
        // one, and the button is dropped like a destroyed one.
        Ref<Button>& ref = buttons_->watched[*it];
        Button* b = ref.get();
        if (!b) {
            it = buttons_->held.erase(it);
            continue;
        }
        GameObject& o = b->gameObject();
        // Still shown and enabled, so its release can yet come; it stays in the held set for the
        // next frame.
        if (o.activeInHierarchy() && b->enabled()) {
            ++it;
            continue;
        }
        // Only a release that the game listens for can be missed (ours is one listener).
        // The strike button's is checked by what it leaves set (below): the saw and the
        // sneaker hide it under the finger on purpose and clear the flags themselves.
        GameManager* gm = GameManager::Instance.get();
        if (b->onRelease.size() <= 1 || (gm && gm->kickButton.get() == &o)) {
            it = buttons_->held.erase(it);
            continue;
        }
        Report(Violation::Kind::HeldWhileHidden,
               "the button \"" + o.name + "\" was " + (o.activeInHierarchy() ? "disabled" : "hidden") +
                   " while held, and its release never came");
        // Forgetting the button here limits the finding to one per hold; a new press enters it
        // again.
        it = buttons_->held.erase(it);
    }

    GameManager* gm = GameManager::Instance.get();
    GameObject* kick = gm ? gm->kickButton.get() : nullptr;
    bool hiddenAndReleased = false;
    if (kick) {
        Button* b = kick->GetComponent<Button>();
        // A strike button object without a Button component counts as released.
        hiddenAndReleased = !kick->activeInHierarchy() && !(b && b->isPressed());
    }
    Animator* tool = ToolController::toolAnim.get();
    // The sneaker's stamp plays while it flies out, with the strike button hidden.
    auto* sneaker = rt_->FindObjectOfType<SneakerMoveController>();
    // Excuses the tool's flag only; the saw's flag below is tested regardless.
    const bool stamping = sneaker && sneaker->isMoved;
    std::string set;
    if (tool && tool->GetBool("IsKick") && !stamping) set = "the tool's \"IsKick\"";
    if (scenes::IsSaw(rt_->activeSceneName()) && SawController::isPressed.get()) set += std::string(set.empty() ? "" : " and ") + "the saw's isPressed";
    // Both flags share one key, so a second flag that joins while the first is still set makes no
    // new finding.
    Onset(hiddenAndReleased && !set.empty(), Violation::Kind::StrikeStuck, "kick",
          set + " set while the strike button is hidden and released");
}

// ---- no traps ---------------------------------------------------------------------

bool FairPlayChecks::HasWayOut(std::string& seen) const {
    // Returns true at the first usable exit. Otherwise seen collects the reasons for the violation
    // text; it may also hold text when the result is true, so read it only after false.
    const std::string& scene = rt_->activeSceneName();
    const bool mode = IsModeScene(scene);
    if (mode) {
        GameManager* gm = GameManager::Instance.get();
        if (gm && gm->isActiveAndEnabled() && gm->uiController) return true;  // it takes the back key
        seen = "no run controller takes the back key";
    }
    // Decides before any button is looked at: with the lock held, even a visible close button is
    // no way out of the menu.
    if (!mode && PressedSwipeDisabler::isAnimated.get()) {
        seen = "the panel lock is held, so every close is refused";
        return false;
    }
    auto ways = mode ? std::vector<std::string_view>(std::begin(kModeWaysOut), std::end(kModeWaysOut))
                     : std::vector<std::string_view>(std::begin(kMenuWaysOut), std::end(kMenuWaysOut));
    std::string shown;
    for (GameObject* o : rt_->AllObjects()) {
        if (!o->activeInHierarchy() || std::find(ways.begin(), ways.end(), o->name) == ways.end()) continue;
        Button* b = o->GetComponent<Button>();
        auto* rect = o->GetComponent<RectTransform>();
        if (!b || !b->isActiveAndEnabled() || !b->interactable || !rect) continue;
        Vector2 centre = rect->ScreenRect().center();
        Vector2 screen = rt_->ui().screenSize();
        // A button whose centre lies off the screen is passed over without being named among the
        // unreachable ones.
        if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) continue;
        GameObject* target = ClickTargetAt(*rt_, centre);
        // The click has to land on this very object. A child that takes clicks itself, or a panel
        // in front, makes the button count as covered, and the text then names what took the
        // click.
        if (target == o) return true;
        shown += (shown.empty() ? "" : ", ") + o->name + " covered by " + (target ? target->name : "nothing");
    }
    seen = (seen.empty() ? "" : seen + "; ") +
           (shown.empty() ? std::string("no way-out button is shown") : "shown but unreachable: " + shown);
    return false;
}

void FairPlayChecks::CheckTrap() {
    const std::string& scene = rt_->activeSceneName();
    // Other scenes are not judged, and passing through one restarts the grace period.
    if (scene != kMainMenuSceneName && !IsModeScene(scene)) {
        trapSince_ = -1;
        return;
    }
    std::string seen;
    if (HasWayOut(seen)) {
        trapSince_ = -1;
        // Clears the entry so that a later trap is reported as a new one.
        active_["trap"] = false;
        return;
    }
    const double now = rt_->time.unscaledTime;
    // A negative value means no trap is being timed. The first frame without an exit sets the
    // start, and the finding comes once the lack has lasted kTrapGrace without a break, so a short
    // transition with no usable button passes.
    if (trapSince_ < 0) trapSince_ = now;
    Onset(now - trapSince_ >= kTrapGrace, Violation::Kind::Trapped, "trap",
          "no way back or out for " + Seconds(now - trapSince_) + " s: " + seen);
}

}  // namespace bs
