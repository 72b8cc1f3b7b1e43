/*
 * Drives the SQLite settings store through writing, reopening, failing commits, damaged files and
 * killed processes. Each test works in a temporary directory of its own, with the log file beside
 * the store, so the checks cover the logged words as well as the stored values. Damage is done to
 * the file's bytes while no store has that file open. The crash tests fork a child that writes
 * numbered frames and reports them over a pipe after committing them; the parent kills it, reopens
 * the store and compares the frame found there with the last one reported.
 */
#include "backend/sqlite/SettingsSqlite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "backend/StoreFaults.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact. A file that cannot be opened reads as an empty string, so a
// missing log simply contains none of the words searched for.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Spells out bytes so that a failed comparison also shows NULs and broken UTF-8. Going through
// unsigned char matters: a signed 0xe6 would widen to a negative int and print as ffffffe6.
std::string Hex(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char c : bytes) out << std::hex << static_cast<int>(c) << ' ';
    return out.str();
}

// Replaces the first occurrence of `from` in the file by `to` (same length).
bool PatchFile(const fs::path& path, const std::string& from, const std::string& to) {
    std::string bytes = ReadFile(path);
    const size_t at = bytes.find(from);
    // SQLite finds its cells by offsets inside a page, so a replacement of another length would
    // shift everything after it and damage far more than the field aimed at.
    if (at == std::string::npos || from.size() != to.size()) return false;
    bytes.replace(at, from.size(), to);
    WriteFile(path, bytes);
    return true;
}

// Gives every test a fresh directory holding both the store and the log. The log grows through the
// whole test, so a check on one phase must either count across phases or remember the length
// beforehand.
class SettingsSqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "beltsmash-settings-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer, and the paths can only be built afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        db = (dir / "settings.db").string();
        logPath = dir / "log.txt";
        DebugLog::OpenFile(logPath.string());
        DebugLog::SetQuiet(true);
    }
    void TearDown() override {
        // The log file lies inside the directory removed below, so it is closed first. The
        // error_code overload keeps a failed cleanup from throwing out of the teardown.
        DebugLog::CloseFile();
        DebugLog::SetQuiet(false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string LogText() const { return ReadFile(logPath); }

    // Everything a store at `path` was moved aside to.
    static std::vector<fs::path> MovedAside(const std::string& path) {
        std::vector<fs::path> found;
        const std::string prefix = fs::path(path).filename().string() + ".corrupt-";
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            const std::string name = entry.path().filename().string();
            const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
            // A WAL or shared-memory file moved along with its store carries the same prefix;
            // leaving those out makes one moved store count as one.
            if (name.starts_with(prefix) && !companion) found.push_back(entry.path());
        }
        return found;
    }

    // A closed, fully checkpointed store of several pages.
    static void WriteBigStore(const std::string& path) {
        {
            // The inner scope closes the store, because SQLite checkpoints and removes the WAL
            // when the last connection closes. The 300 values of 200 characters come to 60,000
            // bytes, well over the 4 * 4096 = 16,384 that the scribbling case requires.
            Settings settings(SettingsSqlite::Open(path));
            for (int i = 0; i < 300; ++i)
                settings.SetString("protective_skill_Level_1_" + std::to_string(i), std::string(200, 'x'));
            ASSERT_TRUE(settings.Commit());
        }
        ASSERT_FALSE(fs::exists(path + "-wal")) << "closing the store should have checkpointed it";
    }

    fs::path dir;
    std::string db;
    fs::path logPath;
};

// Continues one character after each match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs two outages on one open store, so that the second shows the once-per-outage logging starts
// afresh after a recovery. The log is never cleared, which is why the expected counts equal the
// outage number.
TEST_F(SettingsSqliteTest, CommitThatKeepsFailingIsLoggedOncePerOutageAndWrittenWhenItWorksAgain) {
    Settings settings(SettingsSqlite::Open(db));
    settings.SetInt("Star", 1);
    ASSERT_TRUE(settings.Commit());
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        ASSERT_TRUE(test::BlockSettingsKey(db, "Level3", true));
        // This pending key is what the trigger refuses. Star is not blocked itself, but it must
        // wait as well, because a commit succeeds or fails as a whole.
        settings.SetInt("Level3", outage);
        settings.SetInt("Star", 150 * outage);
        // Ten seconds of frames.
        for (int frame = 0; frame < 600; ++frame) {
            EXPECT_FALSE(settings.Commit());
            // The last frame is 599, and 599 % 2 is 1, so Star ends at 151 in the first outage and
            // 301 in the second. Those are the values expected after the recovery.
            settings.SetInt("Star", 150 * outage + frame % 2);  // play goes on meanwhile
        }
        EXPECT_TRUE(settings.CommitFailing());
        EXPECT_EQ(Count(LogText(), "cannot store key 'Level3'"), static_cast<size_t>(outage)) << LogText();
        EXPECT_EQ(Count(LogText(), "stay pending"), static_cast<size_t>(outage));

        ASSERT_TRUE(test::BlockSettingsKey(db, "Level3", false));
        // Nothing is set again after the block is lifted: this commit has to write what the 600
        // failed ones left pending.
        ASSERT_TRUE(settings.Commit());
        EXPECT_FALSE(settings.CommitFailing());
        EXPECT_EQ(Count(LogText(), "works again"), static_cast<size_t>(outage));
        // A second connection, opened while the first is still open, sees only what has really
        // been committed and not the first one's memory.
        Settings reopened(SettingsSqlite::Open(db));
        EXPECT_EQ(reopened.GetInt("Level3"), outage);
        EXPECT_EQ(reopened.GetInt("Star"), 150 * outage + 1);
    }
}

TEST_F(SettingsSqliteTest, ReopenedStoreKeepsEveryTypeExactly) {
    // A quiet NaN with extra mantissa bits set. It survives only if the float's bits are stored
    // unchanged, since rebuilding any NaN would lose the 0x12345 part.
    const uint32_t nanWithPayload = 0x7fc12345u;
    const std::vector<std::pair<std::string, SettingValue>> written = {
        {"Star", int32_t{2147483647}},
        {"b_qar_kLevel_1", int32_t{-2147483647 - 1}},
        {"local_savedCoins", 3.14159274f},
        {"bufLocal_savedCoins", -0.0f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", -std::numeric_limits<float>::infinity()},
        {"nan", std::bit_cast<float>(nanWithPayload)},
        {"DateCheckValue", std::string("星星商店：已购买 🌟")},
        {"key'; DROP TABLE settings; --", std::string("value\"); DELETE FROM settings; --'")},
        {"键\"名\";", std::string("")},
        {"nul", std::string("a\0b", 3)},
    };
    {
        Settings settings(SettingsSqlite::Open(db));
        for (const auto& [key, value] : written) {
            if (auto* i = std::get_if<int32_t>(&value)) settings.SetInt(key, *i);
            if (auto* f = std::get_if<float>(&value)) settings.SetFloat(key, *f);
            if (auto* s = std::get_if<std::string>(&value)) settings.SetString(key, *s);
        }
        // Committed once as a row and then deleted in a second commit, so the deletion has to
        // remove a stored row and not merely cancel a pending write.
        settings.SetInt("best_scoreLevel_1", 5);
        ASSERT_TRUE(settings.Commit());
        settings.DeleteKey("best_scoreLevel_1");
        ASSERT_TRUE(settings.Commit());
    }

    auto store = SettingsSqlite::Open(db);
    ASSERT_TRUE(store->IsPersistent());
    // Counts the raw rows before Settings takes the store over. An equal count rules out a
    // leftover of the deleted key and two keys merging into one.
    auto rows = store->LoadAll();
    EXPECT_EQ(rows.size(), written.size());
    Settings settings(std::move(store));
    EXPECT_FALSE(settings.HasKey("best_scoreLevel_1"));
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(settings.HasKey(key));
        if (auto* i = std::get_if<int32_t>(&value)) {
            EXPECT_EQ(settings.GetInt(key), *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            // Compares bits because NaN never equals itself while -0.0 equals 0.0. The default of
            // 1.0 is not among the written values, so a lost value cannot pass for a stored one.
            EXPECT_EQ(std::bit_cast<uint32_t>(settings.GetFloat(key, 1.0f)), std::bit_cast<uint32_t>(*f));
        } else {
            // The default "?" tells a stored empty string from a missing one.
            EXPECT_EQ(Hex(settings.GetString(key, "?")), Hex(std::get<std::string>(value)));
        }
    }
    EXPECT_TRUE(MovedAside(db).empty());
}

// Each case spoils a store in its own way, and all must end alike: the damaged original kept under
// a new name with its bytes unchanged, and an empty, working, persistent store in its place.
TEST_F(SettingsSqliteTest, UnusableStoreIsMovedAsideAndAFreshOneOpens) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
    };
    const std::vector<Case> cases = {
        // Not a database at all.
        {"garbage", [](const std::string& path) { WriteFile(path, std::string(8192, '\x5a') + "not a database"); }},
        // A valid store cut in half, as a full disk or a bad copy leaves it.
        {"truncated",
         [](const std::string& path) {
             WriteBigStore(path);
             // The header on the first page still counts all the pages, while half of them are
             // gone.
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        // A valid header over scribbled pages.
        {"scribbled",
         [](const std::string& path) {
             WriteBigStore(path);
             std::string bytes = ReadFile(path);
             ASSERT_GT(bytes.size(), 4 * 4096u);
             // Overwrites bytes 4096 to 12287 and leaves the first 4096 alone, so the header still
             // looks valid. The size check above makes sure the range lies inside the file.
             bytes.replace(4096, 2 * 4096, std::string(2 * 4096, '\xa5'));
             WriteFile(path, bytes);
         }},
        // A crash leaves a WAL beside the main file; cut the main file and the WAL must go
        // aside with it, or the fresh store would replay it.
        {"truncated beside a WAL",
         [](const std::string& path) {
             // The store to copy from stays open during the copying, since closing it would
             // checkpoint the WAL away. Its ".live" name lacks the ".corrupt-" prefix, so
             // MovedAside does not count it.
             const std::string live = path + ".live";
             WriteBigStore(live);
             Settings settings(SettingsSqlite::Open(live));
             settings.SetInt("Star", 500);
             ASSERT_TRUE(settings.Commit());
             fs::copy_file(live, path);
             fs::copy_file(live + "-wal", path + "-wal");
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
        // Something made a folder where the file belongs.
        {"directory",
         [](const std::string& path) {
             fs::create_directory(path);
             // A file inside the folder lets the test see that the folder was moved with its
             // contents.
             WriteFile(fs::path(path) / "x", "x");
         }},
        // A sound database whose settings table is not ours.
        {"foreign schema",
         [](const std::string& path) {
             WriteBigStore(path);
             // Changes the column name inside the stored CREATE TABLE text. The length stays the
             // same, so the database remains well formed and only its schema differs.
             ASSERT_TRUE(PatchFile(path, "NOT NULL, value)", "NOT NULL, valux)"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case keeps the moved-aside files of one from being counted in the
        // next.
        const fs::path caseDir = dir / c.name;
        fs::create_directory(caseDir);
        const std::string path = (caseDir / "settings.db").string();
        c.spoil(path);
        // An ASSERT that fails inside a spoil function only returns from that function, so the
        // failure must be picked up here before the test goes on.
        ASSERT_FALSE(HasFatalFailure());
        // The state is recorded before the store opens, because opening moves these files away.
        const bool hadWal = fs::exists(path + "-wal");
        const bool wasDirectory = fs::is_directory(path);
        const std::string original = wasDirectory ? "" : ReadFile(path);
        const size_t logBefore = LogText().size();

        auto store = SettingsSqlite::Open(path);
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_TRUE(store->LoadAll().empty());
        const auto aside = MovedAside(path);
        ASSERT_EQ(aside.size(), 1u);
        if (wasDirectory) {
            EXPECT_TRUE(fs::exists(aside[0] / "x"));
        } else {
            // Comparing inside EXPECT_TRUE prints the short message on failure instead of the
            // bytes of two whole files.
            EXPECT_TRUE(ReadFile(aside[0]) == original) << "the moved-aside file changed";
        }
        if (hadWal) {
            EXPECT_TRUE(fs::exists(aside[0].string() + "-wal"));
        }
        const std::string log = LogText().substr(logBefore);
        EXPECT_NE(log.find("moved it aside to " + aside[0].string()), std::string::npos) << log;

        {
            Settings settings(std::move(store));
            settings.SetInt("Star", 9);
            ASSERT_TRUE(settings.Commit());
        }
        Settings reopened(SettingsSqlite::Open(path));
        EXPECT_EQ(reopened.GetInt("Star"), 9);
        // Still one: the second opening accepted the fresh store and moved nothing more aside.
        EXPECT_EQ(MovedAside(path).size(), 1u);
    }
}

TEST_F(SettingsSqliteTest, BrokenRowsAreSkippedAndLoggedWhileTheRestLoads) {
    {
        // The scope closes the store so that its rows reach the main file, the only one PatchFile
        // edits.
        Settings settings(SettingsSqlite::Open(db));
        settings.SetInt("Star", 77);
        settings.SetString("BrokenA", "aaaa");
        settings.SetString("BrokenB", "bbbb");
        ASSERT_TRUE(settings.Commit());
    }
    // Re-tag the string rows in place: an unknown type, and an int tag over a text value.
    const std::string stringTag(1, '\x02');
    // SQLite keeps a record's column values next to one another, so key, tag byte and text form
    // one run of bytes. Matching the whole run changes the tag of this row alone.
    ASSERT_TRUE(PatchFile(db, "BrokenA" + stringTag + "aaaa", "BrokenA" + std::string(1, '\x07') + "aaaa"));
    // The string is built from a count and a character because a "\x00" literal would be taken as
    // empty, and the lengths would no longer match.
    ASSERT_TRUE(PatchFile(db, "BrokenB" + stringTag + "bbbb", "BrokenB" + std::string(1, '\x00') + "bbbb"));

    {
        Settings settings(SettingsSqlite::Open(db));
        EXPECT_EQ(settings.GetInt("Star"), 77);
        EXPECT_FALSE(settings.HasKey("BrokenA"));
        EXPECT_FALSE(settings.HasKey("BrokenB"));
        const std::string log = LogText();
        EXPECT_NE(log.find("broken stored row, key 'BrokenA'"), std::string::npos) << log;
        EXPECT_NE(log.find("broken stored row, key 'BrokenB'"), std::string::npos) << log;
        EXPECT_TRUE(MovedAside(db).empty());
        // The key reads as absent, yet its broken row is still stored; deleting it must reach that
        // row, or the next opening would log it again. There is no Commit here: the checks below
        // expect the pending changes to be written when settings goes out of scope.
        settings.DeleteKey("BrokenA");
        settings.SetString("BrokenB", "fixed");
    }
    const size_t logBefore = LogText().size();
    Settings settings(SettingsSqlite::Open(db));
    EXPECT_EQ(settings.GetInt("Star"), 77);
    EXPECT_EQ(settings.GetString("BrokenB"), "fixed");
    EXPECT_FALSE(settings.HasKey("BrokenA"));
    EXPECT_EQ(LogText().substr(logBefore).find("broken"), std::string::npos);
}

// When the folder does not exist the store works in memory instead. Commits still succeed, so
// callers carry on as usual, and the folder must not be created.
TEST_F(SettingsSqliteTest, UnreachableFolderFallsBackToMemoryAndTouchesNothing) {
    const fs::path missing = dir / "missing";
    auto store = SettingsSqlite::Open((missing / "settings.db").string());
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_NE(LogText().find("in memory"), std::string::npos) << LogText();
    Settings settings(std::move(store));
    settings.SetInt("Star", 3);
    EXPECT_TRUE(settings.Commit());
    EXPECT_EQ(settings.GetInt("Star"), 3);
    EXPECT_FALSE(fs::exists(missing));
}

// Runs in a forked child: a commit whose writes fail part way (the file-size limit
// stands in for a full disk) must leave nothing behind, keep its changes pending, and
// let the next commit through. Returns 0, or the number of the step that went wrong.
int CommitIntoAFullDisk(const std::string& path) {
    // The default action of this signal ends the process. Once it is ignored, a write past the
    // limit fails with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    Settings settings(SettingsSqlite::Open(path));
    settings.SetInt("Star", 1);
    if (!settings.Commit()) return 1;

    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit tight = original;
    // Leaves 8192 bytes of room beyond the present WAL, while the commit below brings 400 * 10000
    // = 4,000,000 bytes of values, so it runs out part way. Only the soft limit is lowered, which
    // lets the process raise it again later.
    tight.rlim_cur = static_cast<rlim_t>(fs::file_size(path + "-wal") + 8192);
    if (setrlimit(RLIMIT_FSIZE, &tight) != 0) return 2;
    settings.SetInt("Star", 2);
    for (int i = 0; i < 400; ++i) settings.SetString("Big" + std::to_string(i), std::string(10000, 'b'));
    if (settings.Commit()) return 3;
    if (!settings.HasPendingChanges()) return 4;

    // A separate connection reads the committed state: Star must still be 1, and neither the first
    // nor the last big key may show.
    Settings other(SettingsSqlite::Open(path));
    if (other.GetInt("Star") != 1 || other.HasKey("Big0") || other.HasKey("Big399")) return 5;

    if (setrlimit(RLIMIT_FSIZE, &original) != 0) return 6;
    if (!settings.Commit()) return 7;
    return 0;
}

TEST_F(SettingsSqliteTest, CommitThatFailsPartWayKeepsNothingAndTheNextGoesThrough) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The file-size limit and the signal setting apply to a whole process, so a child takes them
    // on. It leaves through _exit so that it never runs the parent's teardown, which would delete
    // the directory.
    if (pid == 0) _exit(CommitIntoAFullDisk(db));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "step of CommitIntoAFullDisk that went wrong";
    EXPECT_NE(LogText().find("nothing of"), std::string::npos) << LogText();

    Settings settings(SettingsSqlite::Open(db));
    EXPECT_EQ(settings.GetInt("Star"), 2);
    EXPECT_EQ(settings.GetString("Big399").size(), 10000u);
}

// One frame of related keys that a half-applied commit would split.
void WriteFrame(Settings& settings, int32_t frame) {
    // Frame 9 stores 9, 9, 1, 4.5, "9" and a Receipt of 9; frame 10 stores 10, 10, 0, 5.0, "10"
    // and removes the Receipt. Neighbouring frames thus differ in every key, and deletions are
    // tested along with writes.
    settings.SetInt("Star", frame);
    settings.SetInt("StarCheck", frame);
    settings.SetInt("Level3", frame % 2);
    settings.SetFloat("local_savedCoins", static_cast<float>(frame) * 0.5f);
    settings.SetString("DateCheckValue", std::to_string(frame));
    if (frame % 3 == 0) {
        settings.SetInt("Receipt", frame);
    } else {
        settings.DeleteKey("Receipt");
    }
}

// Reopens the store, checks it holds one whole frame, and returns that frame.
int32_t ReopenAndCheckWholeFrame(const std::string& path) {
    auto store = SettingsSqlite::Open(path);
    EXPECT_TRUE(store->IsPersistent());
    Settings settings(std::move(store));
    // An empty store gives frame -1, which the defaults of StarCheck and Level3 would match. The
    // coins still expose it, because their default of -1.0 differs from the expected -0.5.
    const int32_t frame = settings.GetInt("Star", -1);
    EXPECT_EQ(settings.GetInt("StarCheck", -1), frame);
    EXPECT_EQ(settings.GetInt("Level3", -1), frame % 2);
    EXPECT_EQ(settings.GetFloat("local_savedCoins", -1.0f), static_cast<float>(frame) * 0.5f);
    EXPECT_EQ(settings.GetString("DateCheckValue"), std::to_string(frame));
    EXPECT_EQ(settings.HasKey("Receipt"), frame % 3 == 0);
    if (frame % 3 == 0) {
        EXPECT_EQ(settings.GetInt("Receipt"), frame);
    }
    EXPECT_FALSE(settings.HasPendingChanges());
    return frame;
}

// The first plan keeps committing, so a kill can land anywhere in a commit. The second stops with
// one frame stored and one pending, so the outcome is exact.
enum class ChildPlan { CommitForever, CommitOneThenWriteOne };

// Forks a child that plays frames on the store at `path`, reporting on the returned
// pipe the number of each frame once it is committed; the child lives until killed.
pid_t StartChild(const std::string& path, ChildPlan plan, int& reports) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        // With the parent's copy of the write end closed, the child holds the last one, and its
        // death ends the parent's read instead of leaving it waiting.
        close(fds[1]);
        reports = fds[0];
        return pid;
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    auto report = [&](int32_t frame) {
        const ssize_t written = write(fds[1], &frame, sizeof frame);
        (void)written;  // a full pipe only means the parent has not read yet
    };
    // Opened only after the fork, because an SQLite connection must not be carried across one.
    Settings settings(SettingsSqlite::Open(path));
    // Resumes from the stored frame, so numbers keep rising from one child to the next; a new
    // store has to start with frame 1.
    int32_t frame = settings.GetInt("Star");
    if (plan == ChildPlan::CommitForever) {
        for (;;) {
            WriteFrame(settings, ++frame);
            if (!settings.Commit()) _exit(2);
            // Reported only after the commit succeeded, so the parent may take every number it
            // reads as stored.
            report(frame);
        }
    }
    WriteFrame(settings, ++frame);
    if (!settings.Commit()) _exit(2);
    // Written before the report, so that the second frame is already pending when the parent
    // learns of the first and kills the child.
    WriteFrame(settings, frame + 1);
    report(frame);
    // Never returns, so settings is not destroyed and cannot write the pending frame on its way
    // out.
    for (;;) pause();
}

// Reads reports until one reaches `frame`; false if the child died first.
bool WaitForReportedFrame(int reports, int32_t frame) {
    // Accepts any number at or past the wanted one, since a report may have been dropped on a full
    // pipe.
    int32_t reported = 0;
    while (reported < frame) {
        if (read(reports, &reported, sizeof reported) != static_cast<ssize_t>(sizeof reported)) return false;
    }
    return true;
}

void KillChild(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Checks that the signal ended the child. One that had already exited through a failed commit
    // would otherwise pass for a crash.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself, status " << status;
}

TEST_F(SettingsSqliteTest, ProcessKilledMidFrameLeavesOnlyWholeFrames) {
    struct Kill {
        int32_t framesFirst;  // committed frames to wait for (the largest cross WAL checkpoints)
        int extraMicros;      // then this long more, to land at varied points of a commit
    };
    const Kill kills[] = {{1, 0}, {2, 150}, {20, 0}, {150, 400}, {700, 1000}, {1500, 0}, {2500, 2500}};
    int32_t stored = 0;
    for (const Kill& k : kills) {
        SCOPED_TRACE("kill after " + std::to_string(k.framesFirst) + " frames and " + std::to_string(k.extraMicros) +
                     " us");
        int reports = -1;
        const pid_t pid = StartChild(db, ChildPlan::CommitForever, reports);
        ASSERT_GT(pid, 0);
        // Frame numbers run on across the kills: if the first leaves frame 1 stored, the second
        // waits for frame 3.
        const bool reached = WaitForReportedFrame(reports, stored + k.framesFirst);
        int32_t lastReported = stored + k.framesFirst;
        if (k.extraMicros > 0) usleep(static_cast<useconds_t>(k.extraMicros));
        // The child is dead before the remaining reports are read, so that reading meets the end
        // of the pipe rather than waiting for more.
        KillChild(pid);
        // Frames reported after the one waited for were committed too.
        int32_t late = 0;
        while (read(reports, &late, sizeof late) == static_cast<ssize_t>(sizeof late)) lastReported = late;
        close(reports);
        ASSERT_TRUE(reached) << "the child stopped before committing its frames";

        const int32_t frame = ReopenAndCheckWholeFrame(db);
        EXPECT_GE(frame, lastReported);
        // The child may die after a commit but before its report, so one frame more than reported
        // is allowed. This bound relies on the pipe not filling up during the short extra wait.
        EXPECT_LE(frame, lastReported + 1);
        EXPECT_TRUE(MovedAside(db).empty());
        stored = frame;
    }
    EXPECT_EQ(LogText().find("moved it aside"), std::string::npos) << LogText();
}

TEST_F(SettingsSqliteTest, ProcessKilledLosesOnlyTheUncommittedFrame) {
    int reports = -1;
    const pid_t pid = StartChild(db, ChildPlan::CommitOneThenWriteOne, reports);
    ASSERT_GT(pid, 0);
    const bool reached = WaitForReportedFrame(reports, 1);
    KillChild(pid);
    close(reports);
    ASSERT_TRUE(reached);
    // Frame 2 existed only in the child's memory, so exactly frame 1 must be found.
    EXPECT_EQ(ReopenAndCheckWholeFrame(db), 1);
    EXPECT_TRUE(MovedAside(db).empty());
}

}  // namespace
}  // namespace bs
