#pragma once
// Talks to the game-services platform: signs the player in, reports a mode's best
// score to its leaderboard (signing in first when needed) and opens the leaderboard
// screen. Kept across scene changes, so one sign-in serves the whole session and a
// report waiting for its sign-in outlives the game-over scene.
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace bs {

class QRT_LeaderBoard : public Component {
public:
    static inline InstanceSlot<QRT_LeaderBoard> Instance{"QRT_LeaderBoard"};

    // Set once a sign-in has succeeded; never cleared.
    bool loginSuccessful = false;

    void Awake() override;
    void Fields(FieldVisitor& v) override;

    void AuthenticateUser();
    void Show_LeaderBoard();
    // Reports q + z to the leaderboard of the mode played in name_Scene.
    void PostScoreOnLeaderBoard(int q, int z, const std::string& name_Scene);

    // The platform's leaderboard of a mode scene; empty for any other scene.
    static std::string LeaderBoardName(std::string_view name_Scene);
};

}  // namespace bs
