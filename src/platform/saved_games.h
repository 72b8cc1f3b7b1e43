#pragma once
// Saved games of the game services, opened by name and read and written as bytes.
// Answers arrive on the main thread, in a later frame; a backend may be told to fail,
// answer late or answer twice, so callers must take every answer more than once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bs {

enum class SavedGameRequestStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError };
enum class SelectUIStatus { SavedGameSelected, UserClosedUI, TimeoutError, InternalError, AuthenticationError, BadInputError };
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
// How two versions of one saved game (written on two devices) become one.
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved };

inline std::string_view StatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success: return "Success";
        case SavedGameRequestStatus::TimeoutError: return "TimeoutError";
        case SavedGameRequestStatus::InternalError: return "InternalError";
        case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError: return "BadInputError";
    }
    return "Unknown";
}

inline std::string_view StatusName(SelectUIStatus status) {
    switch (status) {
        case SelectUIStatus::SavedGameSelected: return "SavedGameSelected";
        case SelectUIStatus::UserClosedUI: return "UserClosedUI";
        case SelectUIStatus::TimeoutError: return "TimeoutError";
        case SelectUIStatus::InternalError: return "InternalError";
        case SelectUIStatus::AuthenticationError: return "AuthenticationError";
        case SelectUIStatus::BadInputError: return "BadInputError";
    }
    return "Unknown";
}

struct SavedGameMetadata {
    std::string Filename;
    std::string Description;
    double TotalTimePlayedSeconds = 0;
    bool IsOpen = false;  // only an opened game can be read, written or deleted
};

struct SavedGameMetadataUpdate {
    std::string Description;
    double TotalTimePlayedSeconds = 0;  // the new total, not an increment
};

class SavedGames {
public:
    using OpenDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
    using SelectDone = std::function<void(SelectUIStatus, const SavedGameMetadata&)>;
    using ReadDone = std::function<void(SavedGameRequestStatus, const std::vector<uint8_t>&)>;
    using WriteDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;

    virtual ~SavedGames() = default;
    // Opens (creating when missing) the saved game of that name; conflicting versions
    // are resolved by the strategy before the answer.
    virtual void OpenWithAutomaticConflictResolution(const std::string& filename, DataSource source,
                                                     ConflictResolutionStrategy strategy, OpenDone done) = 0;
    // The picker of saved games.
    virtual void ShowSelectSavedGameUI(const std::string& title, SelectDone done) = 0;
    virtual void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) = 0;
    virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                              std::vector<uint8_t> data, WriteDone done) = 0;
    // No answer, as on the phone.
    virtual void Delete(const SavedGameMetadata& game) = 0;
};

}  // namespace bs
