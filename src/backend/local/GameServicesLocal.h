#pragma once
// Game services on a desktop: a local player who signs in unless told to fail, the
// best score of each leaderboard in an SQLite file of its own, and the leaderboard
// screen as an overlay drawn by the interface layer. Answers come in a later frame
// through the runtime's frame systems; switches make them fail, come late or twice.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/local/LateAnswers.h"
#include "platform/game_services.h"
#include "platform/runtime.h"

namespace bs {

class GameServicesLocal : public GameServices, public FrameSystem {
public:
    using Answers = LocalAnswers;

    static constexpr const char* kOverlayName = "LeaderboardOverlay";
    static constexpr const char* kCloseButtonName = "CloseLeaderboardButton";

    // Opens the board store at `path`, creating it. A store whose bytes are not a
    // sound board store is moved aside to "<path>.corrupt-<unix seconds>"; when no file
    // can be used the boards live in memory for this run. Never fails.
    explicit GameServicesLocal(const std::string& path);
    ~GameServicesLocal() override;
    GameServicesLocal(const GameServicesLocal&) = delete;
    GameServicesLocal& operator=(const GameServicesLocal&) = delete;

    // Answers are delivered during the frames of this runtime; the overlay lives in it.
    void Attach(Runtime* rt);

    Answers signIn;
    Answers report;

    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    void ReportScore(const std::string& leaderboard, int64_t score, std::function<void(bool)> done) override;
    void ShowLeaderboards() override;

    // The stored best of one board; every board by name.
    std::optional<int64_t> Best(const std::string& leaderboard) const;
    std::vector<std::pair<std::string, int64_t>> Boards() const;
    size_t pendingAnswers() const { return pending_.size(); }
    // False when the boards live in memory: nothing survives this process.
    bool IsPersistent() const { return persistent_; }

    void Animate(float dt) override;

private:
    struct Store;
    void Queue(const Answers& how, std::function<bool()> answer, std::function<void(bool)> done);
    bool Record(const std::string& leaderboard, int64_t score);
    void BuildOverlay();

    std::unique_ptr<Store> store_;
    bool persistent_ = false;
    Runtime* rt_ = nullptr;
    bool authenticated_ = false;
    LateAnswers pending_;
    Ref<GameObject> overlay_;
};

}  // namespace bs
