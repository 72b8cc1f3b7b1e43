#pragma once
// The game's entry point to the leaderboards: new best scores and the show request,
// handed to the live QRT_LeaderBoard (with none live they are logged and dropped).
#include <string>

#include "platform/scene.h"

namespace bs {

class Leaderboard : public Component {
public:
    static inline InstanceSlot<Leaderboard> Instance{"Leaderboard"};

    void Awake() override;
    void Start() override;

    // q + z is the new best score of the mode played in name_Scene.
    void IncludeScoreInLeaderboard(int q, int z, const std::string& name_Scene);
    void ShowLeaderboard(const std::string& name_Scene);
    void SignIn();
};

}  // namespace bs
