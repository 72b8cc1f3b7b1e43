#pragma once
// The phone's game services: sign-in of the local player, scores posted to named
// leaderboards and the leaderboard screen. Answers arrive on the main thread, in a later
// frame, and a backend may be told to fail, answer late or answer twice.
#include <cstdint>
#include <functional>
#include <string>

namespace bs {

class GameServices {
public:
    virtual ~GameServices() = default;
    // Signs the local player in; `done` gets whether it succeeded.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;

    // Reports `score` to the leaderboard with that identifier; `done` gets whether the
    // platform took it. A signed-out player's report is refused.
    virtual void ReportScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> done) = 0;
    // Opens the platform's screen of every leaderboard over the game; the platform
    // decides what a signed-out player sees.
    virtual void ShowLeaderboards() = 0;
};

}  // namespace bs
