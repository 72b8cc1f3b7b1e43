/*
 * Checks Settings as a typed key-value store over a SettingsStorage: reads answer from memory at
 * once, while writes and deletes wait as pending changes until a commit hands them over in one
 * batch. A fake storage supplies the initial rows and records the batches, so a test sees both
 * what a reader gets and what would be written. Rows go into the shared store before Make is
 * called. The fixture gives each test its own temporary directory with a log file, which some
 * tests read back.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace bs {
namespace {

// Storage that records every commit it is handed and fails on demand.
struct FakeStore {
    // What LoadAll returns. The fake's Commit never applies changes here, so the rows stay as the
    // test set them.
    std::vector<std::pair<std::string, SettingValue>> rows;
    // One entry for each Commit call, in call order. Failed calls are recorded too, so the batch
    // that was refused can be inspected.
    std::vector<std::vector<SettingChange>> attempts;
    bool failCommits = false;
};

class FakeStorage : public SettingsStorage {
public:
    explicit FakeStorage(std::shared_ptr<FakeStore> store) : store_(std::move(store)) {}
    std::vector<std::pair<std::string, SettingValue>> LoadAll() override { return store_->rows; }
    bool Commit(const std::vector<SettingChange>& changes) override {
        store_->attempts.push_back(changes);
        return !store_->failCommits;
    }

private:
    // Shared with the fixture, because Settings owns the storage object and takes it along when it
    // is destroyed. The batch written at that moment must still be readable afterwards.
    std::shared_ptr<FakeStore> store_;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "beltsmash-settings-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so it needs the string's
        // writable data, and pattern holds the real path only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The log is static state that outlives the fixture, so TearDown has to close the file and
        // lift the quiet mode again.
        DebugLog::OpenFile((dir / "log.txt").string());
        DebugLog::SetQuiet(true);
    }
    void TearDown() override {
        DebugLog::CloseFile();
        DebugLog::SetQuiet(false);
        std::error_code ec;
        // Runs after the log file in this directory is closed. The overload with an error code
        // reports a failed removal there instead of throwing a filesystem error out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }

    // Reads the whole file anew on each call, so a later call also sees lines added since. A file
    // that cannot be opened gives an empty string.
    std::string LogText() const {
        std::ifstream in(dir / "log.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<Settings> Make() { return std::make_unique<Settings>(std::make_unique<FakeStorage>(store)); }

    std::filesystem::path dir;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
};

// Turns a batch into one line that can be compared. The mark before the value shows its type, so 2
// is "Star=i2 " as an int and "Star=f2.000000 " as a float. A change without a value is a delete.
// Every entry ends in a space, the last one included, and the expected strings must have it too.
std::string Describe(const std::vector<SettingChange>& changes) {
    std::string out;
    for (const SettingChange& change : changes) {
        out.append(change.key).append("=");
        if (!change.value) {
            out.append("(deleted)");
        } else if (auto* i = std::get_if<int32_t>(&*change.value)) {
            out.append("i").append(std::to_string(*i));
        } else if (auto* f = std::get_if<float>(&*change.value)) {
            out.append("f").append(std::to_string(*f));
        } else {
            out.append("s'").append(std::get<std::string>(*change.value)).append("'");
        }
        out.append(" ");
    }
    return out;
}

// Works on a copy, so the caller's rows keep their order. Keys are compared byte by byte, as the
// expected snapshots are ordered.
std::vector<std::pair<std::string, SettingValue>> Sorted(std::vector<std::pair<std::string, SettingValue>> rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

TEST_F(SettingsTest, ReadsSeeWritesBeforeAnyCommitAndStorageOnlyAtCommit) {
    store->rows = {{"Star", int32_t{40}}, {"local_savedCoins", 2.5f}};
    auto settings = Make();
    EXPECT_EQ(settings->GetInt("Star"), 40);
    EXPECT_EQ(settings->GetFloat("local_savedCoins"), 2.5f);

    settings->SetInt("Star", 45);
    settings->SetFloat("bufLocal_savedCoins", -0.0f);
    settings->SetString("DateCheckValue", "638000000000000000");
    EXPECT_EQ(settings->GetInt("Star"), 45);
    // -0.0f == 0.0f is true, so only comparing the bits shows that the sign was kept. The default
    // of 1.0f rules out a fallback passing for the stored value.
    EXPECT_EQ(std::bit_cast<uint32_t>(settings->GetFloat("bufLocal_savedCoins", 1.0f)), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(settings->GetString("DateCheckValue"), "638000000000000000");
    EXPECT_TRUE(settings->HasPendingChanges());
    EXPECT_TRUE(store->attempts.empty());

    ASSERT_TRUE(settings->Commit());
    ASSERT_EQ(store->attempts.size(), 1u);
    EXPECT_FALSE(settings->HasPendingChanges());
    // A frame without writes does not reach storage.
    EXPECT_TRUE(settings->Commit());
    EXPECT_EQ(store->attempts.size(), 1u);
    EXPECT_EQ(settings->GetInt("Star"), 45);
}

TEST_F(SettingsTest, KeyReadAsAnotherTypeGivesTheDefault) {
    auto settings = Make();
    settings->SetInt("Int", 7);
    settings->SetFloat("Float", 7.5f);
    settings->SetString("String", "7");

    EXPECT_EQ(settings->GetInt("Float", -1), -1);
    EXPECT_EQ(settings->GetInt("String", -1), -1);
    EXPECT_EQ(settings->GetFloat("Int", -1.0f), -1.0f);
    EXPECT_EQ(settings->GetFloat("String", -1.0f), -1.0f);
    EXPECT_EQ(settings->GetString("Int", "none"), "none");
    EXPECT_EQ(settings->GetString("Float", "none"), "none");
    EXPECT_EQ(settings->GetInt("Absent", -1), -1);
    // Presence does not depend on type: the key is there although reading it as an int or a string
    // gives the default.
    EXPECT_TRUE(settings->HasKey("Float"));

    // The last write decides the type.
    settings->SetString("Int", "now text");
    EXPECT_EQ(settings->GetInt("Int", -1), -1);
    EXPECT_EQ(settings->GetString("Int"), "now text");
}

// A stored value of the wrong type (a hand edit, another version) is passed over with
// one log line a key, whatever the number of reads, and is never written back.
TEST_F(SettingsTest, KeyStoredAsAnotherTypeIsLoggedOnceAndLeftAsStored) {
    // Each row is read below through a getter of another type: a string as an int, an int as a
    // float and a float as a string.
    store->rows = {{"Sounds", std::string("loud")}, {"local_savedCoins", int32_t{12}}, {"DateCheckValue", 1.5f}};
    auto settings = Make();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(settings->GetInt("Sounds", 0), 0);
        EXPECT_EQ(settings->GetFloat("local_savedCoins", 0.0f), 0.0f);
        EXPECT_EQ(settings->GetString("DateCheckValue"), "");
    }
    const std::string log = LogText();
    for (const char* line : {"\"Sounds\" holds a string, not an int", "\"local_savedCoins\" holds an int, not a float",
                             "\"DateCheckValue\" holds a float, not a string"}) {
        SCOPED_TRACE(line);
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        // The second search starts one character after the first hit, so it finds another copy of
        // the line if the later rounds of reads logged again.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged once";
    }
    EXPECT_TRUE(settings->Commit());
    EXPECT_TRUE(store->attempts.empty()) << "nothing is written back";
    EXPECT_EQ(settings->Snapshot(), Sorted(store->rows)) << "every value as stored";
}

TEST_F(SettingsTest, DeletedKeyIsAbsentAndTheDeleteReachesStorage) {
    store->rows = {{"best_scoreLevel_1", int32_t{900}}};
    auto settings = Make();
    ASSERT_TRUE(settings->HasKey("best_scoreLevel_1"));
    settings->DeleteKey("best_scoreLevel_1");
    EXPECT_FALSE(settings->HasKey("best_scoreLevel_1"));
    EXPECT_EQ(settings->GetInt("best_scoreLevel_1", -1), -1);
    // A key storage holds but could not load is deleted there too.
    settings->DeleteKey("NeverLoaded");

    ASSERT_TRUE(settings->Commit());
    ASSERT_EQ(store->attempts.size(), 1u);
    // Both deletes travel in one batch in call order, although only the first key was ever in
    // memory.
    EXPECT_EQ(Describe(store->attempts[0]), "best_scoreLevel_1=(deleted) NeverLoaded=(deleted) ");
    auto snapshot = settings->Snapshot();
    EXPECT_TRUE(snapshot.empty());
}

TEST_F(SettingsTest, LastChangeOfAKeyWinsInFirstChangeOrder) {
    auto settings = Make();
    settings->SetInt("Star", 1);
    settings->SetInt("Level3", 1);
    settings->SetInt("Star", 2);
    settings->SetString("DateCheckValue", "1");
    settings->DeleteKey("Level3");
    settings->SetFloat("Star", 3.0f);
    settings->DeleteKey("DateCheckValue");
    settings->SetString("DateCheckValue", "2");

    ASSERT_TRUE(settings->Commit());
    ASSERT_EQ(store->attempts.size(), 1u);
    // A key keeps the place of its first change and the content of its last. Star was changed
    // first and ends as 3.0f; Level3 came second and ends deleted, which is sent although storage
    // never held it; DateCheckValue came third and its last write replaces the delete before it.
    EXPECT_EQ(Describe(store->attempts[0]), "Star=f3.000000 Level3=(deleted) DateCheckValue=s'2' ");
}

TEST_F(SettingsTest, SnapshotHoldsEveryKeySortedByKey) {
    store->rows = {{"b_qarLevel_2", int32_t{5}}, {"Star", int32_t{3}}, {"Music", int32_t{1}}};
    auto settings = Make();
    settings->SetString("DateCheckValue", "x");
    settings->SetFloat("local_savedCoins", 1.0f);
    // None of these changes is committed, yet the snapshot must show them: Music gone, Star with
    // its new value and the two new keys present.
    settings->DeleteKey("Music");
    settings->SetInt("Star", 4);

    auto snapshot = settings->Snapshot();
    // In byte order capitals come before small letters, so Star stands ahead of b_qarLevel_2.
    std::vector<std::pair<std::string, SettingValue>> expected = {
        {"DateCheckValue", std::string("x")},
        {"Star", int32_t{4}},
        {"b_qarLevel_2", int32_t{5}},
        {"local_savedCoins", 1.0f},
    };
    EXPECT_EQ(snapshot, expected);
}

TEST_F(SettingsTest, FailedCommitKeepsTheChangesForTheNextOne) {
    auto settings = Make();
    store->failCommits = true;
    settings->SetInt("Star", 10);
    settings->SetInt("Level4", 1);
    EXPECT_FALSE(settings->Commit());
    EXPECT_TRUE(settings->HasPendingChanges());
    EXPECT_EQ(settings->GetInt("Star"), 10);
    // The count is of keys, Star and Level4, each changed once so far.
    EXPECT_NE(LogText().find("commit of 2 change(s) failed"), std::string::npos) << LogText();

    // Star is still pending from the failed batch, so the new value replaces 10 in its old place,
    // while StartingPage joins at the end. The second batch is therefore Star, Level4,
    // StartingPage.
    settings->SetInt("Star", 12);
    settings->SetInt("StartingPage", 4);
    store->failCommits = false;
    EXPECT_TRUE(settings->Commit());
    EXPECT_FALSE(settings->HasPendingChanges());

    ASSERT_EQ(store->attempts.size(), 2u);
    EXPECT_EQ(Describe(store->attempts[0]), "Star=i10 Level4=i1 ");
    EXPECT_EQ(Describe(store->attempts[1]), "Star=i12 Level4=i1 StartingPage=i4 ");
}

// A value written again as it is stored changes nothing and reaches storage not at all;
// anything that differs in type or bits, or undoes a change of the same frame, does.
TEST_F(SettingsTest, WritingTheStoredValueAgainCommitsNothing) {
    store->rows = {{"Star", int32_t{5}}, {"Volume", -0.0f}, {"Name", std::string("小明")}};
    auto settings = Make();
    settings->SetInt("Star", 5);
    settings->SetFloat("Volume", -0.0f);
    settings->SetString("Name", "小明");
    EXPECT_FALSE(settings->HasPendingChanges());
    EXPECT_TRUE(settings->Commit());
    EXPECT_TRUE(store->attempts.empty());

    settings->SetFloat("Volume", 0.0f);      // other bits
    settings->SetString("Star", "5");        // another type
    settings->SetInt("Level4", 0);           // not stored yet
    settings->SetString("Name", "x");
    settings->SetString("Name", "小明");     // back to the stored value within the frame
    ASSERT_TRUE(settings->Commit());
    ASSERT_EQ(store->attempts.size(), 1u);
    EXPECT_EQ(Describe(store->attempts[0]), "Volume=f0.000000 Star=s'5' Level4=i0 Name=s'小明' ");

    // Level4 was committed as 0 just above, so the write that follows equals the last committed
    // value. If it were skipped for that reason, the pending delete would remove a key that was
    // set again.
    settings->DeleteKey("Level4");
    settings->SetInt("Level4", 0);  // the delete is pending: the write must follow it
    ASSERT_TRUE(settings->Commit());
    ASSERT_EQ(store->attempts.size(), 2u);
    // The write takes the place of the delete, so storage gets one entry for the key and not a
    // delete followed by a write.
    EXPECT_EQ(Describe(store->attempts[1]), "Level4=i0 ");
}

TEST_F(SettingsTest, DestructionCommitsWhatIsPending) {
    {
        // The block ends the life of Settings before the checks. Nothing in it calls Commit, so
        // the one recorded attempt comes from the destruction.
        auto settings = Make();
        settings->SetInt("Launch", 3);
    }
    ASSERT_EQ(store->attempts.size(), 1u);
    EXPECT_EQ(Describe(store->attempts[0]), "Launch=i3 ");
}

TEST_F(SettingsTest, WithoutStorageSettingsStillWorkInMemory) {
    Settings settings(nullptr);
    settings.SetInt("Star", 5);
    EXPECT_EQ(settings.GetInt("Star"), 5);
    // Having no storage counts as a failed commit: the result is false and the change stays
    // pending, while reads go on from memory.
    EXPECT_FALSE(settings.Commit());
    EXPECT_TRUE(settings.HasPendingChanges());
}

}  // namespace
}  // namespace bs
