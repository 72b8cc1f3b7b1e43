#include "backend/sqlite/SettingsSqlite.h"

#include <sqlite3.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>

#include "backend/local/DataFolder.h"
#include "platform/log.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// The value column has no declared type, so each value keeps the storage class it was
// bound with. A float is stored as its 32-bit pattern in an integer: it reads back bit
// for bit, NaN payloads and -0 included (SQLite turns a NaN double into NULL).
constexpr sqlite3_int64 kStoredInt = 0;
constexpr sqlite3_int64 kStoredFloat = 1;
constexpr sqlite3_int64 kStoredString = 2;

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
constexpr char kUpsert[] =
    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr char kErase[] = "DELETE FROM settings WHERE key = ?1";
constexpr char kSelectAll[] = "SELECT key, type, value FROM settings";

// How long a commit waits for another process's write lock (a second copy of the game)
// before it fails and its changes stay pending.
constexpr int kBusyTimeoutMs = 1000;
constexpr int kBrokenRowsLogged = 10;

enum class Failure { None, Corrupt, Unavailable };

// Only a store whose bytes are at fault is moved aside; a busy, full or unreachable one
// is left as it is, since the next launch may well read it.
Failure Classify(int rc, const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return Failure::Corrupt;
    if (rc == SQLITE_IOERR_SHORT_READ) return Failure::Corrupt;
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
            return Failure::Corrupt;
        default:
            return Failure::Unavailable;
    }
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

// Steps a prepared statement once and resets it, keeping the error text of the step.
int StepOnce(sqlite3* db, sqlite3_stmt* statement, std::string* error) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && error) *error = ErrorText(db, rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
    return std::string(reinterpret_cast<const char*>(text), size);
}

// The first column of the first row, or empty when there is no row.
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    out.clear();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            out = ColumnText(statement, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return rc;
}

// quick_check reports one problem per line; the log keeps the first few on one line.
std::string OneLine(std::string text) {
    constexpr size_t kMaxLength = 240;
    for (char& c : text) c = c == '\n' ? '|' : c;
    if (text.size() > kMaxLength) text = text.substr(0, kMaxLength) + "...";
    return text;
}


std::optional<std::pair<std::string, SettingValue>> DecodeRow(sqlite3_stmt* statement, std::string& why) {
    if (sqlite3_column_type(statement, 0) != SQLITE_TEXT) {
        why = "a row whose key is not text";
        return std::nullopt;
    }
    std::string key = ColumnText(statement, 0);
    const bool typeIsInteger = sqlite3_column_type(statement, 1) == SQLITE_INTEGER;
    const sqlite3_int64 type = sqlite3_column_int64(statement, 1);
    const int valueClass = sqlite3_column_type(statement, 2);
    const sqlite3_int64 number = sqlite3_column_int64(statement, 2);
    if (typeIsInteger && type == kStoredInt && valueClass == SQLITE_INTEGER &&
        number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) {
        return std::pair{std::move(key), SettingValue(static_cast<int32_t>(number))};
    }
    if (typeIsInteger && type == kStoredFloat && valueClass == SQLITE_INTEGER && number >= 0 &&
        number <= std::numeric_limits<uint32_t>::max()) {
        return std::pair{std::move(key), SettingValue(std::bit_cast<float>(static_cast<uint32_t>(number)))};
    }
    if (typeIsInteger && type == kStoredString && valueClass == SQLITE_TEXT) {
        return std::pair{std::move(key), SettingValue(ColumnText(statement, 2))};
    }
    why = "key '" + key + "': its type tag " + ColumnText(statement, 1) + " does not fit its value";
    return std::nullopt;
}

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

int BindValue(sqlite3_stmt* statement, const SettingValue& value) {
    return std::visit(
        [statement](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int32_t>) {
                const int rc = sqlite3_bind_int64(statement, 2, kStoredInt);
                return rc != SQLITE_OK ? rc : sqlite3_bind_int64(statement, 3, v);
            } else if constexpr (std::is_same_v<T, float>) {
                const int rc = sqlite3_bind_int64(statement, 2, kStoredFloat);
                return rc != SQLITE_OK ? rc : sqlite3_bind_int64(statement, 3, std::bit_cast<uint32_t>(v));
            } else {
                const int rc = sqlite3_bind_int64(statement, 2, kStoredString);
                return rc != SQLITE_OK ? rc : BindText(statement, 3, v);
            }
        },
        value);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

constexpr const char* kCompanions[] = {"", "-wal", "-shm", "-journal"};

// Renames the store and its companion files to a free "<path>.corrupt-<seconds>[-n]"
// name; nothing is deleted.
bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path + ".corrupt-" + std::to_string(seconds);
    aside.clear();
    for (int n = 1; n <= 1000 && aside.empty(); ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : kCompanions) taken = taken || PathExists(candidate + suffix);
        if (!taken) aside = candidate;
    }
    if (aside.empty()) {
        error = "no free name beside " + base;
        return false;
    }
    std::string moved;
    for (const char* suffix : kCompanions) {
        if (!PathExists(path + suffix)) continue;
        std::error_code ec;
        fs::rename(path + suffix, aside + suffix, ec);
        if (ec) {
            error = "renaming " + path + suffix + " failed: " + ec.message() +
                    (moved.empty() ? "; nothing was moved" : "; already moved:" + moved);
            return false;
        }
        moved += " " + path + suffix;
    }
    return true;
}

}  // namespace

struct SettingsSqlite::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* selectAll = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        for (sqlite3_stmt* statement : {begin, commit, rollback, upsert, erase, selectAll}) sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    // Opens (creating) the store at path and checks every page and row of it.
    static std::unique_ptr<Connection> Open(const std::string& path, Failure& failure, std::string& reason);
};

std::unique_ptr<SettingsSqlite::Connection> SettingsSqlite::Connection::Open(const std::string& path, Failure& failure,
                                                                            std::string& reason) {
    auto c = std::make_unique<Connection>();
    auto fail = [&](int rc, const std::string& what) -> std::unique_ptr<Connection> {
        failure = Classify(rc, path);
        reason = what + ": " + ErrorText(c->db, rc);
        return nullptr;
    };
    auto notOurs = [&](const std::string& what) -> std::unique_ptr<Connection> {
        failure = Failure::Corrupt;
        reason = what;
        return nullptr;
    };

    const bool inMemory = path == ":memory:";
    std::string planted;
    bool created = false;
    if (!inMemory && !PrepareStoreFile(path, planted, &created)) return notOurs(planted + "; it is not opened through");
    // A link put in place of the store between the check and the open is not followed either.
    int rc = sqlite3_open_v2(path.c_str(), &c->db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (inMemory ? 0 : SQLITE_OPEN_NOFOLLOW),
                             nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot open");
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
    // Until the checks pass nothing is written: a store that fails them goes aside as it
    // was found, its WAL not checkpointed into it on close.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string check;
    rc = QueryText(c->db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, "cannot check the store");
    if (check != "ok") return notOurs("integrity check reports: " + OneLine(check));

    std::string kind;
    rc = QueryText(c->db, "SELECT type FROM sqlite_master WHERE name = 'settings'", kind);
    if (rc != SQLITE_OK) return fail(rc, "cannot read the schema");
    if (!kind.empty() && kind != "table") return notOurs("'settings' is a " + kind + ", not a table");
    if (kind == "table") {
        sqlite3_stmt* columns = nullptr;
        rc = sqlite3_prepare_v2(c->db, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid", -1, &columns,
                                nullptr);
        std::string layout;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(columns)) == SQLITE_ROW)
                layout += ColumnText(columns, 0) + (sqlite3_column_int(columns, 1) ? "*" : "") + " ";
        }
        sqlite3_finalize(columns);
        if (rc != SQLITE_DONE) return fail(rc, "cannot read the schema");
        if (layout != "key* type value ")
            return notOurs("the settings table has columns " + layout + "instead of key* type value");

        // Touch every row's text so that a damaged overflow page shows now, not mid-game.
        sqlite3_stmt* rows = nullptr;
        rc = sqlite3_prepare_v2(c->db, kSelectAll, -1, &rows, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
                sqlite3_column_bytes(rows, 0);
                sqlite3_column_bytes(rows, 2);
            }
        }
        sqlite3_finalize(rows);
        if (rc != SQLITE_DONE) return fail(rc, "cannot read the stored rows");
    }

    // WAL with synchronous=NORMAL: a commit appends checksummed frames to the WAL, and
    // recovery drops a torn tail, so a process killed mid-commit leaves the last whole
    // frame and a sound file; NORMAL skips the fsync per commit (a power cut may lose the
    // last frames, never consistency), which keeps end-of-frame commits cheap on a phone.
    // A store made just now holds nothing to lose: its set-up (the switch to WAL, the
    // table) need not wait for the disk. Every commit after it syncs as below.
    if (created) {
        rc = Exec(c->db, "PRAGMA synchronous=OFF");
        if (rc != SQLITE_OK) return fail(rc, "cannot set the sync level");
    }
    std::string journal;
    rc = QueryText(c->db, "PRAGMA journal_mode=WAL", journal);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode");
    const bool wal = journal == "wal";
    if (!wal && journal != "memory")
        Log("settings: " + path + " cannot use WAL (journal mode " + journal + "); every commit syncs in full");
    const char* syncLevel = wal || journal == "memory" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL";
    if (!created) {
        rc = Exec(c->db, syncLevel);
        if (rc != SQLITE_OK) return fail(rc, "cannot set the sync level");
    }
    if (kind.empty()) {
        rc = Exec(c->db, kCreateTable);
        if (rc != SQLITE_OK) return fail(rc, "cannot create the settings table");
    }
    if (created) {
        rc = Exec(c->db, syncLevel);
        if (rc != SQLITE_OK) return fail(rc, "cannot set the sync level");
    }
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&c->begin, "BEGIN IMMEDIATE"}, {&c->commit, "COMMIT"},  {&c->rollback, "ROLLBACK"},
        {&c->upsert, kUpsert},          {&c->erase, kErase},     {&c->selectAll, kSelectAll},
    };
    for (const auto& [slot, sql] : statements) {
        rc = sqlite3_prepare_v3(c->db, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
        if (rc != SQLITE_OK) return fail(rc, std::string("cannot prepare ") + sql);
    }
    // A sound store checkpoints on close, leaving no WAL behind.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    failure = Failure::None;
    return c;
}

SettingsSqlite::SettingsSqlite(std::unique_ptr<Connection> connection, bool persistent)
    : connection_(std::move(connection)), persistent_(persistent) {}

SettingsSqlite::~SettingsSqlite() = default;

std::unique_ptr<SettingsSqlite> SettingsSqlite::Open(const std::string& path) {
    // SQLite reads an empty name as a temporary file, which would pass for a saved store.
    if (path.empty()) {
        Log("settings: no store path given");
        return OpenInMemory();
    }
    Failure failure = Failure::None;
    std::string reason;
    if (auto c = Connection::Open(path, failure, reason))
        return std::unique_ptr<SettingsSqlite>(new SettingsSqlite(std::move(c), true));

    if (failure != Failure::Corrupt) {
        Log("settings: cannot open the store " + path + " (" + reason + "); it is left untouched");
        return OpenInMemory();
    }
    std::string aside;
    std::string error;
    if (!MoveAside(path, aside, error)) {
        Log("settings: the store " + path + " is unusable (" + reason + ") and cannot be moved aside (" + error + ")");
        return OpenInMemory();
    }
    Log("settings: the store " + path + " is unusable (" + reason + "); moved it aside to " + aside +
        " and started a fresh store");
    if (auto c = Connection::Open(path, failure, reason))
        return std::unique_ptr<SettingsSqlite>(new SettingsSqlite(std::move(c), true));
    Log("settings: cannot create a fresh store at " + path + " (" + reason + ")");
    return OpenInMemory();
}

std::unique_ptr<SettingsSqlite> SettingsSqlite::OpenInMemory() {
    Failure failure = Failure::None;
    std::string reason;
    auto c = Connection::Open(":memory:", failure, reason);
    if (c) {
        Log("settings: keeping the settings in memory for this run; nothing will be saved");
    } else {
        Log("settings: not even an in-memory store opens (" + reason + "); nothing will be saved");
    }
    return std::unique_ptr<SettingsSqlite>(new SettingsSqlite(std::move(c), false));
}

std::vector<std::pair<std::string, SettingValue>> SettingsSqlite::LoadAll() {
    std::vector<std::pair<std::string, SettingValue>> rows;
    if (!connection_) return rows;
    sqlite3_stmt* statement = connection_->selectAll;
    int broken = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string why;
        if (auto row = DecodeRow(statement, why)) {
            rows.push_back(std::move(*row));
        } else if (++broken <= kBrokenRowsLogged) {
            Log("settings: skipping a broken stored row, " + why + "; it stays until the key is written or deleted");
        }
    }
    if (rc != SQLITE_DONE)
        Log("settings: reading the stored settings stopped early: " + ErrorText(connection_->db, rc));
    sqlite3_reset(statement);
    if (broken > kBrokenRowsLogged) Log("settings: " + std::to_string(broken) + " broken stored rows skipped in all");
    return rows;
}

void SettingsSqlite::RollBack() {
    if (sqlite3_get_autocommit(connection_->db)) return;
    std::string error;
    if (StepOnce(connection_->db, connection_->rollback, &error) != SQLITE_DONE)
        Log("settings: rollback failed: " + error);
}

bool SettingsSqlite::Commit(const std::vector<SettingChange>& changes) {
    if (changes.empty()) return true;
    // The reason is logged where an outage begins: a full disk fails every frame.
    auto fail = [this](const std::string& line) {
        if (!failing_) Log(line);
        failing_ = true;
        if (connection_) RollBack();
        return false;
    };
    if (!connection_) return fail("settings: no store to commit to");
    Connection& c = *connection_;
    std::string error;
    if (StepOnce(c.db, c.begin, &error) != SQLITE_DONE) return fail("settings: cannot begin a commit: " + error);
    for (const SettingChange& change : changes) {
        sqlite3_stmt* statement = change.value ? c.upsert : c.erase;
        int rc = BindText(statement, 1, change.key);
        if (rc == SQLITE_OK && change.value) rc = BindValue(statement, *change.value);
        if (rc != SQLITE_OK) {
            error = ErrorText(c.db, rc);
            sqlite3_clear_bindings(statement);
        } else {
            rc = StepOnce(c.db, statement, &error);
        }
        if (rc != SQLITE_DONE)
            return fail("settings: cannot store key '" + change.key + "', nothing of this commit is kept: " + error);
    }
    if (StepOnce(c.db, c.commit, &error) != SQLITE_DONE)
        return fail("settings: commit failed, nothing of it is kept: " + error);
    failing_ = false;
    return true;
}

}  // namespace bs
