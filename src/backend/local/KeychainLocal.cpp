/*
 * Keeps text entries in memory and mirrors them to one file. The first Get or Set runs Load, which
 * reads and decodes the file once; later reads come from entries_ alone, so outside edits to the
 * file are not seen. Set encodes the whole map and hands it to WriteFileAtomically, and only a
 * finished write changes entries_. When the file exists but cannot be read, unreadable_ makes both
 * Get and Set refuse for the life of the object.
 */
#include "backend/local/KeychainLocal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "backend/local/DataFolder.h"
#include "platform/log.h"

namespace bs {

namespace {

// A keychain holds a few short entries; a file far larger is not one.
constexpr size_t kMaxKeychainBytes = 1024 * 1024;

// Raw tabs and line breaks must not survive in a key or value, as they separate fields and
// entries; the backslash is doubled so that Unescape can tell a real one from an escape.
void Escape(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Escape never leaves these raw, so one here means that the line was not written by it,
        // for example a second tab in the value.
        if (c == '\t' || c == '\n' || c == '\r') return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string EncodeKeychainLine(std::string_view key, std::string_view value) {
    std::string out;
    Escape(out, key);
    out += '\t';
    Escape(out, value);
    return out;
}

std::optional<std::pair<std::string, std::string>> DecodeKeychainLine(std::string_view line) {
    size_t tab = line.find('\t');
    // A tab at position 0 means an empty key, which Set refuses too; an empty value after the tab
    // is accepted.
    if (tab == std::string_view::npos || tab == 0) return std::nullopt;
    auto key = Unescape(line.substr(0, tab));
    auto value = Unescape(line.substr(tab + 1));
    if (!key || !value) return std::nullopt;
    return std::pair{std::move(*key), std::move(*value)};
}

std::string EncodeKeychainFile(const std::map<std::string, std::string, std::less<>>& entries) {
    std::string out;
    for (auto& [key, value] : entries) {
        out += EncodeKeychainLine(key, value);
        out += '\n';
    }
    return out;
}

KeychainFile DecodeKeychainFile(std::span<const uint8_t> bytes) {
    KeychainFile file;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line counts even without its line feed; blank lines are passed over and not
        // counted as bad.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        if (auto entry = DecodeKeychainLine(line))
            file.entries[std::move(entry->first)] = std::move(entry->second);
        else
            ++file.badLines;
    }
    return file;
}

KeychainLocal::KeychainLocal(std::string path) : path_(std::move(path)) {}

void KeychainLocal::Load() {
    if (loaded_) return;
    // Set before the read, so a failed read is not tried again.
    loaded_ = true;
    std::error_code ec;
    std::string text, error;
    bool missing = false;
    // A link, a FIFO or a device in the file's place is not read, and so never replaced.
    if (!ReadRegularFile(path_, kMaxKeychainBytes, text, error, &missing)) {
        if (missing) return;
        unreadable_ = "не удалось прочитать " + path_ + ": " + error;
        Log("Связка ключей: " + *unreadable_);
        return;
    }
    KeychainFile file = DecodeKeychainFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    entries_ = std::move(file.entries);
    if (file.badLines > 0) {
        // The next write drops the bad lines, so the original is kept beside it.
        auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
        std::string aside = path_ + ".corrupt-" + std::to_string(stamp);
        std::filesystem::copy_file(path_, aside, std::filesystem::copy_options::overwrite_existing, ec);
        Log("Связка ключей: пропущено испорченных строк: " + std::to_string(file.badLines) +
            (ec ? ", копию сохранить не удалось: " + ec.message() : ", копия в " + aside));
    }
}

KeychainAnswer KeychainLocal::Get(std::string_view key) {
    Load();
    if (failReads) return {false, {}, "чтение отключено переключателем"};
    if (unreadable_) return {false, {}, *unreadable_};
    auto it = entries_.find(key);
    // An absent key is a successful answer with an empty text, the same as a stored empty value.
    return {true, it == entries_.end() ? std::string() : it->second, {}};
}

KeychainAnswer KeychainLocal::Set(std::string_view key, std::string_view value) {
    Load();
    if (failWrites) return {false, {}, "запись отключена переключателем"};
    if (unreadable_) return {false, {}, *unreadable_};
    if (key.empty()) return {false, {}, "пустой ключ"};
    // The change is made on a copy, so a failed write leaves memory agreeing with the old file.
    auto next = entries_;
    next[std::string(key)] = std::string(value);
    const std::string text = EncodeKeychainFile(next);
    std::string error;
    if (!WriteFileAtomically(path_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error))
        return {false, {}, error};
    entries_ = std::move(next);
    return {};
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error, bool durable) {
    std::filesystem::path target(path);
    if (target.has_parent_path() && !MakePrivateFolder(target.parent_path().string(), error)) return false;
    // The temporary file is made in the target's own folder because rename replaces a file in one
    // step only within one filesystem.
    std::string tmpl = path + ".tmp-XXXXXX";
    int fd = mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) {
        error = "не удалось создать " + tmpl + ": " + std::strerror(errno);
        return false;
    }
    int failure = 0;
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) failure = errno;
    for (size_t done = 0; failure == 0 && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before any byte was written is no failure. A short write goes on from where it
        // stopped, and a write of 0 counts as EIO so that the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    // Synced before the rename, or after a power loss the new name could stand for missing
    // contents.
    if (failure == 0 && durable && fsync(fd) != 0) failure = errno;
    // close can report a late write error, so it is checked, but an earlier failure keeps its own
    // errno.
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(tmpl.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        error = "не удалось записать " + path + ": " + std::strerror(failure);
        unlink(tmpl.c_str());
        return false;
    }
    if (!durable) return true;
    // The rename itself reaches the disk with the folder.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Best effort: the new file is already in place, so trouble here does not turn the result into
    // false.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace bs
