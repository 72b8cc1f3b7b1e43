/*
 * Adds or drops a trigger on a settings store through an SQLite connection of its own, so that
 * commits from other connections start or stop failing.
 */
#include "backend/StoreFaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace bs::test {

bool BlockSettingsKey(const std::string& path, const std::string& key, bool blocked) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return false;
    }
    // Waits up to five seconds for another connection's lock.
    sqlite3_busy_timeout(db, 5000);
    const std::string sql = blocked ? "CREATE TRIGGER audit BEFORE INSERT ON settings WHEN NEW.key = '" + key +
                                          "' BEGIN SELECT RAISE(ABORT, 'audit refuses the key'); END"
                                    : "DROP TRIGGER audit";
    const bool done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!done) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return done;
}

}  // namespace bs::test
