/*
 * Keeps each saved game as one file in a folder, with conflicting versions beside it. Opening,
 * picking, reading and committing do no work when asked: each hands a closure to Queue, and
 * Animate runs it in a later frame, so the folder and the sign-in are looked at on delivery.
 * Opening goes through Resolve, which folds the versions into one file; reading and committing
 * accept only metadata with IsOpen set, as a successful open returns it. Attach must come before
 * the first request. Delete, Stored and AddConflictingVersion act at once.
 */
#include "backend/local/SavedGamesLocal.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "backend/local/DataFolder.h"
#include "backend/local/KeychainLocal.h"
#include "platform/log.h"

namespace bs {
namespace {

constexpr size_t kMaxData = 3 * 1024 * 1024;  // the phone's limit for one saved game
constexpr std::string_view kConflictSuffix = ".conflict-";

// A file past the largest record, a link or a FIFO is not a saved game: it is not read.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    // The 64 KiB above the data limit leave room for the 21 bytes of fixed fields and the
    // description.
    constexpr size_t kMaxFile = kMaxData + 64 * 1024;
    std::string bytes, error;
    bool missing = false;
    if (!ReadRegularFile(path, kMaxFile, bytes, error, &missing)) {
        if (!missing) Log("SavedGamesLocal: " + error);
        return std::nullopt;
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// "<file>.conflict-<n>": another device's version of that file.
bool IsConflictOf(const std::string& name, const std::string& prefix) {
    // With the prefix "a.conflict-", "a.conflict-2" matches, but "a.conflict-" and
    // "a.conflict-2.corrupt-1700000000" do not, so versions laid aside are not picked up again.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string Stamp() {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

SavedGamesLocal::SavedGamesLocal(std::string folder, const GameServices* services)
    : folder_(std::move(folder)), services_(services) {}

void SavedGamesLocal::Attach(Runtime* rt) {
    rt_ = rt;
    if (rt_) rt_->AddFrameSystem(this);
}

// Without a runtime the answer is dropped and the caller's callback never runs; only the log tells
// of it.
void SavedGamesLocal::Queue(const Answers& how, std::function<void()> answer) {
    if (!pending_.Queue(rt_, how, std::move(answer))) Log("SavedGamesLocal: нет runtime, ответ не будет доставлен");
}

void SavedGamesLocal::Animate(float) { pending_.Deliver(rt_); }

std::optional<std::string> SavedGamesLocal::PathOf(const std::string& filename) const {
    auto name = SavedGameFileName(filename);
    if (!name) {
        Log("SavedGamesLocal: недопустимое имя сохранения \"" + filename + "\" (пустое или длиннее " +
            std::to_string(kMaxSavedGameName) + " байт)");
        return std::nullopt;
    }
    return (std::filesystem::path(folder_) / *name).string();
}

// Looks at the main file only: conflicting versions are not considered, and a bad name or a
// missing, unreadable or undecodable file all give null.
std::optional<SavedGameFile> SavedGamesLocal::Stored(const std::string& filename) const {
    auto path = PathOf(filename);
    if (!path) return std::nullopt;
    auto bytes = ReadFile(*path);
    if (!bytes) return std::nullopt;
    return DecodeSavedGameFile(*bytes);
}

bool SavedGamesLocal::AddConflictingVersion(const std::string& filename, const SavedGameFile& version) {
    auto path = PathOf(filename);
    if (!path) return false;
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = *path + std::string(kConflictSuffix) + std::to_string(n);
        // The first free number from 1 to 999 is taken, so an earlier version is not overwritten;
        // a failed write ends the search.
        if (std::filesystem::exists(candidate, ec)) continue;
        std::string error;
        if (WriteFileAtomically(candidate, EncodeSavedGameFile(version), error)) return true;
        Log("SavedGamesLocal: " + error);
        return false;
    }
    return false;
}

// Gathers the main file and its conflicting versions, picks one by the strategy, writes it to
// `path` and deletes the conflicts. When no version can be used the result is still Success with
// an empty record, which is how a new game opens.
SavedGameRequestStatus SavedGamesLocal::Resolve(const std::string& path, ConflictResolutionStrategy strategy,
                                                SavedGameFile& chosen) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> versions;
    // The main file goes first and so wins a tie, because a later version has to be strictly
    // better to replace it.
    if (fs::exists(path, ec)) versions.push_back(path);
    const std::string conflictPrefix = fs::path(path).filename().string() + std::string(kConflictSuffix);
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsConflictOf(name, conflictPrefix)) versions.push_back(it->path().string());
    }

    bool found = false;
    fs::file_time_type chosenTime{};
    std::vector<std::string> conflicts;
    for (const std::string& v : versions) {
        if (v != path) conflicts.push_back(v);
        auto bytes = ReadFile(v);
        auto file = bytes ? DecodeSavedGameFile(*bytes) : std::nullopt;
        if (!file) {
            // Kept aside rather than deleted: the bytes may still matter to someone.
            std::string aside = v + ".corrupt-" + Stamp();
            fs::rename(v, aside, ec);
            Log("SavedGamesLocal: испорченная версия сохранения " + v + " отложена в " + aside);
            // A version laid aside must leave the list that is deleted at the end, even if its
            // rename failed.
            if (v != path) conflicts.pop_back();
            continue;
        }
        auto time = fs::last_write_time(v, ec);
        // Say the main file has 300 seconds played, and a conflict has 120 but a later write time:
        // UseLongestPlaytime keeps the main file, any other strategy takes the conflict.
        bool better = !found || (strategy == ConflictResolutionStrategy::UseLongestPlaytime
                                     ? file->playedSeconds > chosen.playedSeconds
                                     : time > chosenTime);
        if (better) {
            chosen = std::move(*file);
            chosenTime = time;
        }
        found = true;
    }
    if (!found) chosen = {};
    // With nothing to merge the main file is not rewritten, and opening a new game creates no
    // file.
    if (conflicts.empty()) return SavedGameRequestStatus::Success;

    std::string error;
    // Written before the conflicts are deleted: if this fails or the process dies here, they are
    // still on disk and the next open resolves them again.
    if (!WriteFileAtomically(path, EncodeSavedGameFile(chosen), error)) {
        Log("SavedGamesLocal: конфликт не разрешён: " + error);
        return SavedGameRequestStatus::InternalError;
    }
    for (const std::string& c : conflicts) fs::remove(c, ec);
    Log("SavedGamesLocal: из " + std::to_string(conflicts.size() + 1) + " версий оставлена одна, " +
        std::to_string(chosen.playedSeconds) + " с игры");
    return SavedGameRequestStatus::Success;
}

void SavedGamesLocal::OpenWithAutomaticConflictResolution(const std::string& filename, DataSource,
                                                          ConflictResolutionStrategy strategy, OpenDone done) {
    // The switch is read when asked, so changing it while the answer waits affects later requests
    // only; the sign-in is checked on delivery.
    const bool fail = open.fail;
    Queue(open, [this, filename, strategy, fail, done = std::move(done)] {
        SavedGameMetadata game;
        game.Filename = filename;
        auto path = PathOf(filename);
        SavedGameRequestStatus status = SavedGameRequestStatus::Success;
        SavedGameFile chosen;
        if (!SignedIn()) status = SavedGameRequestStatus::AuthenticationError;
        else if (fail) status = SavedGameRequestStatus::TimeoutError;
        else if (!path) status = SavedGameRequestStatus::BadInputError;
        else status = Resolve(*path, strategy, chosen);
        if (status == SavedGameRequestStatus::Success) {
            game.Description = chosen.description;
            game.TotalTimePlayedSeconds = chosen.playedSeconds;
            game.IsOpen = true;
        }
        if (done) done(status, game);
    });
}

void SavedGamesLocal::ShowSelectSavedGameUI(const std::string&, SelectDone done) {
    const bool fail = open.fail;
    // The choice is fixed when asked too, and an empty one plays a user who closes the picker. A
    // chosen game gets only its Filename here; its description and playtime come from opening it.
    const std::string choice = pickerChoice;
    Queue(open, [this, fail, choice, done = std::move(done)] {
        SavedGameMetadata game;
        SelectUIStatus status = SelectUIStatus::SavedGameSelected;
        if (!SignedIn()) status = SelectUIStatus::AuthenticationError;
        else if (fail) status = SelectUIStatus::TimeoutError;
        else if (choice.empty()) status = SelectUIStatus::UserClosedUI;
        else game.Filename = choice;
        if (done) done(status, game);
    });
}

void SavedGamesLocal::ReadBinaryData(const SavedGameMetadata& game, ReadDone done) {
    const bool fail = read.fail;
    Queue(read, [this, game, fail, done = std::move(done)] {
        std::vector<uint8_t> data;
        SavedGameRequestStatus status = SavedGameRequestStatus::Success;
        // A game that is not open gets no path and so ends in BadInputError below, just like a bad
        // name.
        auto path = game.IsOpen ? PathOf(game.Filename) : std::nullopt;
        if (!SignedIn()) {
            status = SavedGameRequestStatus::AuthenticationError;
        } else if (fail) {
            status = SavedGameRequestStatus::TimeoutError;
        } else if (!path) {
            status = SavedGameRequestStatus::BadInputError;
        } else if (auto bytes = ReadFile(*path)) {
            auto file = DecodeSavedGameFile(*bytes);
            // A file that does not decode is reported but left in place; laying it aside is up to
            // Resolve at the next open.
            if (file) data = std::move(file->data);
            else status = SavedGameRequestStatus::InternalError;
        }  // no file yet: a new game, no bytes
        if (done) done(status, data);
    });
}

void SavedGamesLocal::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                   std::vector<uint8_t> data, WriteDone done) {
    const bool fail = write.fail;
    Queue(write, [this, game, update, fail, data = std::move(data), done = std::move(done)] {
        // On failure the answer carries the caller's old description and playtime, yet IsOpen is
        // false all the same, so this metadata cannot be used for another commit.
        SavedGameMetadata written = game;
        written.IsOpen = false;  // a commit closes the game
        auto path = game.IsOpen ? PathOf(game.Filename) : std::nullopt;
        SavedGameRequestStatus status = SavedGameRequestStatus::Success;
        if (!SignedIn()) {
            status = SavedGameRequestStatus::AuthenticationError;
        } else if (fail) {
            status = SavedGameRequestStatus::TimeoutError;
        } else if (!path || data.size() > kMaxData) {
            status = SavedGameRequestStatus::BadInputError;
        } else {
            // The data is copied, not moved, since an answer told to come twice runs this again
            // and needs the bytes.
            SavedGameFile file{update.Description, game.TotalTimePlayedSeconds, data};
            // A negative, NaN or infinite playtime keeps the one the game was opened with: 120
            // seconds and an update of -1 stay 120. Stored as it came, such a value would make
            // DecodeSavedGameFile refuse the file.
            if (std::isfinite(update.TotalTimePlayedSeconds) && update.TotalTimePlayedSeconds >= 0)
                file.playedSeconds = update.TotalTimePlayedSeconds;
            std::string error;
            if (WriteFileAtomically(*path, EncodeSavedGameFile(file), error)) {
                written.Description = file.description;
                written.TotalTimePlayedSeconds = file.playedSeconds;
            } else {
                Log("SavedGamesLocal: " + error);
                status = SavedGameRequestStatus::InternalError;
            }
        }
        if (done) done(status, written);
    });
}

void SavedGamesLocal::Delete(const SavedGameMetadata& game) {
    auto path = game.IsOpen ? PathOf(game.Filename) : std::nullopt;
    if (!SignedIn() || !path) {
        Log("SavedGamesLocal: сохранение \"" + game.Filename + "\" не удалено: игра не открыта или вход не выполнен");
        return;
    }
    std::error_code ec;
    std::filesystem::remove(*path, ec);
    // The conflicting versions must go as well, or the next open would bring one of them back as
    // the game.
    const std::string conflictPrefix = std::filesystem::path(*path).filename().string() + std::string(kConflictSuffix);
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
        if (IsConflictOf(it->path().filename().string(), conflictPrefix)) std::filesystem::remove(it->path(), ec);
}

}  // namespace bs
