#pragma once
// The keychain on a desktop: text values by key in one file of the data folder, readable
// by the user only (mode 0600) and replaced atomically on every write.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/keychain.h"

namespace bs {

// The keychain file: one entry a line, key TAB value, with '\\', TAB, CR and LF escaped.
std::string EncodeKeychainLine(std::string_view key, std::string_view value);
// Null for a line that is not an entry.
std::optional<std::pair<std::string, std::string>> DecodeKeychainLine(std::string_view line);

struct KeychainFile {
    std::map<std::string, std::string, std::less<>> entries;
    int badLines = 0;
};
std::string EncodeKeychainFile(const std::map<std::string, std::string, std::less<>>& entries);
// Bad lines are counted and skipped; a later duplicate key wins.
KeychainFile DecodeKeychainFile(std::span<const uint8_t> bytes);

// Replaces `path` by `bytes` through a temporary file beside it (mode 0600), synced and
// renamed, so a crash leaves the old file or the new one; a link in its place is replaced,
// never written through. A cache that is fetched again when lost need not be `durable`:
// it is not synced, and a killed process still leaves one whole file. False with `error`.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         bool durable = true);

class KeychainLocal : public Keychain {
public:
    // The entries live in `path`; a missing file is an empty keychain.
    explicit KeychainLocal(std::string path);

    KeychainAnswer Get(std::string_view key) override;
    KeychainAnswer Set(std::string_view key, std::string_view value) override;

    // Switches for tests and the driver.
    bool failReads = false;
    bool failWrites = false;

    const std::string& path() const { return path_; }

private:
    void Load();

    std::string path_;
    std::map<std::string, std::string, std::less<>> entries_;
    bool loaded_ = false;
    // A file that exists but could not be read is never overwritten.
    std::optional<std::string> unreadable_;
};

}  // namespace bs
