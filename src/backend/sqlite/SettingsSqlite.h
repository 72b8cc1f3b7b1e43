#pragma once
// Stored settings in one SQLite file: a row per key, every commit one transaction.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings.h"

namespace bs {

class SettingsSqlite : public SettingsStorage {
public:
    // Never fails. A store that is corrupt or not ours is moved aside to
    // "<path>.corrupt-<unix seconds>" (with its -wal/-shm files) and a fresh one takes its
    // place; when no file can be used the store lives in memory for this run.
    static std::unique_ptr<SettingsSqlite> Open(const std::string& path);
    ~SettingsSqlite() override;
    SettingsSqlite(const SettingsSqlite&) = delete;
    SettingsSqlite& operator=(const SettingsSqlite&) = delete;

    // Rows that cannot be read back as a setting are logged and left out.
    std::vector<std::pair<std::string, SettingValue>> LoadAll() override;
    bool Commit(const std::vector<SettingChange>& changes) override;

    // False when the store fell back to memory: nothing survives this process.
    bool IsPersistent() const { return persistent_; }

private:
    struct Connection;
    SettingsSqlite(std::unique_ptr<Connection> connection, bool persistent);
    static std::unique_ptr<SettingsSqlite> OpenInMemory();
    void RollBack();

    std::unique_ptr<Connection> connection_;  // null only when not even memory could be had
    bool persistent_ = false;
    bool failing_ = false;  // the last commit failed
};

}  // namespace bs
