#pragma once
// The phone's game services: sign-in of the local player, scores posted to named
// leaderboards and the leaderboard screen. Answers arrive on the main thread, in a later
// frame, and a backend may be told to fail, answer late or answer twice.
#include <functional>

namespace bs {

class GameServices {
public:
    virtual ~GameServices() = default;
    // Signs the local player in; `done` gets whether it succeeded.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
};

}  // namespace bs
