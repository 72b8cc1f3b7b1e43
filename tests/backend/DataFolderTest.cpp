// The data folder against a second copy of the game and against what can be planted in
// it: links, FIFOs, devices, leftovers of a killed write, modes open to others.
#include "backend/local/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Fixture.h"
#include "backend/local/GameServicesLocal.h"
#include "backend/local/HostDesktop.h"
#include "backend/local/KeychainLocal.h"
#include "backend/local/SavedGamesLocal.h"
#include "backend/sqlite/SettingsSqlite.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "run/LogCapture.h"
#include "services/EventLog.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// Opens through a link to its target, so what it returns says nothing about whether the path
// itself is a link; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat reads the entry itself, so a link is judged by its own mode and not its target's. The mask
// drops the file type, turning 0100600 into 0600, and a path that cannot be read gives 0, which
// fails a check for 0600 or 0700.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// symlink_status does not follow the last link, so a link to a plain file still counts as one. A
// missing path gives false rather than an exception.
bool IsLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugLog::SetQuiet(true);
        root = test::MakeTempDir();
        // With an empty root the paths below would become /data and /outside.txt at the top of the
        // file system, so the setup has to stop here.
        ASSERT_FALSE(root.empty());
        data = root + "/data";
        std::string error;
        ASSERT_TRUE(MakePrivateFolder(data, error)) << error;
        outside = root + "/outside.txt";
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it. It has no trailing newline, which lets the tests compare it whole.
        std::ofstream(outside) << "not the game's";
    }
    void TearDown() override {
        std::error_code ec;
        // remove_all deletes planted links themselves and not what they lead to, /dev/zero
        // included. With the error code, a failed cleanup does not throw.
        fs::remove_all(root, ec);
        DebugLog::SetQuiet(false);
    }

    std::string root, data, outside;
};

TEST_F(DataFolderTest, OneHolderAtATimeAndTheHoldEndsWithIt) {
    DataFolderLock::Status status{};
    std::string error;
    auto first = DataFolderLock::Acquire(data, status, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(status, DataFolderLock::Status::Held);

    // The first holder is still alive here and in the same process, so the lock has to exclude a
    // second holder even within one process.
    auto second = DataFolderLock::Acquire(data, status, error);
    EXPECT_FALSE(second);
    EXPECT_EQ(status, DataFolderLock::Status::InUse);
    EXPECT_NE(error.find(data), std::string::npos) << error;

    // Destroying the holder is the only release; the third attempt has to succeed without anyone
    // deleting the lock file by hand.
    first.reset();
    auto third = DataFolderLock::Acquire(data, status, error);
    EXPECT_TRUE(third) << error;
    EXPECT_EQ(ModeOf(data + "/" + kDataFolderLockName), 0600u);
}

TEST_F(DataFolderTest, ALinkInPlaceOfTheLockFileIsRemovedNotFollowed) {
    const std::string lockPath = data + "/" + kDataFolderLockName;
    fs::create_symlink(outside, lockPath);
    DataFolderLock::Status status{};
    std::string error;
    auto lock = DataFolderLock::Acquire(data, status, error);
    ASSERT_TRUE(lock) << error;
    EXPECT_FALSE(IsLink(lockPath));
    EXPECT_EQ(FileText(outside), "not the game's");
    // The outside file was never locked through the link.
    DataFolderLock::Status other{};
    // The first lock is still held, so InUse shows that it sits on the real file now at this path.
    EXPECT_FALSE(DataFolderLock::Acquire(data, other, error));
    EXPECT_EQ(other, DataFolderLock::Status::InUse);
}

TEST_F(DataFolderTest, OnlyARegularFileWithinItsCapIsRead) {
    const std::string fifo = root + "/fifo";
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = root + "/zero";
    fs::create_symlink("/dev/zero", zero);
    const std::string link = root + "/link";
    fs::create_symlink(outside, link);
    const std::string big = root + "/big";
    std::ofstream(big) << std::string(101, 'x');
    const std::string fits = root + "/fits";
    std::ofstream(fits) << std::string(100, 'x');
    struct Row {
        std::string path;
        bool read;
        bool missing;
    };
    const Row rows[] = {
        {fits, true, false},       // exactly the cap
        {big, false, false},       // one byte past it
        {fifo, false, false},      // answered at once, not waited on
        {zero, false, false},      // a device through a link: the link is not followed
        {link, false, false},      // a link to a plain file outside
        {root, false, false},      // a folder
        {root + "/none", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Both outputs start with the opposite of what a refusal must leave: the old bytes have to
        // be cleared, and `missing` may turn true only for the path that does not exist, not for
        // one that is there but refused.
        std::string bytes = "stale", error;
        bool missing = false;
        EXPECT_EQ(ReadRegularFile(row.path, 100, bytes, error, &missing), row.read) << error;
        EXPECT_EQ(missing, row.missing);
        EXPECT_EQ(bytes.size(), row.read ? 100u : 0u);
        EXPECT_EQ(error.empty(), row.read);
    }
    std::string bytes, error;
    // The same link was refused in the table; only the last argument differs. The 14 bytes of the
    // target are well within the cap of 100.
    EXPECT_TRUE(ReadRegularFile(link, 100, bytes, error, nullptr, true)) << "links outside the data folder may be followed";
    EXPECT_EQ(bytes, "not the game's");
}

TEST_F(DataFolderTest, StoresPlantedAsLinksAreMovedAsideAndAFreshStoreIsKept) {
    // A store elsewhere, reachable only through the planted link.
    const std::string elsewhere = root + "/elsewhere.db";
    {
        // The block closes this store before its bytes are taken for `before`, so the later
        // comparison is against a file nobody has open.
        Settings s(SettingsSqlite::Open(elsewhere));
        s.SetInt("Star", 999);
        s.Commit();
    }
    const std::string before = FileText(elsewhere);
    struct Row {
        const char* what;
        std::string link;    // planted as a link to `elsewhere`
        std::string store;   // the store opened
    };
    const Row rows[] = {
        {"the settings store", data + "/settings.db", data + "/settings.db"},
        {"the settings store's WAL", data + "/settings.db-wal", data + "/settings.db"},
        {"the leaderboards", data + "/leaderboards.db", data + "/leaderboards.db"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from an emptied folder, so an aside found below can only come from this
        // row's link. The store elsewhere and the log lie under root and survive this.
        fs::remove_all(data);
        std::string error;
        ASSERT_TRUE(MakePrivateFolder(data, error));
        fs::create_symlink(elsewhere, row.link);
        test::LogCapture log(root + "/log.txt");
        log.Mark();
        // The WAL row also comes here: its planted link is settings.db-wal, but the store opened
        // is settings.db itself.
        if (row.store.ends_with("settings.db")) {
            auto store = SettingsSqlite::Open(row.store);
            EXPECT_TRUE(store->IsPersistent());
            Settings s(std::move(store));
            // The store elsewhere holds Star as 999, so finding the key would mean the link had
            // been followed. The 5 written next must reach only the new store, which the byte
            // comparison with `before` confirms.
            EXPECT_FALSE(s.HasKey("Star")) << "nothing read through the link";
            s.SetInt("Star", 5);
            s.Commit();
        } else {
            GameServicesLocal boards(row.store);
            EXPECT_TRUE(boards.IsPersistent());
        }
        EXPECT_FALSE(IsLink(row.link)) << "a real file took the link's place";
        bool asideIsTheLink = false;
        // The entry set aside must itself still be a link, which a rename keeps and a copy of the
        // target's contents would not.
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos && IsLink(e.path().string()))
                asideIsTheLink = true;
        EXPECT_TRUE(asideIsTheLink) << "the link is kept aside, not deleted";
        EXPECT_EQ(log.RecentCount("is a link"), 1);
        EXPECT_EQ(FileText(elsewhere), before);
        EXPECT_EQ(ModeOf(row.store), 0600u);
    }
}

TEST_F(DataFolderTest, AppendedLogsNeverWriteThroughALink) {
    const std::string debugLog = data + "/beltsmash.log";
    fs::create_symlink(outside, debugLog);
    DebugLog::OpenFile(debugLog);
    Log("a line for the game's own log");
    // Closed before the reads below, so the line is in the file by then.
    DebugLog::CloseFile();
    EXPECT_EQ(FileText(outside), "not the game's");
    EXPECT_FALSE(IsLink(debugLog));
    EXPECT_NE(FileText(debugLog).find("a line for the game's own log"), std::string::npos);
    EXPECT_EQ(ModeOf(debugLog), 0600u);

    const std::string events = data + "/" + EventLog::kFileName;
    fs::create_symlink(outside, events);
    EventLog eventLog(data);
    // Unlike the debug log, which replaces the link with a real file, the event log is expected to
    // refuse the append and report it.
    EXPECT_FALSE(eventLog.Append(Clock::TimePoint{}, "ButtonPress", {}));
    EXPECT_EQ(FileText(outside), "not the game's");
}

TEST_F(DataFolderTest, AKeychainThatIsNoPlainFileIsNeitherReadNorReplaced) {
    const std::string path = data + "/keychain";
    struct Row {
        const char* what;
        // The lambdas hold `path` and `outside` by reference, so the rows must not outlive this
        // test body. An ASSERT inside one leaves only the lambda, not the test.
        std::function<void()> plant;
    };
    const Row rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }},
        {"a link outside", [&] { fs::create_symlink(outside, path); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Removes the link and not its target, and does nothing on the first row, where the path
        // is still empty.
        fs::remove(path);
        row.plant();
        KeychainLocal keychain(path);
        EXPECT_FALSE(keychain.Get("countCoins").ok);
        EXPECT_FALSE(keychain.Set("countCoins", "5").ok);
        // Looks at the entry without following it; otherwise the link outside would pass for a
        // regular file. It comes after Set, so it also shows that the failed write put no new file
        // in place.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path)));
    }
    EXPECT_EQ(FileText(outside), "not the game's");
}

// Each would once wait for a writer that never comes.
TEST_F(DataFolderTest, FilesReadFromTheFolderAreNeverWaitedOnWhenTheyAreFifos) {
    ASSERT_EQ(mkfifo((data + "/host.txt").c_str(), 0600), 0);
    HostDesktop host(data, nullptr);
    EXPECT_TRUE(host.answers().values.empty());

    fs::create_directories(data + "/savedgames");
    // The name on disk comes from the same function the store's naming rests on, so the FIFO is
    // planted under a saved game's file name.
    const auto name = SavedGameFileName("starsavedfile");
    ASSERT_TRUE(name);
    ASSERT_EQ(mkfifo((data + "/savedgames/" + *name).c_str(), 0600), 0);
    SavedGamesLocal games(data + "/savedgames", nullptr);
    EXPECT_FALSE(games.Stored("starsavedfile"));
}

TEST_F(DataFolderTest, LaunchRemovesOnlyOurLeftoverTempFiles) {
    fs::create_directories(data + "/savedgames");
    fs::create_directories(root + "/other");
    // A leftover is recognised by both halves of its name: a file the game writes this way, a
    // conflict copy included, then .tmp- and exactly six letters or digits. Three or seven
    // characters, as in the kept list, do not match.
    const std::vector<std::string> ours = {
        data + "/keychain.tmp-AbC123",
        data + "/CheckValue.json.tmp-zzzzzz",
        data + "/window.txt.tmp-000000",
        data + "/savedgames/starsavedfile.tmp-Q1w2E3",
        data + "/savedgames/starsavedfile.conflict-1.tmp-abcdef",
    };
    const std::vector<std::string> kept = {
        data + "/keychain",
        data + "/notes.tmp-abcdef",          // not a file of ours
        data + "/keychain.tmp-abc",          // not the temporary pattern
        data + "/keychain.tmp-abcdefg",
        data + "/settings.db.tmp-abcdef",    // the store is never written through a temporary file
        data + "/savedgames/starsavedfile",
        root + "/other/keychain.tmp-abcdef", // not our folder
    };
    for (const auto& p : ours) std::ofstream(p) << "x";
    for (const auto& p : kept) std::ofstream(p) << "x";
    TidyDataFolder(data);
    for (const auto& p : ours) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST_F(DataFolderTest, LaunchMakesOurFilesAndFoldersTheUsersOnly) {
    fs::create_directories(data + "/savedgames");
    for (const char* name : {"/settings.db", "/settings.db-wal", "/beltsmash.log", "/keychain",
                             "/savedgames/starsavedfile", "/notes.txt"})
        std::ofstream(data + name) << "x";
    // The mode given at creation depends on the umask, so 0644 is set explicitly to give the
    // tidying something to narrow.
    for (const char* name : {"/settings.db", "/settings.db-wal", "/beltsmash.log", "/keychain",
                             "/savedgames/starsavedfile", "/notes.txt"})
        ASSERT_EQ(chmod((data + name).c_str(), 0644), 0);
    ASSERT_EQ(chmod(data.c_str(), 0755), 0);
    ASSERT_EQ(chmod((data + "/savedgames").c_str(), 0755), 0);
    ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    // chmod follows links, so narrowing host.txt by its path alone would change the outside file's
    // mode.
    fs::create_symlink(outside, data + "/host.txt");
    TidyDataFolder(data);
    EXPECT_EQ(ModeOf(data), 0700u);
    EXPECT_EQ(ModeOf(data + "/savedgames"), 0700u);
    for (const char* name : {"/settings.db", "/settings.db-wal", "/beltsmash.log", "/keychain",
                             "/savedgames/starsavedfile"})
        EXPECT_EQ(ModeOf(data + name), 0600u) << name;
    EXPECT_EQ(ModeOf(data + "/notes.txt"), 0644u) << "not ours to change";
    EXPECT_EQ(ModeOf(outside), 0644u) << "a link's target is not ours";
}

TEST_F(DataFolderTest, ASubfolderPlantedAsALinkIsMovedAsideForARealOne) {
    const std::string target = root + "/elsewhere";
    fs::create_directories(target);
    fs::create_symlink(target, data + "/savedgames");
    TidyDataFolder(data);
    EXPECT_FALSE(IsLink(data + "/savedgames"));
    EXPECT_TRUE(fs::is_directory(data + "/savedgames"));
    std::string error;
    const std::string game = data + "/savedgames/starsavedfile";
    const std::string bytes = "game";
    // The write must succeed before the emptiness check means anything: the bytes went into the
    // real folder, and none reached the link's target.
    ASSERT_TRUE(WriteFileAtomically(game, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error));
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(DataFolderTest, NewFoldersAndStoresAreTheUsersOnly) {
    const std::string deep = root + "/a/b/c";
    std::string error;
    ASSERT_TRUE(MakePrivateFolder(deep, error)) << error;
    // The parents made on the way are checked too, not just the deepest folder.
    for (const std::string& p : {root + "/a", root + "/a/b", deep}) EXPECT_EQ(ModeOf(p), 0700u) << p;
    // `outside` is a regular file, so no folder can be made beneath it and the call has to report
    // failure.
    EXPECT_FALSE(MakePrivateFolder(outside + "/sub", error));
    {
        Settings s(SettingsSqlite::Open(deep + "/settings.db"));
        s.SetInt("Star", 1);
        s.Commit();
        GameServicesLocal boards(deep + "/leaderboards.db");
        // Both stores are still open, so files SQLite keeps beside an open database, such as a
        // WAL, are checked as well.
        for (const auto& e : fs::directory_iterator(deep))
            EXPECT_EQ(ModeOf(e.path().string()), 0600u) << e.path();
    }
}

}  // namespace
}  // namespace bs
