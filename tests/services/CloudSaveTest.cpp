// The off-device copies of credited stars: the record, the saved-game flow through the
// local saved games, the keychain mirror and their failure paths.
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include "Fixture.h"
#include "ads/My_GoogleAnalytics.h"
#include "backend/local/KeychainLocal.h"
#include "backend/local/SavedGamesLocal.h"
#include "menu/CurrentStorePanel.h"
#include "run/LogCapture.h"
#include "services/QRT_iCloudSaved.h"
#include "services/StarBank.h"
#include "services/StarRecord.h"
#include "services/StoredKeys.h"
#include "services/Vela_SavedGame.h"

namespace bs {
namespace {

namespace fs = std::filesystem;

// Copies the encoder's result into a vector, the form that the decoder calls, Get_DATA and
// saved-game data take in these tests.
std::vector<uint8_t> Record(float total) {
    auto r = EncodeStarRecord(total);
    return {r.begin(), r.end()};
}

TEST(StarRecordTest, EncodesTheTotalLittleEndianAfterVersionAndMarker) {
    // 150.0f is 0x43160000, stored from the lowest byte up as 00 00 16 43 after version 1 and
    // marker 0x41.
    EXPECT_EQ(Record(150.0f), (std::vector<uint8_t>{0x01, 0x41, 0x00, 0x00, 0x16, 0x43}));
    auto back = DecodeStarRecord(Record(150.0f));
    ASSERT_TRUE(back.record);
    EXPECT_EQ(back.record->total, 150.0f);
    EXPECT_EQ(back.record->version, 1);
}

TEST(StarRecordTest, RejectsWrongLengthMarkerOrVersion) {
    // Each case is the valid 150 record with one thing changed: a length of 0, 5 or 7 bytes, the
    // marker, or the version. The error reported can thus come from only one check.
    struct Case {
        std::vector<uint8_t> bytes;
        StarRecordError error;
    } cases[] = {
        {{}, StarRecordError::Length},
        {{0x01, 0x41, 0x00, 0x00, 0x16}, StarRecordError::Length},
        {{0x01, 0x41, 0x00, 0x00, 0x16, 0x43, 0x00}, StarRecordError::Length},
        {{0x01, 0x42, 0x00, 0x00, 0x16, 0x43}, StarRecordError::Marker},
        {{0x02, 0x41, 0x00, 0x00, 0x16, 0x43}, StarRecordError::Version},
        {{0x00, 0x41, 0x00, 0x00, 0x16, 0x43}, StarRecordError::Version},
    };
    for (auto& c : cases) {
        auto d = DecodeStarRecord(c.bytes);
        EXPECT_FALSE(d.record) << c.bytes.size();
        EXPECT_EQ(d.error, c.error) << c.bytes.size();
    }
}

TEST(KeychainCodecTest, EntriesWithSeparatorsAndEscapesSurviveTheFile) {
    // A tab divides key from value and a newline ends an entry, so both have to be escaped within
    // them, as does the backslash. The value "\\t literal" holds a backslash and a "t", which must
    // not come back as a tab.
    std::map<std::string, std::string, std::less<>> entries{
        {"countCoins", "150"}, {"tab\tkey", "line\nbreak\r"}, {"back\\slash", "\\t literal"}, {"empty", ""}};
    std::string text = EncodeKeychainFile(entries);
    auto back = DecodeKeychainFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    EXPECT_EQ(back.entries, entries);
    EXPECT_EQ(back.badLines, 0);

    // Each line breaks one rule: no tab, an empty key, an unknown escape, a backslash with nothing
    // after it, and a second unescaped tab. An empty value, unlike an empty key, is allowed.
    const char* bad[] = {"no separator", "\tvalue without key", "key\tbad \\q escape", "key\ttrailing \\",
                         "a\tb\tc"};
    for (const char* line : bad) EXPECT_FALSE(DecodeKeychainLine(line)) << line;
}

// Every decoder takes any bytes; what the keychain decoder keeps survives a rewrite.
TEST(CloudDecodersTest, TakeArbitraryBytes) {
    std::mt19937 gen(7);
    std::vector<std::vector<uint8_t>> inputs;
    for (int len = 0; len < 80; ++len)
        for (int k = 0; k < 25; ++k) {
            std::vector<uint8_t> b(len);
            // Mostly the bytes the formats care about, so the decoders get past their first checks.
            const uint8_t special[] = {0x01, 0x41, '\t', '\n', '\\', 't', 'B', 'S', 'G', 0x00, 0xFF};
            // Two bytes in three come from the table and the rest are arbitrary. With the fixed
            // seed the 2000 inputs are the same on each run.
            for (auto& x : b) x = gen() % 3 ? special[gen() % sizeof special] : static_cast<uint8_t>(gen());
            inputs.push_back(std::move(b));
        }
    inputs.push_back(EncodeSavedGameFile({"d", 1.0, {1, 2, 3}}));
    for (auto& b : inputs) {
        auto record = DecodeStarRecord(b);
        // Length, version and marker decide alone: a record whose four float bytes form a NaN
        // still decodes. Refusing such totals is left to Get_DATA.
        EXPECT_EQ(record.record.has_value(), b.size() == 6 && b[0] == 1 && b[1] == 0x41);

        // Damaged lines are dropped while decoding, so the rewritten file may differ from the
        // input bytes; its entries must be the same and contain no bad line.
        auto file = DecodeKeychainFile(b);
        std::string again = EncodeKeychainFile(file.entries);
        auto reread = DecodeKeychainFile({reinterpret_cast<const uint8_t*>(again.data()), again.size()});
        EXPECT_EQ(reread.entries, file.entries);
        EXPECT_EQ(reread.badLines, 0);

        // Stricter than the keychain: whatever decodes must encode to the very same bytes, so a
        // decoder that ignored surplus bytes at the end would fail here.
        if (auto game = DecodeSavedGameFile(b)) {
            EXPECT_EQ(EncodeSavedGameFile(*game), b);
        }
        // Written as cut + 1 < size because size() - 1 would wrap around to a huge number for the
        // empty input.
        for (size_t cut = 0; cut + 1 < b.size() && cut < 40; ++cut)
            DecodeSavedGameFile(std::span<const uint8_t>(b).first(cut));  // must not read past the end
    }
    auto whole = EncodeSavedGameFile({"desc", 12.5, {9, 8}});
    ASSERT_TRUE(DecodeSavedGameFile(whole));
    // Every shorter prefix must be refused, so a file cut off during writing is not taken for a
    // complete saved game.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(DecodeSavedGameFile(std::span<const uint8_t>(whole).first(cut))) << cut;
}

TEST(SavedGameFileNameTest, NoNameLeavesTheFolder) {
    for (const char* name : {"../x", "..", ".", "/etc/passwd", "a/../../b", "Autosaved", "sa ve%2F"}) {
        auto file = SavedGameFileName(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_%"),
                  std::string::npos)
            << name;
    }
    // A dot becomes %2E and a slash %2F. The percent sign has to be encoded as well, or "a%2F"
    // would keep its spelling and share a file with "a/".
    EXPECT_EQ(*SavedGameFileName("../x"), "%2E%2E%2Fx");
    EXPECT_NE(*SavedGameFileName("a%2F"), *SavedGameFileName("a/"));  // encoding is one to one
    // An empty name and one a single character over the limit get no file name at all, so callers
    // must check the optional before using it.
    EXPECT_FALSE(SavedGameFileName(""));
    EXPECT_FALSE(SavedGameFileName(std::string(kMaxSavedGameName + 1, 'a')));
}

class CloudSaveTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // Opened after the base SetUp, which provides dataDir, and released before the base
        // TearDown.
        log = std::make_unique<test::LogCapture>(dataDir + "/log.txt");
    }
    void TearDown() override {
        log.reset();
        RuntimeFixture::TearDown();
    }

    // The two copies and the analytics hook as the application keeps them, outside any
    // scene; a few frames let the launch's sign-in, open and read answer.
    void Launch(int frames = 10) {
        rt().BeginConstruction();
        rt().CreateObject("My_GoogleAnalytics")->AddComponent<My_GoogleAnalytics>();
        rt().CreateObject("Vela_SavedGame")->AddComponent<Vela_SavedGame>();
        rt().CreateObject("QRT_iCloudSaved")->AddComponent<QRT_iCloudSaved>();
        rt().EndConstruction();
        StepFrames(frames);
    }
    void Relaunch(int frames = 10) {
        // Boot keeps dataDir, so settings, saved games and keychain carry over, while the backends
        // are new and have no faults set.
        Boot();
        Launch(frames);
    }
    // A reinstall: the stored settings go, the off-device copies stay.
    void Reinstall(int frames = 10) {
        // The application is shut down and its backends dropped before the file goes, so nothing
        // still running can write the old settings back.
        rt().Shutdown();
        h = {};
        fs::remove(dataDir + "/settings.db");
        Boot();
        Launch(frames);
    }
    Settings& prefs() { return rt().settings(); }
    Vela_SavedGame& vela() { return *Vela_SavedGame::Instance; }
    std::optional<float> CloudTotal() {
        auto game = h.savedGames->Stored("Autosaved");
        // The result is empty both when there is no saved game and when its bytes do not decode; a
        // test that expects no total accepts either.
        if (!game) return std::nullopt;
        auto d = DecodeStarRecord(game->data);
        return d.record ? std::optional<float>(d.record->total) : std::nullopt;
    }
    // A key that is not in the keychain gives an empty string here.
    std::string KeychainValue(const std::string& key) { return h.keychain->Get(key).value; }

    std::unique_ptr<test::LogCapture> log;
};

TEST_F(CloudSaveTest, RecordAboveTheLocalTotalPaysTheDifferenceOnce) {
    Launch();
    prefs().SetFloat(keys::kLocalSavedCoins, 100.0f);
    prefs().SetInt(keys::kStar, 7);
    const std::vector<uint8_t> record{0x01, 0x41, 0x00, 0x00, 0x16, 0x43};
    log->Mark();
    // The record holds 150 and the local total is 100, so 50 is paid: stars go from 7 to 57 and
    // the local total rises to 150.
    vela().Get_DATA(record);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 150.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 57);
    EXPECT_EQ(log->RecentCount("--- data gets 2----"), 1);
    EXPECT_EQ(log->RecentCount("Return_CoinsOnCloud"), 1);

    // Now 150 - 150 leaves nothing to pay. The raised local total is what makes a repeated record
    // harmless.
    vela().Get_DATA(record);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 150.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 57);
}

TEST_F(CloudSaveTest, RejectedRecordChangesNothingButLeavesThePendingTotal) {
    Launch();
    prefs().SetFloat(keys::kLocalSavedCoins, 100.0f);
    // Deleted so that the key's presence at the end can only come from the rejected record.
    prefs().DeleteKey(keys::kBufLocalSavedCoins);
    log->Mark();
    // The same bytes as a good record of 150, except for version 2.
    vela().Get_DATA(std::vector<uint8_t>{0x02, 0x41, 0x00, 0x00, 0x16, 0x43});
    EXPECT_EQ(log->RecentCount("ОШИБКА РАСПАКОВКИ  ( 'A' )  Нету совпадения в IF"), 1);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 100.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 0);
    EXPECT_TRUE(prefs().HasKey(keys::kBufLocalSavedCoins));
}

TEST_F(CloudSaveTest, NonFiniteTotalIsRejectedAndAHugeOneIsCapped) {
    Launch();
    prefs().SetFloat(keys::kLocalSavedCoins, 10.0f);
    prefs().SetInt(keys::kStar, 5);
    // Both values pass the record decoder, so the refusal has to come from Get_DATA. A NaN or
    // infinite local total would spoil every later difference.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        log->Mark();
        vela().Get_DATA(Record(bad));
        EXPECT_EQ(log->RecentCount("ОШИБКА РАСПАКОВКИ"), 1) << bad;
        EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 10.0f);
        EXPECT_EQ(prefs().GetInt(keys::kStar), 5);
    }
    // The difference of about 1e30 does not fit an int, and converting it directly is undefined in
    // C++, so the star count has to stop at INT_MAX. The float total keeps the full value.
    vela().Get_DATA(Record(1e30f));
    EXPECT_EQ(prefs().GetInt(keys::kStar), INT_MAX);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 1e30f);
}

TEST_F(CloudSaveTest, CreditIsWrittenToBothCopiesAndComesBackOnceAfterAReinstall) {
    Launch();
    // Credits go to the cloud only after the launch read has answered, so this has to hold for the
    // write below to happen within five frames.
    ASSERT_TRUE(vela().cloudRead());
    QRT_iCloudSaved::Instance->Buy_CoinsStored(30.0f);  // either entry point is the one credit
    StepFrames(5);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 30);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 30.0f);
    EXPECT_EQ(CloudTotal(), 30.0f);
    EXPECT_EQ(KeychainValue("countCoins"), "30");
    // Zero means that nothing is waiting: the pending total is cleared once the saved game has
    // been written.
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 0.0f);

    // The local total is back at 0, so the first copy pays 30 - 0 and the second 30 - 30.
    Reinstall();
    // Both copies hold 30; the merge raises the local total, so the second pays nothing.
    EXPECT_EQ(prefs().GetInt(keys::kStar), 30);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 30.0f);
}

TEST_F(CloudSaveTest, FailedWriteIsRetriedAtTheNextLaunch) {
    Launch();
    // The fault sits on the current backend and disappears with it when Relaunch boots a new one.
    h.savedGames->write.fail = true;
    log->Mark();
    vela().Buy_CoinsStored(20.0f);
    StepFrames(5);
    EXPECT_EQ(log->RecentCount("Error saving game: TimeoutError"), 1);
    // The player already has the stars; what waits here is the total that still has to reach the
    // saved game.
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 20.0f);
    EXPECT_FALSE(CloudTotal());

    Relaunch();
    EXPECT_EQ(CloudTotal(), 20.0f);
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 0.0f);
    // The retry sends the total again without paying it a second time.
    EXPECT_EQ(prefs().GetInt(keys::kStar), 20);
}

// A credit made before the launch read answered must not overwrite a larger cloud total.
TEST_F(CloudSaveTest, LateReadIsMergedBeforeTheFirstWrite) {
    Launch();
    vela().Buy_CoinsStored(100.0f);
    StepFrames(5);
    ASSERT_EQ(CloudTotal(), 100.0f);

    // The steps of Reinstall are spelled out because the delay has to be set between Boot and
    // Launch.
    rt().Shutdown();
    h = {};
    fs::remove(dataDir + "/settings.db");
    Boot();
    h.savedGames->read.lateSeconds = 2.0;
    Launch(3);
    vela().Buy_CoinsStored(5.0f);  // the read is still on its way
    StepFrames(5);
    // The write is held back until the read answers, so the cloud keeps its 100 for now.
    EXPECT_EQ(CloudTotal(), 100.0f);
    // 2.5 s passes the 2 s delay; the held write then carries 100 restored plus 5 bought.
    Advance(2.5f);
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 105.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 105);
    EXPECT_EQ(CloudTotal(), 105.0f);
}

TEST_F(CloudSaveTest, AnswersThatComeTwicePayOnce) {
    Launch();
    vela().Buy_CoinsStored(40.0f);
    StepFrames(5);
    rt().Shutdown();
    h = {};
    fs::remove(dataDir + "/settings.db");
    // The keychain goes too, so the 40 stars can come only from the saved game and a double
    // payment cannot hide behind the other copy.
    fs::remove(dataDir + "/keychain");
    Boot();
    h.gameServices->signIn.twice = true;
    h.savedGames->open.twice = true;
    h.savedGames->read.twice = true;
    h.savedGames->write.twice = true;
    Launch(12);
    // Handling the sign-in, open or read answer twice must not turn the 40 into 80.
    EXPECT_EQ(prefs().GetInt(keys::kStar), 40);
    vela().Buy_CoinsStored(2.0f);
    StepFrames(10);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 42);
    EXPECT_EQ(CloudTotal(), 42.0f);
    // Shows that no second answer was still on its way when the totals above were compared.
    EXPECT_EQ(h.savedGames->pendingAnswers(), 0u);
}

TEST_F(CloudSaveTest, SignedOutPlayerKeepsThePendingTotal) {
    // Set before Launch, because the sign-in is requested during the launch frames.
    h.gameServices->signIn.fail = true;
    Launch();
    EXPECT_FALSE(vela().cloudRead());
    vela().Buy_CoinsStored(3.0f);
    StepFrames(5);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 3);
    // The credit still counts locally, and the total stays pending since no write could be made.
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 3.0f);
    EXPECT_FALSE(CloudTotal());
}

TEST_F(CloudSaveTest, SavedGameNamedOutsideItsFolderStaysInside) {
    Launch();
    const fs::path folder = h.savedGames->folder();
    for (std::string name : {"../x", "../../escaped", "/tmp/abs"}) {
        // Starts as a failure, so a callback that never runs fails the check below. The callbacks
        // refer to this local, and the frames stepped in the same round let them answer while it
        // still exists.
        SavedGameRequestStatus written = SavedGameRequestStatus::InternalError;
        h.savedGames->OpenWithAutomaticConflictResolution(
            name, DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
            [&](SavedGameRequestStatus s, const SavedGameMetadata& game) {
                ASSERT_EQ(s, SavedGameRequestStatus::Success);
                h.savedGames->CommitUpdate(game, {"d", 1}, {1, 2},
                                           [&](SavedGameRequestStatus w, const SavedGameMetadata&) { written = w; });
            });
        StepFrames(3);
        EXPECT_EQ(written, SavedGameRequestStatus::Success) << name;
        EXPECT_TRUE(fs::exists(folder / *SavedGameFileName(name))) << name;
        ASSERT_TRUE(h.savedGames->Stored(name)) << name;
        EXPECT_EQ(h.savedGames->Stored(name)->data, (std::vector<uint8_t>{1, 2}));
    }
    // "../x" joined to the folder unencoded would have landed here.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
    EXPECT_FALSE(fs::exists("/tmp/abs"));
    for (auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().parent_path(), folder);

    // Starts as Success for the same reason in reverse: only an answer that was delivered can
    // change it to the expected error.
    SavedGameRequestStatus refused = SavedGameRequestStatus::Success;
    h.savedGames->OpenWithAutomaticConflictResolution(
        "", DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus s, const SavedGameMetadata&) { refused = s; });
    StepFrames(2);
    EXPECT_EQ(refused, SavedGameRequestStatus::BadInputError);
}

TEST_F(CloudSaveTest, ConflictKeepsTheVersionWithTheLongestPlayTime) {
    Launch();
    vela().Buy_CoinsStored(10.0f);
    StepFrames(5);
    const double mine = h.savedGames->Stored("Autosaved")->playedSeconds;
    // Play time decides and not the total: 70 stars with 100 s more play win over 500 stars with
    // none. Each version differs from the local total of 10, so the outcome shows which one was
    // used.
    ASSERT_TRUE(h.savedGames->AddConflictingVersion("Autosaved", {"other", mine + 100, Record(70.0f)}));
    ASSERT_TRUE(h.savedGames->AddConflictingVersion("Autosaved", {"short", 0, Record(500.0f)}));
    Relaunch();
    // The surviving 70 is merged over the local 10, which pays 60 and brings the stars from 10 to
    // 70.
    EXPECT_EQ(prefs().GetFloat(keys::kLocalSavedCoins), 70.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 70);
    size_t files = 0;
    for (auto& e : fs::directory_iterator(h.savedGames->folder())) files += e.is_regular_file();
    // Resolving the conflict also removes the losing versions, leaving a single file.
    EXPECT_EQ(files, 1u);
}

TEST_F(CloudSaveTest, KeychainFlagsBecomeTheUnionOfBothSides) {
    const std::string keychainOnly = "protective_skill_Level_7_5";  // a gun, beyond the old fixed counts
    const std::string storedOnly = "Level6";
    const std::string neither = "protective_skill_Level_1_3";
    const std::string islandKeychainOnly = "protective_skill_NewLevels_5";
    // Set on the running application before Launch, since the two sides are merged when the
    // components start.
    h.keychain->Set(keychainOnly, "1");
    h.keychain->Set(islandKeychainOnly, "1");
    prefs().SetInt(storedOnly, 1);
    Launch();
    EXPECT_EQ(prefs().GetInt(keychainOnly), 1);
    EXPECT_EQ(prefs().GetInt(islandKeychainOnly), 1);
    EXPECT_EQ(KeychainValue(storedOnly), "1");
    EXPECT_EQ(prefs().GetInt(neither), 0);
    // A flag absent on both sides stays absent; the mirror must not create entries with 0.
    EXPECT_FALSE(prefs().HasKey(neither));
    EXPECT_EQ(KeychainValue(neither), "");
}

// The keychain's key set is a stored format: exactly these keys, in this order, and
// every tool a store page sells is among them.
TEST_F(CloudSaveTest, MirrorCoversExactlyTheIslandsAndTheToolsTheStoresSell) {
    Launch();
    const std::vector<std::string> mirrored = QRT_iCloudSaved::Instance->MirroredKeys();
    std::vector<std::string> expected;
    for (int m = 0; m < 7; ++m) expected.push_back("protective_skill_NewLevels_" + std::to_string(m));
    for (int m = 0; m < 7; ++m) expected.push_back("Level" + std::to_string(m));
    // Tools per store page, indexed from 0 while the key names count from 1. Together with the 7 +
    // 7 island keys this makes 79 keys.
    const int tools[] = {11, 11, 10, 10, 11, 6, 6};
    for (int m = 0; m < 7; ++m)
        for (int i = 0; i < tools[m]; ++i)
            expected.push_back("protective_skill_Level_" + std::to_string(m + 1) + "_" + std::to_string(i));
    EXPECT_EQ(mirrored, expected);

    const std::set<std::string> set(mirrored.begin(), mirrored.end());
    // Builds the real pages and compares their button counts with the table. A tool added to a
    // page but not to the mirror fails here instead of going without a keychain copy.
    for (int m = 0; m < kModeCount; ++m) {
        SCOPED_TRACE("store page " + std::to_string(m));
        GameObject* page = rt().Instantiate("Shops/shop_" + std::to_string(m));
        ASSERT_TRUE(page);
        auto* store = page->GetComponent<CurrentStorePanel>();
        ASSERT_TRUE(store);
        EXPECT_EQ(static_cast<int>(store->buyToolButton.size()), tools[m]);
        for (size_t i = 0; i < store->buyToolButton.size(); ++i)
            EXPECT_TRUE(set.count(keys::Owned(store->nameOfLevelForWhichTheElement, static_cast<int>(i)))) << i;
    }
}

// Stars restored from one copy reach the other in the same launch.
TEST_F(CloudSaveTest, RestoredStarsReachTheOtherCopyAtOnce) {
    // From the keychain: the saved game is written with the restored total.
    h.keychain->Set("countCoins", "80");
    Launch();
    EXPECT_EQ(prefs().GetInt(keys::kStar), 80);
    EXPECT_EQ(CloudTotal(), 80.0f);
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 0.0f);
    EXPECT_EQ(StarBank::Get().restored, 80);
    EXPECT_TRUE(StarBank::Balanced(rt()));

    // From the saved game: the keychain is raised with it.
    vela().Buy_CoinsStored(30.0f);
    // 80 restored plus 30 bought makes the 110 expected below.
    StepFrames(5);
    ASSERT_EQ(CloudTotal(), 110.0f);
    rt().Shutdown();
    h = {};
    fs::remove(dataDir + "/settings.db");
    // With settings and keychain both gone, the saved game is the only source left.
    fs::remove(dataDir + "/keychain");
    Boot();
    Launch();
    EXPECT_EQ(prefs().GetInt(keys::kStar), 110);
    EXPECT_EQ(KeychainValue("countCoins"), "110");
    // 110 and not 80 + 110: the counter covers the current run only.
    EXPECT_EQ(StarBank::Get().restored, 110);
    EXPECT_TRUE(StarBank::Balanced(rt()));

    // A failed write keeps the restored total pending for the next launch.
    rt().Shutdown();
    h = {};
    fs::remove(dataDir + "/settings.db");
    Boot();
    // Removed after Boot, which provides the folder's path, and before Launch reads it. The
    // keychain still holds 110, so the stars come from there.
    fs::remove_all(h.savedGames->folder());
    h.savedGames->write.fail = true;
    Launch();
    EXPECT_EQ(prefs().GetInt(keys::kStar), 110);
    EXPECT_FALSE(CloudTotal());
    EXPECT_EQ(prefs().GetFloat(keys::kBufLocalSavedCoins), 110.0f);
    // Boots a backend without the fault. The pending 110 is written, and the stars stay at 110
    // instead of being paid again.
    Relaunch();
    EXPECT_EQ(CloudTotal(), 110.0f);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 110);
}

TEST_F(CloudSaveTest, KeychainTotalIsMergedAndKeptUp) {
    struct Case {
        const char* keychain;
        float local;
        int stars;
        const char* keychainAfter;
    } cases[] = {
        {"", 0.0f, 0, ""},          // nothing on either side: nothing written
        {"", 12.5f, 0, "12"},       // the keychain catches up with the local total
        {"80", 30.0f, 50, "80"},    // the larger keychain total is paid back
        {"20", 30.0f, 0, "30"},     // a smaller one is raised, nothing taken away
        {"junk", 30.0f, 0, "30"},   // not a number: replaced like a missing one
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.keychain);
        // The first Boot ends the previous round's application before its files are deleted; the
        // second starts one that has read neither of them.
        Boot();
        fs::remove(dataDir + "/keychain");
        fs::remove_all(h.savedGames->folder());
        Boot();
        // An empty string in the table stands for no entry, so nothing is set and no keychain file
        // comes into being.
        if (*c.keychain) h.keychain->Set("countCoins", c.keychain);
        // Settings are not deleted between rounds, so both values are written each time, even when
        // they are 0.
        prefs().SetFloat(keys::kLocalSavedCoins, c.local);
        prefs().SetInt(keys::kStar, 0);
        Launch();
        EXPECT_EQ(prefs().GetInt(keys::kStar), c.stars);
        EXPECT_EQ(KeychainValue("countCoins"), c.keychainAfter);
        if (!*c.keychainAfter) {
            EXPECT_FALSE(fs::exists(dataDir + "/keychain"));
        }
    }
}

TEST_F(CloudSaveTest, UnreadableKeychainIsNeitherTrustedNorOverwritten) {
    h.keychain->Set("countCoins", "500");
    h.keychain->failReads = true;
    // A local total is present so that an empty-looking keychain would tempt the mirror to store
    // 30 over the 500.
    prefs().SetFloat(keys::kLocalSavedCoins, 30.0f);
    log->Mark();
    Launch();
    // At least one, since the mirror reads many keys and each failed read may log.
    EXPECT_GE(log->RecentCount("Произошла ошибка получения данных от ICloud"), 1);
    EXPECT_EQ(prefs().GetInt(keys::kStar), 0);
    // Reads are allowed again so that the test itself can see what is stored.
    h.keychain->failReads = false;
    EXPECT_EQ(KeychainValue("countCoins"), "500");

    h.keychain->failWrites = true;
    log->Mark();
    QRT_iCloudSaved::Instance->ICloud_Write("countCoins", 1);
    EXPECT_EQ(log->RecentCount("Произошла ошибка записи данных в ICloud"), 1);
    // After a failed write the old value must still be there, not the 1 and not an empty entry.
    EXPECT_EQ(KeychainValue("countCoins"), "500");
}

TEST(KeychainLocalTest, FileIsPrivateAndABrokenOneIsKeptAside) {
    std::string dir = test::MakeTempDir();
    DebugLog::SetQuiet(true);
    {
        // The block ends this object's life before the file is changed from outside, so the next
        // one has to read the file afresh.
        KeychainLocal k(dir + "/keychain");
        ASSERT_TRUE(k.Set("countCoins", "7").ok);
        struct stat st {};
        ASSERT_EQ(stat((dir + "/keychain").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    {
        // Appended text without a tab makes one bad line after a good entry.
        std::ofstream out(dir + "/keychain", std::ios::app);
        out << "garbage line\n";
    }
    {
        KeychainLocal k(dir + "/keychain");
        EXPECT_EQ(k.Get("countCoins").value, "7");
        // Set rewrites the file from the entries that could be read. The damaged file is kept
        // under another name, since the rewrite drops its bad line.
        ASSERT_TRUE(k.Set("Level3", "1").ok);
        // Reads through a new object, which proves that the entry is in the file and not just in
        // k's memory.
        EXPECT_EQ(KeychainLocal(dir + "/keychain").Get("countCoins").value, "7");
    }
    int aside = 0, temporaries = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        aside += e.path().filename().string().starts_with("keychain.corrupt-");
        temporaries += e.path().filename().string().find(".tmp-") != std::string::npos;
    }
    // Exactly one: the rewritten file has no bad line, so opening it again must not set another
    // copy aside. No temporary file may be left behind either.
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(temporaries, 0);
    DebugLog::SetQuiet(false);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bs
