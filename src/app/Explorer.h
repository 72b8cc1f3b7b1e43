#pragma once
// A seeded random player that goes everywhere a person can: it taps, holds and drags
// what the screen shows, sends the back key and focus changes, plays every mode with the
// simple player in between, buys islands and tools, opens the stores and takes
// continues, with the fairness checks after every frame. A game that quits is launched
// again over the same data folder.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/FairPlayChecks.h"
#include "backend/headless/HeadlessPlatform.h"

namespace bs {

struct ExplorerOptions {
    std::string dataDir;
    uint64_t seed = 1;
    std::string scene;  // empty: the launch from the consent scene
    Vector2 screen{1080, 1920};
    std::optional<std::chrono::system_clock::time_point> now;
    // The balance set at the start (through the ledger's reopening). -1: by the seed,
    // rich enough to buy everything, except every fourth seed, which starts with 30.
    int openingStars = -1;
};

// Where the explorer went and what it did.
struct ExplorerCoverage {
    std::map<std::string, int> sceneVisits;      // scene entered
    std::map<std::string, double> sceneSeconds;  // game time spent in each scene
    std::map<std::string, int> presses;          // "scene/button" taps and holds
    int gameOvers = 0;
    int continues = 0;      // a lost run going on again
    int pauses = 0;
    int backLeaves = 0;     // mode scenes left by the back key
    int relaunches = 0;     // the game quit and was started again
    int islandsOwned = 0;   // islands 3 to 6 owned at the end
    int toolsOwned = 0;     // tools beyond the free ones, owned at the end
    int toolsEquipped = 0;  // modes whose equipped tool is not the first
};

class Explorer {
public:
    explicit Explorer(ExplorerOptions options);
    ~Explorer();

    // Starts the game; an exit code of the driver (with a log line when it cannot start).
    int Start();
    // Plays `seconds` of game time (frames of 1/60 s).
    void Run(double seconds);

    const std::vector<Violation>& violations() const { return checks_->violations(); }
    const ExplorerCoverage& coverage();
    // The summary lines and every violation, for the driver's output.
    std::string Report();
    Runtime& runtime() { return *h_.runtime; }

private:
    struct Frame {
        InputSample input;
        bool autoplay = false;  // the simple player decides this frame
    };

    int Launch();
    void Step();
    void Choose();
    void ChooseInMenu();
    void ChooseInMode();
    void ChooseRandom(double leaveWeight);
    void Observe();
    void ReadOwnership();

    // Plans.
    void Idle(int frames);
    void Tap(Vector2 point);
    void Hold(Vector2 point, int frames, Vector2 releaseAt);
    void Drag(Vector2 from, Vector2 to, int frames);
    void BackKey();
    void FocusBlip(int frames);
    void Autoplay(int frames);
    void LeaveByBack(int presses);
    // Taps the button named `name` when it can take a tap now; false otherwise.
    bool TapButton(const std::string& name);
    // Logs an action on a named thing and counts it.
    void Note(const std::string& what, Vector2 at);

    // What the screen offers.
    struct Offer {
        std::string name;
        Vector2 centre;
    };
    std::vector<Offer> Reachable() const;
    std::optional<Offer> ReachableNamed(const std::string& name) const;
    Vector2 At(float fx, float fy) const;
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
    int Frames(double a, double b) { return static_cast<int>(Uniform(a, b) * 60.0); }
    bool Chance(double p) { return Uniform(0, 1) < p; }
    // An index drawn by the weights; -1 when all are 0.
    int Pick(const std::vector<double>& weights);
    double Novelty(const std::string& name) const;
    int TargetMode() const;

    ExplorerOptions options_;
    HeadlessRuntime h_;
    std::unique_ptr<FairPlayChecks> checks_;
    std::unique_ptr<AutoPlayer> player_;
    std::mt19937_64 random_;
    std::deque<Frame> plan_;
    bool autoplaying_ = false;  // the last frame was the simple player's
    Vector2 pointer_;
    ExplorerCoverage coverage_;

    std::string scene_;            // the scene of the last frame
    Ref<GameManager> manager_;     // the run controller seen last frame
    bool wasOver_ = false;
    bool wasPaused_ = false;
    double stintEnds_ = 0;         // game time at which the explorer leaves the mode scene
    std::map<int, int> modeEntries_;
    // The back-key probe: leaving was asked for and must happen by this time.
    Ref<GameManager> leaving_;
    double leaveBy_ = 0;
    int leavePresses_ = 0;  // half-seconds waited for the leave
    double playedBefore_ = 0;  // game time of the launches before this one
};

// The driver's --explore: explores for `seconds` of game time, prints the summary and the
// violations to `out`; exit code 1 on a violation.
struct DriverOptions;
int RunExplorer(const DriverOptions& options, double seconds, std::ostream& out);

}  // namespace bs
