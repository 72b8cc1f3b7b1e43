// Kills the headless game with SIGKILL part way through a session of purchases, banked
// runs, continues, rewarded videos and credits, then opens the data folder again and
// checks that nothing was torn: the store opens as it is (nothing moved aside), the
// keychain and the saved games read back whole, and the progress the relaunched game
// holds (balance, everything owned, the stars counted for the saved game) is one the
// uninterrupted session held at the end of some frame. A purchase split by a kill (stars
// taken and the island not owned, or the island owned and its stars never taken) is a
// state no frame ever held; and a credit that reached the keychain or a saved game must
// be in the relaunched game's total.
//
// Each kill is delivered by strace after the N-th file system call of the game: between
// two such calls nothing reaches the disk, so these moments stand for every moment of
// the session. One test kills right after every whole file the session replaces (the
// keychain, the saved game); the other at N drawn from a seeded generator, so a seed
// repeats its kills: BELTSMASH_CRASH_KILLS sets their number (default 24),
// BELTSMASH_CRASH_SEED the seed (default a fresh one, printed and named in every
// failure), BELTSMASH_CRASH_CALLS narrows the calls counted (say pwrite64, the store's
// writes). scripts/crash-safety runs them at length.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/Driver.h"
#include "backend/local/KeychainLocal.h"
#include "backend/local/SavedGamesLocal.h"
#include "platform/time.h"
#include "services/StarBank.h"
#include "services/StarRecord.h"
#include "services/StoredKeys.h"

#ifdef BELTSMASH_BINARY

namespace bs {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kGameSeed = 7;
constexpr const char* kNow = "2026-06-01T12:00:00Z";

// Rich from the start, then everything that moves stars: islands and tools bought,
// runs banked, a continue bought, the doubled stars of a video, and the menu's free
// stars credited through the saved game.
constexpr const char* kSession = R"(wait 4
pref set Star int 20000
ads video ok
press StartButton
wait 1
press NextIslandButton
wait 1
press NextIslandButton
wait 1
press NextIslandButton
wait 1
press BuyIslandButton
wait 2
press ToolStoreButton
wait 1
press NextToolButton
wait 1
press BuyToolButton_1
wait 1
press NextToolButton
wait 1
press BuyToolButton_2
wait 1
press CloseStoreButton
wait 1
press NextIslandButton
wait 1
press BuyIslandButton
wait 2
press PlayButton
wait 3
autoplay 25
wait 12
press ContinueButton
wait 2
autoplay 10
wait 12
press X2StarsButton
wait 1
press CloseDoubleCoinsButton
wait 1
wait 1
press HomeButton2
wait 20
press GetStarsButton
wait 1
press WatchVideoButton
wait 1
wait 3
press CloseFreeCoinsButton
wait 1
press StartButton
wait 1
press NextIslandButton
wait 1
press BuyIslandButton
wait 2
)";

// The file system calls a kill may follow: every one that changes what is on disk.
constexpr const char* kFileCalls =
    "openat,creat,write,writev,pwrite64,pwritev,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,"
    "ftruncate,mkdir,mkdirat";

// What the player must never lose: the balance, everything owned and the stars counted
// for the saved game. Written out as text, so a finding reads plainly.
std::string Progress(Settings& s) {
    std::ostringstream out;
    out << "Star=" << s.GetInt(keys::kStar);
    out << " coins=" << s.GetFloat(keys::kLocalSavedCoins);
    for (auto& [key, value] : s.Snapshot()) {
        const bool island = key.size() > 5 && key.starts_with("Level") && key[5] >= '0' && key[5] <= '9';
        if ((island || key.starts_with("protective_skill_")) && s.GetInt(key) != 0) out << " " << key;
    }
    return out.str();
}

std::optional<std::string> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs argv, standard output and error into `log`; the exit status as waitpid gives it.
int Spawn(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        // LeakSanitizer cannot run under strace's ptrace; leaks are the soak's to find.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(), 1);
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    return status;
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        DebugLog::SetQuiet(true);
        root_ = test::MakeTempDir();
        ASSERT_FALSE(root_.empty());
        std::ofstream(root_ + "/session.txt") << kSession;
        auto parsed = ParseScript(kSession);
        ASSERT_FALSE(parsed.error) << parsed.error->message;
        session_ = std::move(parsed.commands);
        now_ = *ParseIsoMoment(kNow);
        ASSERT_EQ(Spawn({"strace", "-V"}, root_ + "/strace.log"), 0) << "strace is missing: scripts/setup installs it";
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(root_, ec);
        }
        DebugLog::SetQuiet(false);
    }

    HeadlessRuntime Boot(const std::string& dir) {
        HeadlessRuntime h = MakeHeadlessRuntime(dir, kGameSeed);
        h.runtime->ui().SetScreenSize({1080, 1920});
        h.runtime->clock().SetFixed(now_);
        DriverOptions o;
        o.dataDir = dir;
        o.seed = kGameSeed;
        EXPECT_EQ(StartGame(*h.runtime, o), kExitOk);
        return h;
    }

    // The session played here without a kill: the progress held at the end of every
    // frame, and the count of the game's file system calls when it plays the same
    // session as a program.
    void PlayReference() {
        const std::string dir = root_ + "/reference";
        {
            HeadlessRuntime h = Boot(dir);
            states_.insert(Progress(h.runtime->settings()));
            std::ostringstream dumps;
            ScriptRunner runner(h, dumps, ScriptHooks{[&](Runtime& rt) {
                                                          states_.insert(Progress(rt.settings()));
                                                          EXPECT_TRUE(StarBank::Balanced(rt));
                                                          return true;
                                                      },
                                                      {}});
            ASSERT_EQ(PlayScript(runner, session_), kExitOk) << "the session does not play through";
            h.runtime->Shutdown();
            states_.insert(Progress(h.runtime->settings()));
            finalState_ = Progress(h.runtime->settings());
        }
        // Every kind of flow took place, so the kills land among them.
        ASSERT_NE(finalState_.find("Level3"), std::string::npos) << finalState_;
        ASSERT_NE(finalState_.find("Level5"), std::string::npos) << finalState_;

        // The program plays the same session to the same end; strace counts its calls.
        const std::string counted = root_ + "/counted";
        const std::string trace = root_ + "/calls.txt";
        int status = Spawn({"strace", "-f", "-qq", "-o", trace, "-e", std::string("trace=") + kFileCalls,
                            BELTSMASH_BINARY, "--headless", "--data-dir", counted, "--seed",
                            std::to_string(kGameSeed), "--now", kNow, "--script", root_ + "/session.txt"},
                           root_ + "/counted.log");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the uninterrupted session failed; see " << root_ << "/counted.log";
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("resumed>") != std::string::npos || line.find("+++") != std::string::npos) continue;
            ++calls_;
            if (line.find(" rename") != std::string::npos) ++renames_;
        }
        ASSERT_GT(calls_, 100);
        HeadlessRuntime again = Boot(counted);
        // A launch adds nothing to what the session left.
        EXPECT_EQ(Progress(again.runtime->settings()), finalState_) << "the program and the test played apart";
        again.runtime->Shutdown();
    }

    // How many of `calls` the uninterrupted program makes in the session.
    long CountCalls(const std::string& calls) {
        const std::string dir = root_ + "/counted-" + std::to_string(++counts_);
        const std::string trace = dir + ".calls";
        int status = Spawn({"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + calls, BELTSMASH_BINARY,
                            "--headless", "--data-dir", dir, "--seed", std::to_string(kGameSeed), "--now", kNow,
                            "--script", root_ + "/session.txt"},
                           dir + ".log");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the uninterrupted session failed; see " << dir;
        long n = 0;
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            if (line.find("resumed>") == std::string::npos && line.find("+++") == std::string::npos) ++n;
        return n;
    }

    // What a later launch finds in a killed session's folder; empty when all is whole.
    // `offDevice` gets the largest star total the keychain or a saved game holds.
    std::string Inspect(const std::string& dir, float* offDevice = nullptr) {
        float largest = 0;
        std::ostringstream bad;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.find(".corrupt-") != std::string::npos) bad << "moved aside as broken: " << name << "; ";
        }
        if (auto text = ReadAll(fs::path(dir) / "keychain")) {
            KeychainFile k = DecodeKeychainFile({reinterpret_cast<const uint8_t*>(text->data()), text->size()});
            if (k.badLines) bad << "keychain: " << k.badLines << " broken lines; ";
            if (auto it = k.entries.find("countCoins"); it != k.entries.end())
                largest = std::max(largest, std::strtof(it->second.c_str(), nullptr));
        }
        for (auto it = fs::directory_iterator(fs::path(dir) / "savedgames", ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            if (it->path().filename().string().find(".tmp-") != std::string::npos) continue;
            auto bytes = ReadAll(it->path());
            auto game = bytes ? DecodeSavedGameFile({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()})
                              : std::nullopt;
            auto record = game ? DecodeStarRecord(game->data).record : std::nullopt;
            if (!record) bad << "saved game " << it->path().filename().string() << " does not read back; ";
            else largest = std::max(largest, record->total);
        }
        if (offDevice) *offDevice = largest;
        return bad.str();
    }

    // Plays the session as a program killed by strace after the `when`-th call of
    // `calls`, then checks the folder, relaunches the game over it and checks again.
    void KillAndCheck(const std::string& dir, const std::string& calls, long when) {
        int status = Spawn({"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                            "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(when), BELTSMASH_BINARY,
                            "--headless", "--data-dir", dir, "--seed", std::to_string(kGameSeed), "--now", kNow,
                            "--script", root_ + "/session.txt"},
                           dir + ".log");
        // A call counted in another thread may come after the main thread's end.
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                    (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGKILL)))
            << "the game ended otherwise than by the kill, status " << status << "; see " << dir << ".log";

        float offDevice = 0;
        EXPECT_EQ(Inspect(dir, &offDevice), "") << "before the relaunch";
        std::string held;
        {
            HeadlessRuntime h = Boot(dir);
            for (int f = 0; f < 240; ++f) h.runtime->Frame(kDriverFrame);
            held = Progress(h.runtime->settings());
            // Stars that reached the keychain or a saved game are paid back, never lost.
            EXPECT_GE(h.runtime->settings().GetFloat(keys::kLocalSavedCoins), offDevice) << held;
            h.runtime->Shutdown();
        }
        EXPECT_EQ(Inspect(dir), "") << "after the relaunch";
        EXPECT_TRUE(states_.count(held)) << "the relaunched game holds progress no frame of the session held:\n  "
                                         << held << "\nthe session ended with\n  " << finalState_;
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            fs::remove(dir + ".log", ec);
        }
    }

    std::string root_;
    std::vector<ScriptCommand> session_;
    std::chrono::system_clock::time_point now_;
    std::set<std::string> states_;
    std::string finalState_;
    long calls_ = 0;
    long renames_ = 0;  // whole files replaced: the keychain, saved games
    int counts_ = 0;
};

// The moments a whole file has just been replaced (the keychain after a purchase, the
// saved game after a credit) while the frame's settings may not be stored yet.
TEST_F(CrashSafety, AKillRightAfterEachFileReplacedLosesNothing) {
    PlayReference();
    if (HasFatalFailure()) return;
    ASSERT_GT(renames_, 3) << "the session replaces the keychain and the saved game";
    for (long n = 1; n <= renames_; ++n) {
        const std::string dir = root_ + "/rename-" + std::to_string(n);
        SCOPED_TRACE("killed right after rename " + std::to_string(n) + "; folder " + dir);
        KillAndCheck(dir, "rename,renameat,renameat2", n);
    }
}

TEST_F(CrashSafety, AKillAtRandomFileCallsLosesNothing) {
    PlayReference();
    if (HasFatalFailure()) return;
    const char* killsEnv = std::getenv("BELTSMASH_CRASH_KILLS");
    const char* seedEnv = std::getenv("BELTSMASH_CRASH_SEED");
    const char* callsEnv = std::getenv("BELTSMASH_CRASH_CALLS");
    const int kills = killsEnv ? std::atoi(killsEnv) : 24;
    const std::string calls = callsEnv && *callsEnv ? callsEnv : kFileCalls;
    const long count = callsEnv && *callsEnv ? CountCalls(calls) : calls_;
    ASSERT_GT(count, 0) << "the session makes none of the calls " << calls;
    const uint64_t seed = seedEnv ? std::strtoull(seedEnv, nullptr, 10) : std::random_device{}();
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<long> moment(1, count);
    std::printf("crash safety: %d kills among %ld file calls, seed %llu\n", kills, count,
                static_cast<unsigned long long>(seed));
    for (int k = 0; k < kills; ++k) {
        const long n = moment(random);
        const std::string dir = root_ + "/kill-" + std::to_string(k);
        SCOPED_TRACE("kill " + std::to_string(k) + " at file call " + std::to_string(n) +
                     "; again with BELTSMASH_CRASH_SEED=" + std::to_string(seed) + "; folder " + dir);
        KillAndCheck(dir, calls, n);
    }
}

}  // namespace
}  // namespace bs

#endif
