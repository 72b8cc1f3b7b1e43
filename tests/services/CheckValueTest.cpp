/*
 * Tests a JSON document fetched from a URL that drives four static on/off switches: its parsing
 * first, then a whole launch that downloads it, stores it in a cache file, applies it and sets the
 * next download a day ahead. The date code and the document reader are called directly. The rest
 * use a fixture whose Launch builds a CheckValue component in a booted application; Advance runs
 * it, and the tests compare switches, cache file, stored due date, log and transfer count. Faults
 * and size caps belong to the booted web backend, so they are set after Boot and before a Launch
 * that does not boot again.
 */
#include "services/CheckValue.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "platform/web.h"
#include "run/LogCapture.h"
#include "services/DateCode.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;

// Dereferences the parser's optional unchecked, so pass only literals known to be well-formed.
Clock::TimePoint Moment(const char* iso) { return *ParseIsoMoment(iso); }

// ---- the date-time code -------------------------------------------------------------

TEST(DateCode, TheStoredTextOfAMomentAndBack) {
    // The code is the count of 100 ns ticks since year 1 with the sign bit set. Here 739967 days *
    // 864000000000 ticks = 639331488000000000, and INT64_MIN plus that is -8584040548854775808.
    EXPECT_EQ(DateCodeText(EncodeDateCode(Moment("2026-12-18T00:00:00Z"))), "-8584040548854775808");
    // The +03:00 entry is the same instant as the first one, and seven fraction digits reach down
    // to a single tick. 1700 and 2200 lie on both sides of 1970 and still fit a 64-bit nanosecond
    // clock, which spans roughly 1677 to 2262.
    for (const char* iso : {"2026-12-18T00:00:00Z", "1970-01-01T00:00:00Z", "2000-02-29T23:59:59.1234567Z",
                            "2026-12-18T03:00:00+03:00", "2200-07-01T12:00:00Z", "1700-01-01T00:00:00Z"}) {
        SCOPED_TRACE(iso);
        const Clock::TimePoint t = Moment(iso);
        const int64_t code = EncodeDateCode(t);
        EXPECT_LT(code, 0) << "the local-time bit is the sign bit";
        auto text = DateCodeText(code);
        auto parsed = ParseDateCodeText(text);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(*parsed, code);
        auto back = DecodeDateCode(*parsed);
        ASSERT_TRUE(back);
        // The code keeps 100 ns ticks; the clock may be finer.
        EXPECT_EQ(std::chrono::duration_cast<Ticks>(back->time_since_epoch()),
                  std::chrono::duration_cast<Ticks>(t.time_since_epoch()));
    }
}

TEST(DateCode, TextThatIsNotADecimal64BitIntegerIsAbsent) {
    // Surrounding spaces, a fraction, a hex prefix, doubled signs and non-ASCII digits all make
    // the text invalid. The two long numbers lie one above INT64_MAX and one below INT64_MIN, so
    // an overflow must be reported as absent and not wrap or clamp.
    for (const char* text : {"", " ", "abc", "12x", " -1", "-1 ", "1.5", "0x10", "+-1", "--1",
                             "9223372036854775808", "-9223372036854775809", "١٢٣"}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        EXPECT_FALSE(ParseDateCodeText(text));
    }
    // An empty optional never equals a plain value, so these comparisons also fail when parsing is
    // refused. The two extremes are the last values that must still parse.
    EXPECT_EQ(ParseDateCodeText("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ParseDateCodeText("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseDateCodeText("0"), 0);
}

TEST(DateCode, AnyCodeDecodesToTicksAndOnlyClockMomentsToAMoment) {
    // Ticks take 62 bits, so any 64-bit value, whatever its top two bits hold, has to yield a
    // count from 0 up to 2^62 - 1.
    for (int64_t code : {INT64_MIN, INT64_MAX, int64_t{0}, int64_t{-1}, int64_t{1} << 62}) {
        SCOPED_TRACE(code);
        const int64_t ticks = DateCodeTicks(code);
        EXPECT_GE(ticks, 0);
        EXPECT_LT(ticks, int64_t{1} << 62);
    }
    // Year 1 and year 14 000 lie beyond the clock: no moment, no overflow.
    EXPECT_FALSE(DecodeDateCode(INT64_MIN));
    // With all bits set the ticks come to about 2^62, which is roughly 14 600 years of 100 ns
    // steps.
    EXPECT_FALSE(DecodeDateCode(-1));
}

// ---- the document -------------------------------------------------------------------

TEST(CheckValueDocument, EachEntrySetsAllFourSwitchesAndTheLastDecides) {
    DebugLog::SetQuiet(true);
    struct Row {
        const char* document;
        bool b1, b2, b3, b4;  // the switches after it, starting from all true
    };
    // In the first row, entry one leaves button 1 on and the others off, then entry two leaves
    // only button 2 on: a switch that an entry does not name becomes false. A number where a
    // boolean belongs rejects the whole document, so nothing is applied.
    const Row rows[] = {
        {R"({"fields":[{"SendLogPressButton1":true},{"SendLogPressButton2":true}]})", false, true, false, false},
        {R"({"fields":[{"SendLogPressButton1":false,"SendLogPressButton2":true,"SendLogPressButton3":false,
            "SendLogPressButton4":true,"other":7}]})", false, true, false, true},
        {R"({"fields":[{}]})", false, false, false, false},
        // Nothing to walk, or no document: the switches stay.
        {R"({"fields":[]})", true, true, true, true},
        {R"({"other":1})", true, true, true, true},
        {R"({"fields":[{"SendLogPressButton1":1}]})", true, true, true, true},
        {R"({"fields":{"SendLogPressButton1":false}})", true, true, true, true},
        {R"({"fields":[false]})", true, true, true, true},
        {R"([{"SendLogPressButton1":false}])", true, true, true, true},
        {R"({"fields":[{"SendLogPressButton1":false})", true, true, true, true},
        {"", true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document);
        CheckValue check;
        // The switches are static and outlive the CheckValue object, so each row sets them again.
        // Starting from true tells "left alone" apart from "set to false because the entry does
        // not name it".
        CheckValue::pressButton1 = CheckValue::pressButton2 = CheckValue::pressButton3 = CheckValue::pressButton4 = true;
        check.Processjson(row.document);
        EXPECT_EQ(CheckValue::pressButton1.get(), row.b1);
        EXPECT_EQ(CheckValue::_is_pressButton2(), row.b2);
        EXPECT_EQ(CheckValue::pressButton3.get(), row.b3);
        EXPECT_EQ(CheckValue::pressButton4.get(), row.b4);
    }
    // Quiet mode is global to the log, so it is switched back for the tests that follow.
    DebugLog::SetQuiet(false);
}

TEST(CheckValueDocument, ADocumentWithoutFieldsKeepsTheRecordItFills) {
    PlayerStatsList list;
    ASSERT_TRUE(ReadPlayerStatsList(R"({"fields":[{"SendLogPressButton3":true}]})", list));
    // A well-formed document without "fields" counts as read, yet the list keeps the entry from
    // the call before. Callers that reuse a list therefore see the old entries.
    ASSERT_TRUE(ReadPlayerStatsList(R"({"version":2})", list));
    ASSERT_EQ(list.fields.size(), 1u);
    EXPECT_TRUE(list.fields[0].SendLogPressButton3);
    EXPECT_FALSE(ReadPlayerStatsList("{nope", list));
    EXPECT_EQ(list.fields.size(), 1u);
}

// Decoding replaces malformed sequences and leaves valid text as it is, so a string that equals
// its own decoding is valid UTF-8.
bool IsValidUtf8(const std::string& s) { return DecodeUtf8(s) == s; }

TEST(CheckValueDocument, DecodersTakeArbitraryBytes) {
    DebugLog::SetQuiet(true);
    const std::string valid =
        R"({"fields":[{"SendLogPressButton1":true,"SendLogPressButton2":false},{"SendLogPressButton4":true}]})";
    // The deep brackets would exhaust the stack of a parser that recurses without a limit. The
    // explicit length keeps the zero byte inside the string, where a plain literal would end. The
    // byte sequences hold a surrogate, a value above U+10FFFF, an overlong slash and a cut
    // character, and 1e99999 overflows a double.
    std::vector<std::string> inputs = {
        std::string(200000, '['),
        "{\"fields\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
        std::string("{\"fields\":[{\"SendLogPressButton1\":tr\0ue}]}", 40),
        "{\"fields\":[{\"SendLogPressButton1\":true,\"x\":\"\xC3\x28\"}]}",
        "\xEF\xBB\xBF" + valid,
        "\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF\xE2\x82",
        R"({"fields":[{"SendLogPressButton1":1e99999}]})",
    };
    // A fixed seed gives the same inputs on each run, so a failure can be repeated. The loop adds
    // two strings per round: 6000 on top of the 7 above.
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::string s = valid;
        // Mutations of a real document reach deeper than pure noise.
        const int edits = 1 + static_cast<int>(random() % 8);
        // Erasing can empty the string, and the modulo by its size would then divide by zero.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            size_t at = random() % s.size();
            switch (random() % 3) {
                case 0: s[at] = static_cast<char>(random()); break;
                case 1: s.erase(at, 1 + random() % 4); break;
                default: s.insert(at, 1, static_cast<char>(random())); break;
            }
        }
        inputs.push_back(s);
        std::string noise(random() % 64, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        inputs.push_back(noise);
    }
    for (const std::string& bytes : inputs) {
        PlayerStatsList list;
        // Three entries are more than the unmutated document's two, so a reader that cleared or
        // partly filled the list before refusing the text would show up in the size.
        list.fields.resize(3);
        const std::string text = DecodeUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(text));
        if (!ReadPlayerStatsList(text, list)) {
            ASSERT_EQ(list.fields.size(), 3u) << "a rejected document changed the record";
        }
        // The result is ignored; the call only has to return for raw bytes, including zeros and
        // invalid UTF-8.
        ParseDateCodeText(bytes);
    }
    PlayerStatsList list;
    // A leading byte order mark must not make an otherwise good document unreadable.
    ASSERT_TRUE(ReadPlayerStatsList(DecodeUtf8("\xEF\xBB\xBF" + valid), list));
    EXPECT_EQ(list.fields.size(), 2u);
    // The lead byte C3 needs a continuation byte, and 28 is "(", so only the lead is replaced and
    // the "(" is kept for the output.
    EXPECT_EQ(DecodeUtf8("a\xC3\x28z"), "a\xEF\xBF\xBD(z");
    EXPECT_EQ(DecodeUtf8("\xE2\x82"), "\xEF\xBF\xBD") << "a cut sequence is one replacement";
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    DebugLog::SetQuiet(false);
}

// ---- a local HTTP server ----------------------------------------------------------

// Answers every request on 127.0.0.1 with one canned response.
class OneAnswerServer {
public:
    // The zeroed address leaves the port at 0, which makes the system pick a free one; getsockname
    // then tells which. If any call fails, port_ stays 0, no thread starts and ok() reports false.
    explicit OneAnswerServer(std::string response) : response_(std::move(response)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneAnswerServer() {
        // The flag must be set before the join, or Serve would not leave its loop. The socket is
        // closed last, because the thread polls it until it ends.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/CheckValue.json"; }
    bool ok() const { return port_ != 0; }
    int served() const { return served_; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop look at stop_ again when nobody connects, which bounds
            // the wait in the destructor.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[1024];
            // A request may arrive in pieces, so reading goes on to the blank line that ends the
            // headers. No body is read, which is enough for a GET.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // Counted before the answer is written, so a client that has its response finds
            // served() already raised.
            ++served_;
            ssize_t sent = write(c, response_.data(), response_.size());
            (void)sent;
            // Closing marks the end of the body for a response that carries no Content-Length.
            close(c);
        }
    }

    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// The length is taken from the body itself, so the announced size is right for any text passed in.
std::string HttpResponse(int status, const std::string& body) {
    std::ostringstream s;
    s << "HTTP/1.1 " << status << " X\r\nContent-Type: application/json\r\nContent-Length: " << body.size()
      << "\r\nConnection: close\r\n\r\n"
      << body;
    return s.str();
}

// ---- the whole check over the local backend -----------------------------------------

constexpr const char* kTwoEntries =
    R"({"fields":[{"SendLogPressButton1":true},{"SendLogPressButton2":true,"SendLogPressButton4":true}]})";
constexpr const char* kAllOn =
    R"({"fields":[{"SendLogPressButton1":true,"SendLogPressButton2":true,"SendLogPressButton3":true,"SendLogPressButton4":true}]})";

class CheckValueTest : public test::RuntimeFixture {
protected:
    void SetUp() override {
        // The base SetUp boots the application, so the choice has to be made before it runs.
        withContent = false;
        RuntimeFixture::SetUp();
        root_ = dataDir;
        remote_ = root_ + "/remote/CheckValue.json";
        std::filesystem::create_directories(root_ + "/remote");
        // A folder a file address must encode: a space, '#', '?' and a percent sign.
        dataDir = root_ + "/my data#1?%41";
        // The base SetUp booted on the plain folder; a second boot makes the application use the
        // changed dataDir. The log and the remote document stay directly under root_, outside that
        // folder.
        Boot();
        log_ = std::make_unique<LogCapture>(root_ + "/log.txt");
    }
    void TearDown() override {
        // Taken down in reverse order: the capture, the application, then the whole tree. root_
        // has to be removed here because dataDir now names only a folder below it. The error code
        // keeps a failed removal from throwing.
        log_.reset();
        RuntimeFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void WriteRemote(const std::string& text) { std::ofstream(remote_, std::ios::binary) << text; }
    std::string RemoteUrl() const { return FileUrl(remote_); }
    std::string Cache() const { return dataDir + CheckValue::kFileName; }
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty
    // document also proves that the file exists.
    std::string Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // A launch `after` the first one: a fresh application with the check made as the game makes it.
    CheckValue* Launch(const std::string& url, std::chrono::seconds after = 0s, bool relaunch = true) {
        // Booting replaces the web backend together with its faults, size cap and transfer count.
        // Tests that have set any of these pass relaunch = false to keep them.
        if (relaunch) Boot();
        rt().clock().SetFixed(kStart + after);
        rt().BeginConstruction();
        auto* check = rt().CreateObject("CheckValue")->AddComponent<CheckValue>();
        // The address is assigned before EndConstruction, so the component has it by the time
        // construction is over.
        check->UrlJson = url;
        rt().EndConstruction();
        return check;
    }
    std::array<bool, 4> Switches() const {
        return {CheckValue::pressButton1, CheckValue::pressButton2, CheckValue::pressButton3, CheckValue::pressButton4};
    }
    std::optional<int64_t> StoredDue() {
        // Empty both when no due date is stored and when its text does not parse.
        if (!rt().settings().HasKey(keys::kDateCheckValue)) return std::nullopt;
        return ParseDateCodeText(rt().settings().GetString(keys::kDateCheckValue));
    }

    const Clock::TimePoint kStart = Moment("2026-12-18T00:00:00Z");
    static constexpr std::array<bool, 4> kOff{false, false, false, false};
    std::string root_, remote_;
    std::unique_ptr<LogCapture> log_;
};

TEST_F(CheckValueTest, FirstLaunchDownloadsStoresAppliesAndIsDueADayLater) {
    WriteRemote(kTwoEntries);
    Launch(RemoteUrl());
    Advance(0.5f);

    EXPECT_EQ(Read(Cache()), kTwoEntries);
    EXPECT_EQ(Switches(), (std::array<bool, 4>{false, true, false, true})) << "the second entry decides";
    EXPECT_TRUE(CheckValue::_is_pressButton2());
    auto due = StoredDue();
    ASSERT_TRUE(due);
    auto moment = DecodeDateCode(*due);
    ASSERT_TRUE(moment);
    // The upper bound leaves a second, so the day may be counted from the answer and not only from
    // the launch.
    EXPECT_GE(*moment, kStart + 24h);
    EXPECT_LE(*moment, kStart + 24h + 1s);
    std::string shown = Cache();
    // The log message shows the path with backslashes, so the expected text is converted the same
    // way.
    std::replace(shown.begin(), shown.end(), '/', '\\');
    EXPECT_EQ(log_->RecentCount("Saved Data to: " + shown), 1);
    EXPECT_EQ(log_->RecentCount("ERROR: "), 0);
}

TEST_F(CheckValueTest, WithinTheDayTheCacheIsReadAndNothingDownloaded) {
    WriteRemote(kTwoEntries);
    Launch(RemoteUrl());
    Advance(0.5f);
    const auto due = StoredDue();

    // A download now would fail loudly and leave the switches off.
    Launch(FileUrl(root_ + "/nowhere.json"), 23h);
    log_->Mark();
    // Longer than the 10 s retry interval, so a failing download would have been tried and logged
    // at least twice.
    Advance(12);
    EXPECT_EQ(Switches(), (std::array<bool, 4>{false, true, false, true}));
    // The cache file is read through the web backend too and counts as a transfer, so 1 means that
    // no download was made.
    EXPECT_EQ(h.web->transfers(), 1) << "only the cached file";
    EXPECT_EQ(log_->RecentCount("ERROR: "), 0);
    EXPECT_EQ(StoredDue(), due);

    // A day on, the download is due again and its values replace the cached ones.
    WriteRemote(kAllOn);
    // One second past the day, which is the latest due date the first launch may have stored.
    Launch(RemoteUrl(), 24h + 1s);
    Advance(0.5f);
    EXPECT_EQ(Switches(), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(Read(Cache()), kAllOn);
    EXPECT_GT(*StoredDue(), *due);
}

TEST_F(CheckValueTest, OfflineRetriesEveryTenSecondsAndKeepsTheSwitchesOff) {
    // An old cache with every switch on, and a due date long past: the cache is not read.
    std::filesystem::create_directories(dataDir);
    std::ofstream(Cache()) << kAllOn;
    rt().settings().SetString(keys::kDateCheckValue, DateCodeText(EncodeDateCode(kStart - 48h)));
    // Launch boots a fresh application, so the due date has to be written out before that to be
    // found again.
    rt().settings().Commit();

    Launch(FileUrl(root_ + "/nowhere.json"));
    log_->Mark();
    Advance(35);
    EXPECT_EQ(log_->RecentCount("ERROR: "), 4) << "at 0, 10, 20 and 30 s";
    EXPECT_EQ(Switches(), kOff);
    // The optional compares exactly with the moment, since kStart - 48h is a whole number of ticks
    // and loses nothing in the code.
    EXPECT_EQ(DecodeDateCode(*StoredDue()), kStart - 48h) << "no success, no new due date";
    EXPECT_EQ(Read(Cache()), kAllOn);
}

// The backend's switch: a failure, a late answer and a doubled one each reach the check.
TEST_F(CheckValueTest, TheBackendsFaultSwitchReachesEveryPath) {
    WriteRemote(kAllOn);
    h.web->SetFaults({.fail = true});
    // No reboot here, or the fault just set would go with the old backend.
    Launch(RemoteUrl(), 0s, false);
    // Attempts fall at 0, 10 and 20 s, which gives the three errors below.
    Advance(25);
    EXPECT_EQ(log_->RecentCount("ERROR: "), 3);
    EXPECT_EQ(Switches(), kOff);
    EXPECT_FALSE(StoredDue());
    // The network comes back: the retry under way succeeds.
    h.web->SetFaults({});
    // 25 + 6 = 31 s, just past the attempt due at 30 s.
    Advance(6);
    EXPECT_EQ(Switches(), (std::array<bool, 4>{true, true, true, true}));

    // Answered twice, failing: one retry chain, not two.
    std::filesystem::remove(Cache());
    // Without a stored due date the next launch has to download again instead of reading a cache.
    rt().settings().DeleteKey(keys::kDateCheckValue);
    Boot();
    h.web->SetFaults({.fail = true, .twice = true});
    log_->Mark();
    Launch(RemoteUrl(), 0s, false);
    Advance(35);
    // Attempts at 0, 10, 20 and 30 s give 4. If the second answer also started a retry, further
    // errors would be counted.
    EXPECT_EQ(log_->RecentCount("ERROR: "), 4);

    // Answered twice, succeeding: stored once, read once.
    Boot();
    h.web->SetFaults({.twice = true});
    log_->Mark();
    Launch(RemoteUrl(), 0s, false);
    Advance(1);
    EXPECT_EQ(log_->RecentCount("Saved Data to: "), 1);
    EXPECT_EQ(log_->RecentCount("SendLogPressButton1"), 1) << "the document is applied once";
    EXPECT_EQ(h.web->pending(), 0u);

    // Answered late: nothing before the answer, everything after it.
    std::filesystem::remove(Cache());
    rt().settings().DeleteKey(keys::kDateCheckValue);
    Boot();
    h.web->SetFaults({.lateSeconds = 3});
    Launch(RemoteUrl(), 0s, false);
    Advance(2.9f);
    EXPECT_EQ(Switches(), kOff);
    EXPECT_FALSE(std::filesystem::exists(Cache()));
    // 2.9 + 3.2 = 6.1 s covers both answers, due at about 3 s and 6 s.
    Advance(3.2f);  // the download, then the cache read, each 3 s late
    EXPECT_EQ(Switches(), (std::array<bool, 4>{true, true, true, true}));
}

TEST_F(CheckValueTest, AnHttpErrorStatusIsAFailedDownloadNotADocument) {
    struct Row {
        int status;
        bool stored;
    };
    for (Row row : {Row{200, true}, Row{404, false}, Row{500, false}}) {
        SCOPED_TRACE(row.status);
        // Each row serves the same valid document with everything on, so only the status can
        // explain why it is not stored or applied.
        OneAnswerServer server(HttpResponse(row.status, kAllOn));
        ASSERT_TRUE(server.ok());
        std::filesystem::remove(Cache());
        log_->Mark();
        Launch(server.Url());
        Advance(0.5f);
        // Half a second is shorter than the retry interval, so even a failed download makes a
        // single request.
        EXPECT_EQ(server.served(), 1);
        EXPECT_EQ(std::filesystem::exists(Cache()), row.stored);
        EXPECT_EQ(Switches(), row.stored ? (std::array<bool, 4>{true, true, true, true}) : kOff);
        EXPECT_EQ(log_->RecentCount("ERROR: HTTP " + std::to_string(row.status)), row.stored ? 0 : 1);
        // The 200 row stores a due date a day ahead, and settings survive a boot; left in place,
        // it would stop the next row from downloading.
        rt().settings().DeleteKey(keys::kDateCheckValue);
    }
}

TEST_F(CheckValueTest, AFailedWriteStillReadsWhatIsThereAndMovesTheDueDate) {
    WriteRemote(kAllOn);
    // A folder where the file should be: the write fails, the read finds nothing.
    std::filesystem::create_directories(Cache());
    Launch(RemoteUrl(), 0s, false);
    Advance(0.5f);
    EXPECT_EQ(log_->RecentCount("Failed To Save Data to: "), 1);
    // The log tells the two failures apart by case: "ERROR: " belongs to a failed download,
    // "Error: " here to the cache that cannot be read.
    EXPECT_EQ(log_->RecentCount("Error: "), 1);
    EXPECT_EQ(Switches(), kOff);
    // The download itself succeeded, so the due date moves on although nothing was stored.
    EXPECT_TRUE(StoredDue());
}

TEST_F(CheckValueTest, ALaterCopyRemovesItselfAndTheGameBuildsOneOverTheShippedDocument) {
    withContent = true;
    // Booted again because withContent takes effect only at boot, and the fixture turned it off.
    Boot();
    rt().clock().SetFixed(kStart);
    // The second call makes a second CheckValue; one object and one download below show that the
    // extra copy removed itself before it did any work.
    BuildPersistentServices(rt());
    BuildPersistentServices(rt());
    Advance(0.5f);
    ASSERT_TRUE(CheckValue::Instance);
    EXPECT_EQ(rt().FindObjectsOfType<CheckValue>().size(), 1u);
    EXPECT_EQ(CheckValue::Instance->UrlJson, FileUrl(h.web->streamingAssetsPath() + "/CheckValue.json"));
    EXPECT_EQ(log_->RecentCount("ERROR: "), 0) << "the shipped document is found beside the binary";
    EXPECT_TRUE(std::filesystem::exists(Cache()));
    EXPECT_EQ(h.web->transfers(), 2) << "one download and one cache read";
}

// ---- what may be planted in the data folder -----------------------------------------

// Writes a document into a FIFO after a while unless called off: a read stuck on the FIFO
// then ends, so a regression fails its checks instead of hanging the test run.
class FifoRescue {
public:
    explicit FifoRescue(std::string path, std::string text)
        : thread_([this, path = std::move(path), text = std::move(text)] {
              std::unique_lock lock(mutex_);
              // The predicate is tested before waiting and after each wake-up, so a destructor
              // that runs before the thread gets here is noticed and a spurious wake-up does not
              // end the wait.
              if (cv_.wait_for(lock, 10s, [this] { return done_; })) return;
              // Opening a FIFO for writing blocks until there is a reader; with O_NONBLOCK it
              // fails at once, so this thread cannot get stuck on the FIFO itself.
              const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd < 0) return;
              ssize_t n = write(fd, text.data(), text.size());
              (void)n;
              close(fd);
          }) {}
    ~FifoRescue() {
        {
            // done_ changes under the mutex, so the change cannot slip in between the waiter's
            // test and its sleep. The lock is released before the join, because the woken thread
            // needs it.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    // Must stay the last member: the constructor starts the thread in its initializer list, and
    // the thread uses the mutex, the condition variable and done_, which are initialized in order
    // of declaration.
    std::thread thread_;
};

TEST_F(CheckValueTest, TheCacheIsReadOnlyWhenItIsAPlainFileOfADocumentsSize) {
    const std::string outside = root_ + "/outside.json";
    std::ofstream(outside, std::ios::binary) << kAllOn;
    constexpr size_t kCap = 1024;
    struct Row {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    // Both plants that hold a document hold a valid one with everything on, and trailing spaces
    // are legal JSON. The switches can therefore stay off only because of the link or the size.
    const Row rows[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"a link to a document outside the folder",
         [&](const std::string& p) { std::filesystem::create_symlink(outside, p); }},
        {"a document past the size cap",
         [&](const std::string& p) { std::ofstream(p, std::ios::binary) << kAllOn << std::string(kCap, ' '); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Boot();
        // Removes the previous row's plant; for a link this deletes the link and not its target.
        std::filesystem::remove(Cache());
        row.plant(Cache());
        FifoRescue rescue(Cache(), kAllOn);
        h.web->maxBytes = kCap;
        // A due date 12 hours ahead sends the launch to the cache. The download address leads
        // nowhere, so falling back to it would show as a second transfer.
        rt().settings().SetString(keys::kDateCheckValue, DateCodeText(EncodeDateCode(kStart + 12h)));
        log_->Mark();
        Launch(FileUrl(root_ + "/nowhere.json"), 0s, false);
        Advance(0.5f);
        EXPECT_EQ(Switches(), kOff);
        EXPECT_EQ(h.web->transfers(), 1) << "only the cache read, no download";
        EXPECT_EQ(log_->RecentCount("WebCurl: "), 1);
    }
    EXPECT_EQ(Read(outside), kAllOn);
}

TEST_F(CheckValueTest, ADownloadPastTheCapIsAFailedDownloadWhetherOrNotItsSizeIsAnnounced) {
    constexpr size_t kCap = 1024;
    // Valid JSON padded with 4096 spaces, so the 1024 byte cap is the only reason to refuse it.
    const std::string body = std::string(kAllOn) + std::string(4 * kCap, ' ');
    const std::string unannounced =
        "HTTP/1.1 200 X\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body;
    // The first response can be refused by its Content-Length alone; the second gives no size, so
    // the limit has to be applied while the bytes arrive.
    for (const std::string& response : {HttpResponse(200, body), unannounced}) {
        SCOPED_TRACE(response.substr(0, 80));
        OneAnswerServer server(response);
        ASSERT_TRUE(server.ok());
        Boot();
        h.web->maxBytes = kCap;
        log_->Mark();
        Launch(server.Url(), 0s, false);
        Advance(0.5f);
        EXPECT_EQ(server.served(), 1);
        EXPECT_FALSE(std::filesystem::exists(Cache()));
        EXPECT_EQ(Switches(), kOff);
        EXPECT_EQ(log_->RecentCount("ERROR: "), 1);
    }
}

TEST_F(CheckValueTest, ALinkPlantedForTheCacheIsReplacedAndItsTargetLeftAlone) {
    const std::string outside = root_ + "/outside.txt";
    std::ofstream(outside) << "not the game's";
    std::filesystem::create_directories(dataDir);
    std::filesystem::create_symlink(outside, Cache());
    WriteRemote(kTwoEntries);
    Launch(RemoteUrl(), 0s, false);
    Advance(0.5f);
    EXPECT_EQ(Read(outside), "not the game's");
    // symlink_status looks at the entry itself, so a link left in place would fail here even
    // though it leads to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Cache())));
    EXPECT_EQ(Read(Cache()), kTwoEntries);
    EXPECT_EQ(Switches(), (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(std::filesystem::status(Cache()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace bs
