#pragma once
// Saved games on a desktop: one file a game in a folder of the data folder. A game's
// name is encoded into its file name, so no name reaches outside the folder. Versions
// left by another device ("<file>.conflict-<n>") are resolved when the game is opened.
// Answers come in a later frame through the runtime's frame systems; switches make
// them fail, come late or come twice.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/local/LateAnswers.h"
#include "platform/game_services.h"
#include "platform/runtime.h"
#include "platform/saved_games.h"

namespace bs {

// One version of a saved game as stored.
struct SavedGameFile {
    std::string description;
    double playedSeconds = 0;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> EncodeSavedGameFile(const SavedGameFile& file);
// Null for bytes that are not a whole saved-game file.
std::optional<SavedGameFile> DecodeSavedGameFile(std::span<const uint8_t> bytes);

// The file of a game within the folder: letters, digits, '-' and '_' stay, every other
// byte becomes %XX. Null for an empty name or one longer than kMaxSavedGameName.
inline constexpr size_t kMaxSavedGameName = 100;
std::optional<std::string> SavedGameFileName(std::string_view name);

class SavedGamesLocal : public SavedGames, public FrameSystem {
public:
    using Answers = LocalAnswers;

    // Games live in `folder`; without signed-in game services every request is refused.
    SavedGamesLocal(std::string folder, const GameServices* services);

    void Attach(Runtime* rt);

    Answers open;
    Answers read;
    Answers write;
    // The picker picks this game; empty: the player closes it.
    std::string pickerChoice;

    void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenDone done) override;
    void ShowSelectSavedGameUI(const std::string& title, SelectDone done) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::vector<uint8_t> data, WriteDone done) override;
    void Delete(const SavedGameMetadata& game) override;

    // Leaves another device's version of a game beside the stored one.
    bool AddConflictingVersion(const std::string& filename, const SavedGameFile& version);
    // The stored version of a game, without opening it.
    std::optional<SavedGameFile> Stored(const std::string& filename) const;
    const std::string& folder() const { return folder_; }
    size_t pendingAnswers() const { return pending_.size(); }

    void Animate(float dt) override;

private:
    void Queue(const Answers& how, std::function<void()> answer);
    bool SignedIn() const { return services_ && services_->IsAuthenticated(); }
    // The path of a game's file, or null (with a log line) for a refused name.
    std::optional<std::string> PathOf(const std::string& filename) const;
    SavedGameRequestStatus Resolve(const std::string& path, ConflictResolutionStrategy strategy,
                                   SavedGameFile& chosen);

    std::string folder_;
    const GameServices* services_;
    Runtime* rt_ = nullptr;
    LateAnswers pending_;
};

}  // namespace bs
