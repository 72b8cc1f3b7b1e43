#pragma once
// Stored settings: integers, floats and strings by key. Reads come from a write-through
// cache; the writes of one frame reach storage together in Commit(), called at the end
// of every frame and before the game quits.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace bs {

using SettingValue = std::variant<int32_t, float, std::string>;

// One key's change within a frame; an empty value deletes the key.
struct SettingChange {
    std::string key;
    std::optional<SettingValue> value;
};

// Where the settings live. Implemented by SettingsSqlite; Commit applies all changes
// atomically or not at all.
class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;
    virtual std::vector<std::pair<std::string, SettingValue>> LoadAll() = 0;
    virtual bool Commit(const std::vector<SettingChange>& changes) = 0;
};

class Settings {
public:
    explicit Settings(std::unique_ptr<SettingsStorage> storage);
    ~Settings();

    // A key held under another type reads as the default, as an absent one does, and
    // stays as stored; the first such read of a key is logged.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);

    // Writes every change since the last commit as one transaction. A failed commit
    // keeps the changes pending for the next one.
    bool Commit();
    bool HasPendingChanges() const { return !pending_.empty(); }
    // The last commit failed: progress is not being saved until one works again.
    bool CommitFailing() const { return failedCommits_ > 0; }

    // Every stored key with its value, sorted by key (for the driver's dump).
    std::vector<std::pair<std::string, SettingValue>> Snapshot() const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, SettingValue, Hash, std::equal_to<>>;
    void Put(std::string_view key, SettingValue value);
    // The cached value of `key` when it holds a T; another type is logged once a key.
    template <class T>
    const T* Read(std::string_view key) const;

    std::unique_ptr<SettingsStorage> storage_;
    Map cache_;
    // Last change per key in this frame, in first-change order.
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> pendingIndex_;
    std::vector<SettingChange> pending_;
    int failedCommits_ = 0;
    // Keys already logged as held under another type than a read asked for.
    mutable std::unordered_set<std::string, Hash, std::equal_to<>> mistyped_;
};

}  // namespace bs
