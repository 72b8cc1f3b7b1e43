// The settings store's rows: a store holding rows the game wrote and rows of any shape
// at all (keys and tags of the wrong class, values out of range, blobs, NULLs). Opening
// it must keep the file, load every row the game wrote, skip only what cannot be a
// setting, and read back the same after writing what it loaded.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "FuzzCheck.h"
#include "backend/sqlite/SettingsSqlite.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// A folder of this process's own for the store, in the temporary folder (scripts/fuzz
// points it at memory and removes it afterwards).
const std::string& Folder() {
    static const std::string* folder = [] {
        auto* made = new std::string((fs::temp_directory_path() / "beltsmash-fuzz-settings-XXXXXX").string());
        FUZZ_CHECK(mkdtemp(made->data()) != nullptr);
        return made;
    }();
    return *folder;
}

// One SQLite value of any storage class.
void Bind(sqlite3_stmt* s, int index, FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: sqlite3_bind_int64(s, index, in.ConsumeIntegral<int64_t>()); break;
        case 1: sqlite3_bind_int64(s, index, in.ConsumeIntegralInRange<int64_t>(-2, 4)); break;
        case 2: sqlite3_bind_double(s, index, in.ConsumeFloatingPoint<double>()); break;
        case 3: {
            const std::string text = in.ConsumeRandomLengthString(64);
            sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case 4: {
            const std::string blob = in.ConsumeRandomLengthString(64);
            sqlite3_bind_blob64(s, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
            break;
        }
        default: sqlite3_bind_null(s, index);
    }
}

SettingValue AnyValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: return in.ConsumeIntegral<int32_t>();
        case 1: return std::bit_cast<float>(in.ConsumeIntegral<uint32_t>());
        default: return in.ConsumeRandomLengthString(64);
    }
}

bool SameValue(const SettingValue& a, const SettingValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

std::map<std::string, SettingValue> Load(const std::string& path) {
    auto store = SettingsSqlite::Open(path);
    FUZZ_CHECK(store->IsPersistent());
    std::map<std::string, SettingValue> rows;
    for (auto& [key, value] : store->LoadAll()) FUZZ_CHECK(rows.emplace(key, value).second);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string path = Folder() + "/settings.db";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);

    // The game's own rows first, through its own commit.
    std::map<std::string, SettingValue> written;
    {
        auto store = SettingsSqlite::Open(path);
        std::vector<SettingChange> changes;
        for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
            SettingChange c{in.ConsumeRandomLengthString(32), AnyValue(in)};
            written[c.key] = *c.value;
            changes.push_back(std::move(c));
        }
        FUZZ_CHECK(store->Commit(changes));
    }

    // Then rows of any shape beside them, as another program or a damaged copy leaves.
    {
        sqlite3* db = nullptr;
        FUZZ_CHECK(sqlite3_open(path.c_str(), &db) == SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO settings(key, type, value) VALUES(?1, ?2, ?3)", -1,
                                      &insert, nullptr) == SQLITE_OK);
        while (in.remaining_bytes() > 0) {
            for (int i = 1; i <= 3; ++i) Bind(insert, i, in);
            sqlite3_step(insert);  // a NULL key or type is refused by the table: that row just is not there
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    const std::map<std::string, SettingValue> loaded = Load(path);
    // The store is ours whatever its rows hold: it stays where it is.
    for (const auto& entry : fs::directory_iterator(Folder()))
        FUZZ_CHECK(entry.path().filename().string().find(".corrupt-") == std::string::npos);
    for (const auto& [key, value] : written) {
        auto it = loaded.find(key);
        FUZZ_CHECK(it != loaded.end() && SameValue(it->second, value));
    }

    // What was loaded is written back as the game writes it, and reads the same.
    {
        auto store = SettingsSqlite::Open(path);
        std::vector<SettingChange> changes;
        for (const auto& [key, value] : loaded) changes.push_back({key, value});
        FUZZ_CHECK(store->Commit(changes));
    }
    const std::map<std::string, SettingValue> reloaded = Load(path);
    FUZZ_CHECK(reloaded.size() == loaded.size());
    for (const auto& [key, value] : loaded) {
        auto it = reloaded.find(key);
        FUZZ_CHECK(it != reloaded.end() && SameValue(it->second, value));
    }
    return 0;
}
