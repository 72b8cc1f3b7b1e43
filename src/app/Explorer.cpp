/*
 * Plays the game by weighted chance for a given time and checks its rules after every frame. Step
 * takes the next entry of plan_, a queue of coming input frames, and calls Choose when the queue
 * is empty; helpers such as Tap, Drag and Idle only append to the queue and run nothing. Observe
 * then updates the coverage, drops plans that no longer fit, and watches whether a leave by the
 * back key succeeds. When the game quits, Launch starts it again on the same data folder while
 * coverage and findings carry on. RunExplorer turns them into a report and an exit code.
 */
#include "app/Explorer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "app/Driver.h"
#include "content/Content.h"
#include "content/MenuTemplates.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "run/GameManager.h"
#include "run/GameModesController.h"
#include "run/ScoreController.h"
#include "run/StarController.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRich = 20000;  // every island, every tool and many continues
constexpr int kPoor = 30;
constexpr double kLeaveTime = 10.0;  // seconds a back-key leave may take (the load included)

// Buttons that end the application or leave the screen: pressed rarely unless leaving.
bool Leaves(const std::string& name) {
    return name == "HomeButton" || name == "HomeButton2" || name == "ExitButton";
}

std::string Fixed(double v, int digits = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

// The runtime gets the plain seed, so the explorer's own generator starts from a different number,
// yet one that still follows from the seed.
Explorer::Explorer(ExplorerOptions options) : options_(std::move(options)), random_(options_.seed ^ 0x9e3779b97f4a7c15ull) {}

Explorer::~Explorer() {
    // After a failed relaunch there is no runtime left to shut down.
    if (h_.runtime) h_.runtime->Shutdown();
}

int Explorer::Launch() {
    if (h_.runtime) h_.runtime->Shutdown();
    // Dropped before the new runtime is made. With the next assignment alone, the new one would
    // open the data folder while the old one still existed.
    h_ = {};
    // The relaunch count shifts the seed, so a new launch does not replay the last one: seed 7
    // gives 7, then 8, then 9.
    h_ = MakeHeadlessRuntime(options_.dataDir, options_.seed + static_cast<uint64_t>(coverage_.relaunches));
    // The explorer prints no dumps: hours of its sounds and host calls have no reader.
    h_.audio->SetKeep(RecorderKeep::Nothing);
    h_.host->SetKeep(RecorderKeep::Nothing);
    Runtime& rt = *h_.runtime;
    rt.ui().SetScreenSize(options_.screen);
    if (options_.now) rt.clock().SetFixed(*options_.now);
    DriverOptions start;
    // Only the first launch starts in the chosen scene; a relaunch takes the normal way through
    // the consent scene.
    start.scene = coverage_.relaunches == 0 ? options_.scene : std::string();
    if (int code = StartGame(rt, start); code != kExitOk) return code;
    // The checks outlive the runtime, so findings of earlier launches are kept; they are pointed
    // at the new one and told how long was played before it.
    if (checks_) checks_->Rebind(rt, playedBefore_);
    else checks_ = std::make_unique<FairPlayChecks>(rt);
    player_ = std::make_unique<AutoPlayer>(rt);
    autoplaying_ = false;
    plan_.clear();
    // Cleared so that Observe counts the first scene of this launch as a visit, even if the last
    // launch ended in the same one.
    scene_.clear();
    manager_.reset();
    leaving_.reset();
    return kExitOk;
}

int Explorer::Start() {
    if (int code = Launch(); code != kExitOk) return code;
    Runtime& rt = *h_.runtime;
    int stars = options_.openingStars;
    // A negative option lets the seed decide: seeds 3, 7 and 11 start poor, the other three in
    // every four start rich.
    if (stars < 0) stars = options_.seed % 4 == 3 ? kPoor : kRich;
    // Written directly, so the ledger opens on it.
    rt.settings().SetInt(keys::kStar, stars);
    StarBank::Reopen(rt);
    return kExitOk;
}

void Explorer::Run(double seconds) {
    // Rounds up to whole frames. The small subtraction absorbs floating-point error, so a product
    // of 150.0000000001 stays 150 frames and does not become 151.
    const auto frames = static_cast<int64_t>(std::ceil(seconds * 60.0 - 1e-6));
    // A failed relaunch leaves no runtime, which ends the run early.
    for (int64_t i = 0; i < frames && h_.runtime; ++i) Step();
}

// ---- one frame ------------------------------------------------------------------------

void Explorer::Step() {
    Runtime& rt = *h_.runtime;
    if (plan_.empty()) Choose();
    Frame f = plan_.empty() ? Frame{} : plan_.front();
    if (!plan_.empty()) plan_.pop_front();
    // An autoplay entry is only a placeholder: the simple player decides now, on the current state
    // of the game, and its input replaces the empty sample.
    if (f.autoplay) {
        player_->BeforeFrame();
        f.input = player_->input();
    } else if (autoplaying_) {
        player_->LetGo();  // the simple player's finger lifts before the explorer's moves
    }
    autoplaying_ = f.autoplay;
    // Later plans start from this position, so an idle pointer rests where the last frame had it.
    pointer_ = f.input.pointerPosition;
    rt.SetInput(f.input);
    rt.Frame(kFrame);
    if (rt.clock().IsFixed()) rt.clock().SetElapsed(rt.time.unscaledTime);
    // The checks and Observe must see this frame before a quit below replaces the runtime.
    checks_->AfterFrame();
    Observe();
    if (rt.quitRequested()) {
        // Both totals are updated before Launch, which uses the count for the seed and the start
        // scene and hands the time to the checks.
        ++coverage_.relaunches;
        playedBefore_ += rt.time.unscaledTime;
        // Launch destroys the runtime that `rt` refers to, so `rt` must not be used from here on.
        if (Launch() != kExitOk) {
            Log("Explorer: игра не запустилась снова");
            h_ = {};
        }
    }
}

void Explorer::Observe() {
    Runtime& rt = *h_.runtime;
    const std::string& scene = rt.activeSceneName();
    coverage_.sceneSeconds[scene] += kFrame;
    if (scene != scene_) {
        scene_ = scene;
        ++coverage_.sceneVisits[scene];
        // The queued moves were aimed at the buttons of the scene that has just gone.
        plan_.clear();
        const int mode = ModeForScene(scene);
        if (mode >= 0) {
            ++modeEntries_[mode];
            // Each entry into a mode gets a stay of 12 to 35 s; after that ChooseInMode looks for
            // a way out.
            stintEnds_ = rt.time.unscaledTime + Uniform(12, 35);
        }
    }
    Ref<GameManager> gm = GameManager::Instance;
    // Changes are counted only while the manager is the same as a frame ago. After a reload the
    // old flags belong to another run, and a fresh manager that is not over would pass for a
    // continue.
    if (gm && gm == manager_) {
        if (gm->isGameOver && !wasOver_) ++coverage_.gameOvers;
        if (!gm->isGameOver && wasOver_) ++coverage_.continues;
        if (gm->isPaused && !wasPaused_) ++coverage_.pauses;
    }
    manager_ = gm;
    wasOver_ = gm && gm->isGameOver;
    wasPaused_ = gm && gm->isPaused;
    // The simple player's turn ends where the explorer's choices begin.
    if (!plan_.empty() && plan_.front().autoplay && gm && (gm->isGameOver || gm->isPaused)) plan_.clear();

    if (leaving_) {
        if (leaving_ != gm) {
            leaving_.reset();  // left, or the scene was loaded again
        } else if (rt.time.unscaledTime > leaveBy_) {
            checks_->Report(Violation::Kind::BackKeyStuck,
                            "the back key was pressed to leave " + Fixed(kLeaveTime, 0) +
                                " s ago, and again every 2 s, and the run is still on (" +
                                (gm->isGameOver ? "over" : gm->isPaused ? "paused" : "playing") + ")");
            // The watch ends with the report, so one stuck leave is reported once and ChooseInMode
            // goes back to its usual choices.
            leaving_.reset();
        }
    }
}

// ---- plans ------------------------------------------------------------------------------

Vector2 Explorer::At(float fx, float fy) const {
    Vector2 s = h_.runtime->ui().screenSize();
    return {fx * s.x, fy * s.y};
}

void Explorer::Idle(int frames) {
    // Queues at least one frame. The position is where the pointer was when the plan was made, not
    // where moves still in the queue will take it.
    for (int i = 0; i < std::max(frames, 1); ++i) plan_.push_back({InputSample{false, pointer_, 0}, false});
}

void Explorer::Tap(Vector2 p) {
    // One frame down and one up at the same point, the shortest touch the plans use.
    plan_.push_back({InputSample{true, p, 1}, false});
    plan_.push_back({InputSample{false, p, 0}, false});
}

void Explorer::Hold(Vector2 p, int frames, Vector2 releaseAt) {
    for (int i = 0; i < std::max(frames, 1); ++i) plan_.push_back({InputSample{true, p, 1}, false});
    // The release point is given separately, so a finger can go down on a button and lift beside
    // it.
    plan_.push_back({InputSample{false, releaseAt, 0}, false});
}

void Explorer::Drag(Vector2 from, Vector2 to, int frames) {
    // At least one step, which also keeps the division for `t` away from zero.
    frames = std::max(frames, 1);
    Log("Explorer: ведёт палец (" + Fixed(from.x, 0) + ", " + Fixed(from.y, 0) + ") -> (" + Fixed(to.x, 0) + ", " +
        Fixed(to.y, 0) + ") за " + std::to_string(frames) + " кадров");
    plan_.push_back({InputSample{true, from, 1}, false});
    for (int k = 1; k <= frames; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(frames);
        const bool last = k == frames;
        // The final step lands exactly on `to` and lifts the finger there. With the first frame
        // that only touches down, a drag of 6 frames queues 7.
        Vector2 p = last ? to : Vector2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        plan_.push_back({InputSample{!last, p, last ? 0 : 1}, false});
    }
}

void Explorer::BackKey() {
    Log("Explorer: кнопка назад");
    InputSample s{false, pointer_, 0};
    s.backKey = true;
    plan_.push_back({s, false});
}

void Explorer::FocusBlip(int frames) {
    Log("Explorer: фокус потерян на " + std::to_string(frames) + " кадров");
    InputSample lost{false, pointer_, 0};
    lost.focusChanges.push_back(false);
    plan_.push_back({lost, false});
    // The quiet frames lie between the two focus changes, so a blip of 30 frames queues 32.
    Idle(frames);
    InputSample gained{false, pointer_, 0};
    gained.focusChanges.push_back(true);
    plan_.push_back({gained, false});
}

void Explorer::Autoplay(int frames) {
    Log("Explorer: играет сам " + std::to_string(frames) + " кадров");
    // Only the flag counts here, as Step fills in the input. Observe drops what is left of the
    // turn once the run is over or paused.
    for (int i = 0; i < std::max(frames, 1); ++i) plan_.push_back({InputSample{}, true});
}

void Explorer::LeaveByBack(int presses) {
    for (int i = 0; i < presses; ++i) {
        BackKey();
        Idle(Frames(0.1, 0.6));
    }
    // The watch starts while the presses are still queued, so the time limit covers them and the
    // pauses between them. Observe ends the watch when the manager changes.
    leaving_ = GameManager::Instance;
    leaveBy_ = h_.runtime->time.unscaledTime + kLeaveTime;
    leavePresses_ = 0;
    ++coverage_.backLeaves;
}

bool Explorer::TapButton(const std::string& name) {
    auto offer = ReachableNamed(name);
    // Nothing has been queued at this point, so a caller may go on to try another button.
    if (!offer) return false;
    Tap(offer->centre);
    Note("нажимает " + name, offer->centre);
    return true;
}

void Explorer::Note(const std::string& what, Vector2 at) {
    Log("Explorer: " + what + " (" + Fixed(at.x, 0) + ", " + Fixed(at.y, 0) + ")");
    // The count is kept under the scene and whatever follows the first space, so the text must
    // begin with a single verb. This gives the same key that Novelty looks up for a button's name.
    ++coverage_.presses[scene_ + "/" + what.substr(what.find(' ') + 1)];
}

// ---- what the screen offers ------------------------------------------------------------

std::vector<Explorer::Offer> Explorer::Reachable() const {
    Runtime& rt = *h_.runtime;
    std::vector<Offer> out;
    const Vector2 screen = rt.ui().screenSize();
    for (GameObject* o : rt.AllObjects()) {
        if (!o->activeInHierarchy()) continue;
        Button* b = o->GetComponent<Button>();
        auto* rect = o->GetComponent<RectTransform>();
        // Hidden, disabled and non-interactable buttons are no offer, since a touch could not
        // press them.
        if (!b || !rect || !b->isActiveAndEnabled() || !b->interactable) continue;
        Vector2 c = rect->ScreenRect().center();
        // A button as wide as the screen is reached away from its middle too.
        if (c.x < 0 || c.y < 0 || c.x > screen.x || c.y > screen.y) continue;
        GameObject* hit = rt.ui().HitTest(c);
        bool mine = false;
        // The hit may be a label or picture inside the button, so the walk goes up through its
        // parents. If it never meets this object, something else lies over the centre and the
        // button counts as covered.
        for (Transform* t = hit ? &hit->transform() : nullptr; t && !mine; t = t->parent())
            mine = &t->gameObject() == o;
        if (mine) out.push_back({o->name, c});
    }
    return out;
}

std::optional<Explorer::Offer> Explorer::ReachableNamed(const std::string& name) const {
    // The screen is scanned afresh on each call, and the first match in object order wins.
    for (auto& o : Reachable())
        if (o.name == name) return o;
    return std::nullopt;
}

int Explorer::Pick(const std::vector<double>& weights) {
    // Chooses an index with a chance in proportion to its weight; weights of zero or less are
    // never chosen. For {6, 1, 3} a draw of 6.5 falls to 0.5 after the first weight and to -0.5
    // after the second, which gives index 1.
    double sum = 0;
    for (double w : weights) sum += std::max(w, 0.0);
    // No positive weight, or an empty list, gives -1, so callers must test the index before using
    // it.
    if (sum <= 0) return -1;
    double r = Uniform(0, sum);
    for (size_t i = 0; i < weights.size(); ++i) {
        r -= std::max(weights[i], 0.0);
        if (r <= 0 && weights[i] > 0) return static_cast<int>(i);
    }
    // Rounding can leave `r` a hair above zero after the last subtraction; the last positive
    // weight then takes the draw.
    for (size_t i = weights.size(); i-- > 0;)
        if (weights[i] > 0) return static_cast<int>(i);
    return -1;
}

double Explorer::Novelty(const std::string& name) const {
    auto it = coverage_.presses.find(scene_ + "/" + name);
    const int n = it == coverage_.presses.end() ? 0 : it->second;
    // A button never pressed in this scene weighs 5, after one press 3, after nine 1.4. It never
    // falls below 1, so known buttons stay in play.
    return 1.0 + 4.0 / (1.0 + n);
}

// The least visited mode the player can play or buy now.
int Explorer::TargetMode() const {
    Runtime& rt = *h_.runtime;
    const int balance = StarBank::Balance(rt);
    int best = 0;
    double bestScore = 1e18;
    for (int m = 0; m < kModeCount; ++m) {
        // Modes 0 to 2 need no purchase; the others count as owned when their stored setting is 1.
        const bool owned = m < 3 || rt.settings().GetInt("Level" + std::to_string(m)) == 1;
        if (!owned && balance < menu_content::IslandPrice(m)) continue;
        auto it = modeEntries_.find(m);
        // An island that can be bought now counts half a visit less. It wins a tie against an
        // owned mode with as many visits, but not against one with fewer.
        const double score = (it == modeEntries_.end() ? 0 : it->second) + (owned ? 0 : -0.5);
        // The strict comparison leaves a tie with the lower mode number.
        if (score < bestScore) {
            bestScore = score;
            best = m;
        }
    }
    return best;
}

// ---- choices ---------------------------------------------------------------------------

void Explorer::Choose() {
    Runtime& rt = *h_.runtime;
    const std::string& scene = rt.activeSceneName();
    if (ModeForScene(scene) >= 0) return ChooseInMode();
    if (scene == kMainMenuSceneName) return ChooseInMenu();
    // Consent and the launch hand over by themselves; a stray touch now and then.
    if (Chance(0.1)) ChooseRandom(0);
    else Idle(Frames(0.2, 0.6));
}

// Any reachable button (new ones first), a swipe, a stray touch, the back key, a focus
// change, a hold, or a moment of nothing.
void Explorer::ChooseRandom(double leaveWeight) {
    auto offers = Reachable();
    // Out of a total weight of 11.3, pressing a button has 6, a little over half of the choices.
    switch (Pick({6, 1.5, 1, 0.6, 0.4, 0.8, 1})) {
        case 0: {
            std::vector<double> w;
            // leaveWeight applies only to the buttons that leave: 0 rules them out, 0.02 makes
            // them rare, and 1 treats them like the rest.
            for (auto& o : offers) w.push_back(Novelty(o.name) * (Leaves(o.name) ? leaveWeight : 1.0));
            int i = Pick(w);
            // With nothing to press, Pick has returned -1 and the explorer waits a moment before
            // it looks again.
            if (i >= 0) {
                const Offer& o = offers[static_cast<size_t>(i)];
                Note("нажимает " + o.name, o.centre);
                Tap(o.centre);
                Idle(Frames(0.1, 0.8));
                return;
            }
            Idle(10);
            return;
        }
        case 1: {
            // The menu's swipes: up or down from the model window, sideways over the cards,
            // down on a store's header; and anywhere.
            switch (Pick({2, 2, 2, 1, 1})) {
                case 0: Drag(At(0.5f, 0.37f), At(0.5f, 0.62f), Frames(0.1, 0.4)); break;
                case 1: Drag(At(0.5f, 0.62f), At(0.5f, 0.37f), Frames(0.1, 0.4)); break;
                case 2: {
                    float y = static_cast<float>(Uniform(0.5, 0.9));
                    bool left = Chance(0.5);
                    Drag(At(left ? 0.8f : 0.2f, y), At(left ? 0.3f : 0.7f, y), Frames(0.08, 0.6));
                    break;
                }
                case 3: Drag(At(0.3f, 0.8f), At(0.3f, 0.5f), Frames(0.1, 0.4)); break;
                default:
                    Drag(At(static_cast<float>(Uniform(0, 1)), static_cast<float>(Uniform(0, 1))),
                         At(static_cast<float>(Uniform(0, 1)), static_cast<float>(Uniform(0, 1))), Frames(0.05, 1.0));
            }
            Idle(Frames(0.1, 0.5));
            return;
        }
        case 2: {
            Vector2 at = At(static_cast<float>(Uniform(0, 1)), static_cast<float>(Uniform(0, 1)));
            Log("Explorer: касается (" + Fixed(at.x, 0) + ", " + Fixed(at.y, 0) + ")");
            Tap(at);
            Idle(Frames(0.05, 0.4));
            return;
        }
        case 3:
            BackKey();
            Idle(Frames(0.1, 0.8));
            return;
        case 4:
            FocusBlip(Frames(0.02, 1.5));
            Idle(Frames(0.1, 0.5));
            return;
        case 5: {
            // A finger resting on a button, let go over it or beside it.
            if (offers.empty()) break;
            // Equal weights give each button the same chance. The empty test above matters,
            // because Pick would return -1 for an empty list and the index would be invalid.
            auto& o = offers[static_cast<size_t>(Pick(std::vector<double>(offers.size(), 1.0)))];
            Note("держит " + o.name, o.centre);
            Vector2 away = Chance(0.3) ? Vector2{o.centre.x + 300, o.centre.y} : o.centre;
            Hold(o.centre, Frames(0.1, 2.0), away);
            Idle(Frames(0.1, 0.5));
            return;
        }
        default: break;
    }
    Idle(Frames(0.2, 1.5));
}

void Explorer::ChooseInMenu() {
    // Recognises the open window by a button that belongs to it and tries the windows in turn.
    // Since Reachable ignores covered buttons, a window in front hides the ones behind it.
    // Whenever the chosen button cannot be tapped, control falls through to the next test, and the
    // last line waits.
    if (Chance(0.3)) return ChooseRandom(0.05);
    auto has = [&](const char* name) { return ReachableNamed(name).has_value(); };
    auto tap = [&](const char* name) {
        if (!TapButton(name)) return false;
        Idle(Frames(0.3, 0.9));
        return true;
    };

    if (has("CloseLeaderboardButton") && tap("CloseLeaderboardButton")) return;
    if (has("CloseVideoButton") && Chance(0.2) && tap("CloseVideoButton")) return;
    if (tap("CloseFreeCoinsButton") || tap("CloseFreeCoinsButton2")) return;
    if (has("StayButton") || has("LaterButton")) {
        const char* names[] = {"StayButton", "LaterButton", "ExitButton", "RateButton", "GameEntry_0", "GameEntry_1"};
        int i = Pick({6, 6, 0.4, 1, 0.5, 0.5});
        if (i >= 0 && tap(names[i])) return;
    }
    if (has("CloseStarStoreButton")) {
        // Index 1 has no branch of its own: it goes on to the close button below, as does a video
        // button that cannot be tapped.
        int i = Pick({3, 4, 1});
        if (i == 0 && tap("WatchVideoButton")) return;
        if (i == 2) {
            Drag(At(0.5f, 0.7f), At(0.5f, 0.35f), Frames(0.1, 0.3));
            Idle(Frames(0.3, 0.8));
            return;
        }
        if (tap("CloseStarStoreButton")) return;
    }
    if (has("CloseSettingsButton")) {
        const char* names[] = {"CloseSettingsButton", "SoundButton", "MusicButton", "LeaderboardButton",
                               "SubmitConsentButton", "PrivacyPolicyButton", "PolicyItem", "MoreGamesItem",
                               "CancelAccountItem"};
        // Closing has a fixed weight of 4 against eight others that start at 2.5 and sink towards
        // 0.5 with use. The chance to close thus grows from a sixth to nearly a half.
        std::vector<double> w = {4};
        for (size_t k = 1; k < std::size(names); ++k) w.push_back(Novelty(names[k]) * 0.5);
        int i = Pick(w);
        if (i >= 0 && tap(names[i])) return;
        if (Chance(0.3)) {
            // The toggle is touched at a fixed place on the screen, so Note is called here by
            // hand; there is no look-up by name.
            Note("нажимает AdsConsentToggle", At(0.82f, 0.71f));
            Tap(At(0.82f, 0.71f));
            Idle(Frames(0.2, 0.5));
            return;
        }
    }
    if (has("CloseStoreButton")) {
        // One page per tool: buy what is shown, equip what is owned, turn the pages.
        for (auto& o : Reachable()) {
            if (o.name.starts_with("BuyToolButton_") && Chance(0.6)) {
                tap(o.name.c_str());
                return;
            }
            // Going back to tool 0 is kept rare, because ReadOwnership counts a mode as equipped
            // only while its stored tool is not 0.
            const bool firstTool = o.name == "SelectToolButton_0";
            if (o.name.starts_with("SelectToolButton_") && Chance(firstTool ? 0.1 : 0.6)) {
                tap(o.name.c_str());
                return;
            }
        }
        int i = Pick({3, 2, 1.2, 0.5, 0.6});
        if (i == 0 && tap("NextToolButton")) return;
        if (i == 1 && tap("PreviousToolButton")) return;
        if (i == 2 && tap("CloseStoreButton")) return;
        if (i == 3) {
            Drag(At(0.3f, 0.8f), At(0.3f, 0.5f), Frames(0.1, 0.3));
            Idle(Frames(0.3, 0.8));
            return;
        }
        if (i == 4) {
            bool left = Chance(0.5);
            Drag(At(left ? 0.75f : 0.25f, 0.5f), At(left ? 0.25f : 0.75f, 0.5f), Frames(0.1, 0.5));
            Idle(Frames(0.3, 0.8));
            return;
        }
    }
    if (has("BackButton")) {
        // Before the controller exists, the first page is assumed.
        const int page = GameModesController::Instanse ? GameModesController::Instanse->currentGameMode : 0;
        const int target = TargetMode();
        // Mostly moves one page towards the target and then chooses anew, so going from page 1 to
        // page 4 takes three such turns. The remaining share of choices buys or plays on whatever
        // page is shown.
        if (page != target && Chance(0.85)) {
            if (Chance(0.75)) {
                if (tap(page < target ? "NextIslandButton" : "PreviousIslandButton")) return;
            } else {
                // A quick flick across the cards turns one page.
                bool forward = page < target;
                Drag(At(forward ? 0.7f : 0.3f, 0.7f), At(forward ? 0.45f : 0.55f, 0.7f), Frames(0.08, 0.15));
                Idle(Frames(0.5, 1.0));
                return;
            }
        }
        for (auto& o : Reachable())
            if (o.name.starts_with("IslandPrice_") && Chance(0.4)) {
                tap(o.name.c_str());
                return;
            }
        // Taken whenever it is within reach, ahead of playing or browsing.
        if (tap("BuyIslandButton")) return;
        int i = Pick({6, 3, 0.6, 0.5, 0.4});
        if (i == 0 && tap("PlayButton")) return;
        if (i == 1 && tap("ToolStoreButton")) return;
        if (i == 2) {
            Drag(At(0.5f, 0.37f), At(0.5f, 0.62f), Frames(0.1, 0.3));
            Idle(Frames(0.3, 0.9));
            return;
        }
        if (i == 3 && tap("BackButton")) return;
        if (i == 4 && tap(Chance(0.5) ? "GetStarsButton" : "StarShopButton")) return;
    }
    if (has("StartButton")) {
        int i = Pick({6, 1, 0.7, 0.5, 0.6, 0.4});
        if (i == 0 && tap("StartButton")) return;
        if (i == 1) {
            Drag(At(0.5f, 0.37f), At(0.5f, 0.62f), Frames(0.1, 0.3));
            Idle(Frames(0.3, 0.9));
            return;
        }
        if (i == 2 && tap("SettingsButton")) return;
        if (i == 3 && tap("ExitMenuButton")) return;
        if (i == 4 && tap("StarShopButton")) return;
        if (i == 5 && tap("GetStarsButton")) return;
    }
    // Reached when no known window is open or the chosen button was not there; the pause lets an
    // animation or a load move on.
    Idle(Frames(0.1, 0.5));
}

void Explorer::ChooseInMode() {
    Runtime& rt = *h_.runtime;
    GameManager* gm = GameManager::Instance.get();
    // There may be no manager for a while, for example around a load, so wait and ask again.
    if (!gm) return Idle(10);
    // After the back key, a player waits for the menu.
    // After the back key, a player waits for the menu, and presses once more now and then
    // (a press in the second before the game-over screen is dropped on purpose).
    if (leaving_ == gm) {
        // Each round waits 30 frames, so a press in every fourth round repeats the key about every
        // 2 s.
        if (++leavePresses_ % 4 == 0) BackKey();
        return Idle(30);
    }
    // Once the stay is over, the branches below turn to leaving, each in the way its state allows.
    const bool leaving = rt.time.unscaledTime >= stintEnds_;
    auto tap = [&](const char* name) {
        if (!TapButton(name)) return false;
        Idle(Frames(0.2, 0.9));
        return true;
    };

    if (gm->isGameOver) {
        if (Chance(0.15)) return ChooseRandom(leaving ? 1 : 0.02);
        if (tap("CloseDoubleCoinsButton")) return;
        if (ReachableNamed("CloseStarStoreButton")) {
            if (Chance(0.2)) {
                Drag(At(0.5f, 0.6f), At(0.5f, 0.3f), Frames(0.1, 0.3));
                return Idle(Frames(0.3, 0.8));
            }
            if (tap("CloseStarStoreButton")) return;
        }
        if (leaving) {
            if (Chance(0.4)) return LeaveByBack(1);
            if (tap("HomeButton2")) return;
        }
        StarController* stars = StarController::Instance.get();
        const bool affordable = stars && stars->allStarValue >= stars->ContinuePrice();
        const char* names[] = {"ContinueButton", "X2StarsButton", "RestartButton", "LeaderboardButton", "HomeButton2"};
        // Without enough stars the continue button still has a weight of 1, so the refusal gets
        // exercised as well.
        int i = Pick({affordable ? 5.0 : 1.0, 1.5, 2.5, 0.4, 0.1});
        if (i >= 0 && tap(names[i])) return;
        if (ReachableNamed("CloseLeaderboardButton") && tap("CloseLeaderboardButton")) return;
        return Idle(Frames(0.2, 0.6));
    }
    if (gm->isPaused) {
        if (leaving) {
            if (Chance(0.5)) return LeaveByBack(1);
            if (tap("HomeButton")) return;
        }
        if (Chance(0.05)) return FocusBlip(Frames(0.1, 1.0));
        const char* names[] = {"ResumeButton", "SoundButton", "MusicButton", "HomeButton"};
        int i = Pick({6, 0.6, 0.6, 0.1});
        if (i >= 0 && tap(names[i])) return;
        return Idle(Frames(0.2, 1.0));
    }
    if (leaving) {
        // In play the first press only pauses and the second leaves, hence two here and one when
        // the run is already paused or over.
        if (Chance(0.5)) return LeaveByBack(2);
        // Once the pause takes hold, the paused branch above carries on with the home button or
        // the back key.
        if (tap("PauseButton")) return;
        return LeaveByBack(2);
    }
    // Careless strikes mostly once a run has earned its continue (11 points).
    const int score = ScoreController::Instance ? ScoreController::Instance->RunScore() : 0;
    // The careless strike weighs 2 of 14.45 from 11 points on, about 14 per cent, and 0.15 of 12.6
    // before that, about 1 per cent.
    switch (Pick({10, 0.6, 0.3, 0.3, 0.4, score >= 11 ? 2.0 : 0.15, 0.25, 0.3, 0.3})) {
        case 0: return Autoplay(Frames(1, 8));
        case 1:
            if (tap("PauseButton")) return Idle(Frames(0.2, 2.0));
            break;
        case 2:
            BackKey();  // pauses in play
            return Idle(Frames(0.2, 1.5));
        case 3: return FocusBlip(Frames(0.05, 1.5));
        case 4: {
            // The strike held for a while: a long swing, a held saw, a gun firing on.
            auto kick = ReachableNamed("KickButton");
            // The break leads to the short idle at the end, so a missing strike button still
            // leaves something in the plan.
            if (!kick) break;
            Note("держит KickButton", kick->centre);
            return Hold(kick->centre, Frames(0.1, 1.5), kick->centre);
        }
        case 5: {
            // A careless strike, which may well lose the run.
            auto kick = ReachableNamed("KickButton");
            if (!kick) break;
            Vector2 at = At(static_cast<float>(Uniform(0.1, 0.9)), static_cast<float>(Uniform(0.05, 0.35)));
            Note("бьёт наугад KickButton", at);
            Tap(at);
            return Idle(Frames(0.1, 0.5));
        }
        case 6: return ChooseRandom(0.02);
        case 7: {
            // One finger on the strike, the other on the back key.
            auto kick = ReachableNamed("KickButton");
            if (!kick) break;
            Note("держит KickButton и жмёт назад", kick->centre);
            // The finger stays down for before + 1 + after frames, and the back key falls on the
            // frame numbered `before`. With 5 and 20 that is 26 frames, with the key on the sixth.
            const int before = Frames(0, 0.3), after = Frames(0.05, 1.0);
            for (int i = 0; i < before + 1 + after; ++i) {
                InputSample s{true, kick->centre, 1};
                s.backKey = i == before;
                plan_.push_back({s, false});
            }
            plan_.push_back({InputSample{false, kick->centre, 0}, false});
            return Idle(Frames(0.2, 1.0));
        }
        default: break;
    }
    Idle(Frames(0.1, 0.6));
}

// ---- the report ------------------------------------------------------------------------

void Explorer::ReadOwnership() {
    Runtime& rt = *h_.runtime;
    Settings& s = rt.settings();
    // Counted from zero each time, because coverage() may be asked more than once.
    coverage_.islandsOwned = 0;
    coverage_.toolsOwned = 0;
    coverage_.toolsEquipped = 0;
    for (int m = 3; m <= 6; ++m) coverage_.islandsOwned += s.GetInt("Level" + std::to_string(m)) == 1;
    for (int m = 0; m < kModeCount; ++m) {
        // Scene names count from 1 while modes count from 0, so mode 0 is Level_1. The island
        // settings above use the mode number as it is.
        const std::string scene = "Level_" + std::to_string(m + 1);
        // Starts at 1, since tool 0 is not counted as bought.
        for (int t = 1; t < menu_content::ToolCount(m); ++t)
            coverage_.toolsOwned += s.GetInt("protective_skill_" + scene + "_" + std::to_string(t)) == 1;
        coverage_.toolsEquipped += s.GetInt(keys::Tool(scene)) != 0;
    }
}

const ExplorerCoverage& Explorer::coverage() {
    // Without a runtime there are no settings to read, so the ownership counts keep their last
    // values.
    if (h_.runtime) ReadOwnership();
    return coverage_;
}

std::string Explorer::Report() {
    const ExplorerCoverage& c = coverage();
    std::ostringstream out;
    out << "explore: seed " << options_.seed << "\n";
    out << "explore: scene       visits  seconds\n";
    for (auto& [scene, seconds] : c.sceneSeconds) {
        char line[96];
        auto v = c.sceneVisits.find(scene);
        // A scene that was timed but has no visit entry prints 0, and an empty scene name prints
        // as a dash. Text too long for the buffer is cut.
        std::snprintf(line, sizeof line, "explore: %-10s %7d %8.1f\n", scene.empty() ? "-" : scene.c_str(),
                      v == c.sceneVisits.end() ? 0 : v->second, seconds);
        out << line;
    }
    out << "explore: buttons " << c.presses.size() << " distinct, game overs " << c.gameOvers << ", continues "
        << c.continues << ", pauses " << c.pauses << ", back-key leaves " << c.backLeaves << ", relaunches "
        << c.relaunches << "\n";
    out << "explore: islands owned " << c.islandsOwned << " of 4, tools bought " << c.toolsOwned
        << ", modes with a tool equipped " << c.toolsEquipped;
    if (h_.runtime) out << ", balance " << StarBank::Balance(*h_.runtime);
    out << "\n";
    const auto& v = violations();
    out << "explore: violations " << v.size();
    // Needs the checks that Launch creates, so a report can only be made after a successful Start.
    for (auto& [kind, n] : checks_->CountByKind()) out << ", " << ViolationKindName(kind) << " " << n;
    out << "\n";
    // By kind and scene, with the first of each; then the findings themselves.
    std::map<std::pair<std::string, std::string>, std::pair<int, const Violation*>> groups;
    for (const Violation& x : v) {
        auto& g = groups[{ViolationKindName(x.kind), x.scene}];
        // Points into the list of violations, which must stay unchanged until the groups are
        // printed.
        if (!g.second) g.second = &x;
        ++g.first;
    }
    for (auto& [key, g] : groups)
        out << "explore: " << key.first << " in " << key.second << " x" << g.first << ", first at "
            << Fixed(g.second->time, 2) << " s\n";
    // Limits the detailed lines; the counts above still cover every finding.
    constexpr size_t kListed = 100;
    for (size_t i = 0; i < v.size() && i < kListed; ++i) out << "violation: " << v[i].Message() << "\n";
    if (v.size() > kListed) out << "violation: ... and " << v.size() - kListed << " more\n";
    return out.str();
}

int RunExplorer(const DriverOptions& o, double seconds, std::ostream& out) {
    ExplorerOptions eo;
    eo.dataDir = o.dataDir;
    eo.seed = o.seed;
    eo.scene = o.scene;
    eo.screen = o.screen;
    eo.now = o.now;
    Explorer explorer(eo);
    // A failed start leaves nothing to report, so its exit code is passed on as it is.
    if (int code = explorer.Start(); code != kExitOk) return code;
    explorer.Run(seconds);
    out << explorer.Report();
    out.flush();
    // Any violation makes the exit code a failure, so a calling script need not read the report.
    return explorer.violations().empty() ? kExitOk : kExitCommandFailed;
}

}  // namespace bs
