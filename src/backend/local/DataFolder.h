#pragma once
// The data folder is the player's alone: one copy of the game holds it at a time, its
// files are the user's only (0600, folders 0700), and nothing planted in it (a link, a
// FIFO, a device) redirects a write or stalls a read.
#include <cstddef>
#include <memory>
#include <string>

namespace bs {

inline constexpr const char* kDataFolderLockName = "beltsmash.lock";

// Holds the data folder for this process: an exclusive flock on its lock file, which
// the kernel drops when the process ends, however it ends.
class DataFolderLock {
public:
    enum class Status { Held, InUse, Failed };

    // InUse when another process holds the folder; Failed (with `error`) when no lock
    // can be made there. Never blocks.
    static std::unique_ptr<DataFolderLock> Acquire(const std::string& folder, Status& status, std::string& error);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

// Creates the folder and any missing parents, each new one with mode 0700; true when it
// is a folder afterwards.
bool MakePrivateFolder(const std::string& path, std::string& error);

// The whole of a regular file, opened without following a link and without waiting on a
// FIFO; anything else, or more than `maxBytes`, is an error. `missing` tells a file that
// is not there from one that is refused.
// `followLinks` is for files outside the data folder, whose links are the installer's.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error,
                     bool* missing = nullptr, bool followLinks = false);

// Before an SQLite store at `path` is opened: false, with `why`, when the store or one of
// its companion files (-wal, -shm, -journal) is a link or not a regular file, so that it
// is moved aside rather than opened through; otherwise a missing store is created empty,
// for the user alone (SQLite gives its companions the store's mode).
// `created` tells a store made just now, which holds nothing a crash could lose.
bool PrepareStoreFile(const std::string& path, std::string& why, bool* created = nullptr);

// Launch-time care of a held data folder: temporary files a killed write left behind
// ("<name>.tmp-XXXXXX" of our files, in the data folder and its saved games) are
// removed, and our files and folders found readable by others are made the user's only.
void TidyDataFolder(const std::string& folder);

// A temporary file name as WriteFileAtomically makes it: "<base>.tmp-" and six letters
// or digits.
bool IsStaleTempName(const std::string& name);

}  // namespace bs
