/*
 * Guards a folder on disk for one process and one user through POSIX calls, with failures handed
 * back as text or logged. Acquire takes an flock on a file in the folder, and the returned object
 * keeps it until it is destroyed. TidyDataFolder expects that lock to be held, because a temporary
 * file of another running copy would look like a leftover. It lists the folder, removes leftovers,
 * moves links out of the way of subfolders and narrows modes. The file helpers judge what they
 * opened by its descriptor, so a name swapped afterwards cannot change the answer.
 */
#include "backend/local/DataFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace bs {
namespace {

constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t kPrivateFolder = S_IRWXU;

std::string Errno(int e) { return std::strerror(e); }

// Our files directly in the data folder: each name, and any name that goes on from it
// with '.' or '-' (a store's -wal, a ".corrupt-" copy aside, a temporary file).
constexpr std::string_view kOurNames[] = {
    "settings.db", "leaderboards.db", "beltsmash.log", "events.log", "keychain", "CheckValue.json",
    "window.txt",  "host.txt",        kDataFolderLockName, "savedgames", "screenshots",
};
// Of those, the ones written whole through a temporary file.
constexpr std::string_view kReplacedWhole[] = {"keychain", "CheckValue.json", "window.txt"};
// These names must stand in kOurNames too: TidyDataFolder skips whatever IsOurs refuses before it
// looks for a linked subfolder.
constexpr std::string_view kOurFolders[] = {"savedgames", "screenshots"};

// The character after the base decides: "settings.db-wal" goes on from "settings.db", while
// "settings.dbx" does not.
bool GoesOnFrom(std::string_view name, std::string_view base) {
    return name == base || (name.size() > base.size() && name.starts_with(base) &&
                            (name[base.size()] == '.' || name[base.size()] == '-'));
}

bool IsOurs(std::string_view name) {
    for (std::string_view base : kOurNames)
        if (GoesOnFrom(name, base)) return true;
    return false;
}

// Exact comparison, unlike IsOurs: "screenshots.link-5" is ours by its beginning but is not one of
// the subfolders.
bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
    for (std::string_view n : names)
        if (name == n) return true;
    return false;
}

// The listing is complete before the caller renames or removes anything, so those changes cannot
// disturb readdir. A folder that cannot be opened gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

// Narrows a file or folder of ours to the user alone; links and things that are
// neither are left as they are, and so is anything another user owns.
void Tighten(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a link and O_NONBLOCK keeps a FIFO from stalling it. The
    // owner check and fchmod then use this one descriptor, so the thing checked is the thing
    // changed.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO))) {
        const bool folder = S_ISDIR(st.st_mode);
        if (folder || S_ISREG(st.st_mode)) {
            // The mask can take bits away but not add them: a file at 0644 becomes 0600, one at
            // 0444 becomes 0400, and a folder at 0755 becomes 0700.
            const mode_t narrowed = st.st_mode & (folder ? kPrivateFolder : kPrivateFile);
            if (fchmod(fd, narrowed) == 0)
                Log("data folder: " + path + " was readable by others; now the user's only");
            else
                Log("data folder: cannot narrow the mode of " + path + ": " + Errno(errno));
        }
    }
    close(fd);
}

// True just when something was removed, since callers count on it. lstat and unlink both act on a
// link itself, so its target stays, and a folder with a leftover's name is kept.
bool RemoveStale(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (unlink(path.c_str()) != 0) {
        Log("data folder: cannot remove the leftover " + path + ": " + Errno(errno));
        return false;
    }
    return true;
}

// A subfolder of ours planted as a link would take writes outside the data folder: the
// link itself is renamed aside (its target is not touched) and a real folder made.
void KeepFolderInside(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // For example "screenshots" becomes "screenshots.link-1700000000". A later launch still sees
    // that name as ours, but it is no longer an exact subfolder name and Tighten does not open
    // links, so it stays put.
    const std::string aside = path + ".link-" + std::to_string(seconds);
    if (rename(path.c_str(), aside.c_str()) != 0) {
        Log("data folder: " + path + " is a link and cannot be moved aside: " + Errno(errno));
        return;
    }
    Log("data folder: " + path + " was a link; moved the link aside to " + aside + " and a folder takes its place");
    std::string error;
    if (!MakePrivateFolder(path, error)) Log("data folder: cannot make " + path + ": " + error);
}

// An opened file stays open only when it is a regular file (`st` then holds its status):
// anything else planted in its place is closed and named in `error`.
bool KeepIfRegular(int fd, const std::string& path, struct stat& st, std::string& error) {
    // On false the descriptor is already closed here, so the caller returns without closing it
    // again.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return true;
    close(fd);
    error = path + " is not a regular file";
    return false;
}

}  // namespace

// Opens or creates the lock file, locks it, then makes sure the name still leads to the locked
// file. A removed link or a replaced file costs one of three attempts; other failures return at
// once.
std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::string& folder, Status& status, std::string& error) {
    const std::string path = folder + "/" + kDataFolderLockName;
    // Set first so that each early return reports Failed unless it has put InUse there.
    status = Status::Failed;
    // The name is checked again once locked: a name replaced in between holds nothing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFile);
        if (fd < 0 && errno == ELOOP) {
            // A link is never ours: removing it leaves its target as it was.
            Log("data folder: " + path + " was a link; removed the link");
            // ENOENT means the link has gone already, which serves as well as removing it.
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                error = path + " is a link that cannot be removed: " + Errno(errno);
                return nullptr;
            }
            continue;
        }
        if (fd < 0) {
            error = "cannot open " + path + ": " + Errno(errno);
            return nullptr;
        }
        struct stat st {};
        if (!KeepIfRegular(fd, path, st, error)) return nullptr;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved before close, which may overwrite errno.
            const int e = errno;
            close(fd);
            if (e == EWOULDBLOCK) {
                status = Status::InUse;
                error = "another copy of the game is using the data folder " + folder;
            } else {
                error = "cannot lock " + path + ": " + Errno(e);
            }
            return nullptr;
        }
        struct stat now {};
        // flock belongs to the opened file, not to its name. If we locked inode 10 while the name
        // was moved to inode 11, another process could lock 11 and both would believe they held
        // the folder. Device and inode must therefore both match.
        if (lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            if ((st.st_mode & (S_IRWXG | S_IRWXO)) && st.st_uid == geteuid()) fchmod(fd, kPrivateFile);
            status = Status::Held;
            // The constructor is private, so make_unique cannot reach it. The descriptor now
            // belongs to the lock object.
            return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
        }
        close(fd);
    }
    error = "the lock file " + path + " keeps being replaced";
    return nullptr;
}

// Closing the descriptor releases the lock. The file itself stays for the next launch.
DataFolderLock::~DataFolderLock() { close(fd_); }

bool MakePrivateFolder(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        error = "no folder given";
        return false;
    }
    // Builds the path up part by part: "/home/u/game" tries "/home", "/home/u" and then
    // "/home/u/game".
    fs::path built;
    for (const fs::path& part : fs::path(path)) {
        built /= part;
        if (part == "/" || part.empty()) continue;
        // EEXIST is the normal answer for parents already there, and their modes are left alone.
        // It also comes back when a plain file has the name; the stat after the loop catches that
        // for the last part.
        if (mkdir(built.c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
            error = "cannot create " + built.string() + ": " + Errno(errno);
            return false;
        }
    }
    struct stat st {};
    // stat follows links, so a link that leads to a folder is accepted.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& error,
                     bool* missing, bool followLinks) {
    bytes.clear();
    if (missing) *missing = false;
    // Non-blocking, so that a FIFO planted in a file's place answers at once.
    int fd = open(path.c_str(), O_RDONLY | (followLinks ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // Set for a name that does not exist, so a caller can tell a first run from a refused
        // file.
        if (missing) *missing = e == ENOENT;
        error = e == ELOOP ? path + " is a link; it is not followed" : "cannot open " + path + ": " + Errno(e);
        return false;
    }
    struct stat st {};
    if (!KeepIfRegular(fd, path, st, error)) return false;
    // An oversized file is refused before memory is set aside for it.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        error = path + " holds " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " it may";
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    int failure = 0;
    // The file may grow while it is read: one byte past the cap is enough to tell.
    while (failure == 0) {
        // Take a cap of 100 and a file of 100 bytes: the first read fills the buffer, which grows
        // to 101, and the next read returns 0, so the file is accepted. Had it grown meanwhile,
        // byte 101 would arrive, the loop would stop on the full buffer and the check below would
        // refuse it. An empty file starts with no buffer and gets one here.
        if (done == bytes.size()) {
            if (bytes.size() > maxBytes) break;
            bytes.resize(std::min(maxBytes + 1, std::max<size_t>(bytes.size() * 2, 4096)));
        }
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failure = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    if (failure != 0) {
        error = "cannot read " + path + ": " + Errno(failure);
        bytes.clear();
        return false;
    }
    if (done > maxBytes) {
        error = path + " grew past the " + std::to_string(maxBytes) + " bytes it may hold";
        bytes.clear();
        return false;
    }
    return true;
}

bool PrepareStoreFile(const std::string& path, std::string& why, bool* created) {
    if (created) *created = false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        struct stat st {};
        // A name that is not there is no obstacle: the companions come and go with SQLite's work.
        if (lstat(file.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            why = file + " is a link";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            why = file + " is not a regular file";
            return false;
        }
    }
    // O_EXCL makes this succeed only for a missing store, so `created` cannot be set for one that
    // has content. A failure here is not reported: the store usually exists, and otherwise opening
    // it will tell.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile);
    if (fd >= 0) {
        close(fd);
        if (created) *created = true;
    }
    return true;
}

bool IsStaleTempName(const std::string& name) {
    constexpr std::string_view kMark = ".tmp-";
    constexpr size_t kLetters = 6;
    const size_t at = name.rfind(kMark);
    // "window.txt.tmp-a1B2c3" passes: the mark is at 10 and the length is 10 + 5 + 6 = 21. A name
    // that begins with the mark has no base and is refused.
    if (at == std::string::npos || at == 0 || name.size() != at + kMark.size() + kLetters) return false;
    for (size_t i = at + kMark.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void TidyDataFolder(const std::string& folder) {
    // The folder itself may be a link the player chose; its target is the data folder.
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & (S_IRWXG | S_IRWXO))) {
        if (chmod(folder.c_str(), st.st_mode & kPrivateFolder) == 0)
            Log("data folder: " + folder + " was open to others; now the user's only");
    }
    int removed = 0;
    for (const std::string& name : Entries(folder)) {
        const std::string path = folder + "/" + name;
        if (IsStaleTempName(name)) {
            // "keychain.tmp-Ab12Cd" is removed, but "settings.db.tmp-Ab12Cd" stays, as that store
            // is not written through a temporary file.
            const std::string base = name.substr(0, name.rfind(".tmp-"));
            if (IsOneOf(base, kReplacedWhole) && RemoveStale(path)) ++removed;
            continue;
        }
        if (!IsOurs(name)) continue;
        // Before Tighten, so that the mode is checked on the real folder that replaced the link.
        if (IsOneOf(name, kOurFolders)) KeepFolderInside(path);
        Tighten(path);
    }
    for (std::string_view sub : kOurFolders) {
        const std::string inner = folder + "/" + std::string(sub);
        struct stat sst {};
        // Looked at again with lstat: a link that could not be moved aside must not be walked
        // into.
        if (lstat(inner.c_str(), &sst) != 0 || !S_ISDIR(sst.st_mode)) continue;
        for (const std::string& name : Entries(inner)) {
            const std::string path = inner + "/" + name;
            // Every file in our subfolders is ours.
            if (IsStaleTempName(name)) {
                if (RemoveStale(path)) ++removed;
            } else {
                Tighten(path);
            }
        }
    }
    if (removed > 0)
        Log("data folder: removed " + std::to_string(removed) + " temporary files an interrupted write left behind");
}

}  // namespace bs
