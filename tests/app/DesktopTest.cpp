// The desktop game end to end: the real binary draws with the real renderer, either
// through SDL's offscreen driver or in a window on a virtual X display.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "app/Driver.h"
#include "backend/sdl/WindowSdl.h"

namespace bs::test {
namespace {

// A file that cannot be opened reads as an empty string, so callers see no difference between a
// missing file and an empty one.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The other fields describe a decoded image only while error is empty.
struct Picture {
    int width = 0, height = 0;
    size_t colours = 0;  // distinct RGB values
    std::string error;
};

Picture ReadPng(const std::string& path) {
    Picture p;
    int channels = 0;
    // The final 3 makes stb_image deliver three bytes per pixel whatever the file stores, which is
    // what the 3 * i indexing below relies on.
    unsigned char* px = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!px) {
        p.error = std::string("not a readable PNG: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return p;
    }
    // Each pixel is packed into one integer, so red 0x12, green 0x34 and blue 0x56 become
    // 0x123456. Counting stops at 4096 distinct values, which bounds the set and is still far
    // above the 16 that the picture check asks for.
    std::set<uint32_t> seen;
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    for (size_t i = 0; i < n && seen.size() < 4096; ++i)
        seen.insert(uint32_t(px[3 * i]) << 16 | uint32_t(px[3 * i + 1]) << 8 | px[3 * i + 2]);
    stbi_image_free(px);
    p.colours = seen.size();
    return p;
}

// The code stays -1 when the fork fails or a signal ends the child, so comparing it with 0 also
// catches a crash.
struct Finished {
    int code = -1;
    std::string out, err;
};

// Runs `argv` in `cwd` with the environment changed as asked (empty value: unset).
Finished Spawn(const std::vector<std::string>& argv, const std::string& cwd,
               const std::vector<std::pair<std::string, std::string>>& env) {
    // Both files have fixed names inside cwd and are truncated by each call, so a second child in
    // the same folder replaces the output of the first. Finished keeps its own copy.
    std::string outPath = cwd + "/child.out", errPath = cwd + "/child.err";
    pid_t pid = fork();
    // The child leaves only through execvp or _exit. Returning, or calling exit, would run the
    // test program's own cleanup and flush its buffers a second time. Code 126 means the setup
    // failed, 127 that the program could not be started.
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const auto& [k, v] : env) {
            if (v.empty()) unsetenv(k.c_str());
            else setenv(k.c_str(), v.c_str(), 1);
        }
        // With /dev/null as standard input the child reads end of file at once and cannot wait on
        // the terminal.
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execvp wants pointers to mutable characters and a null pointer at the end. The strings
        // belong to argv, which stays alive in the child until the new program replaces it.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Finished f;
    if (pid < 0) return f;
    int status = 0;
    // The output is read only after the child has ended, so the files hold all it wrote.
    waitpid(pid, &status, 0);
    f.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.out = ReadAll(outPath);
    f.err = ReadAll(errPath);
    return f;
}

// Empty entries are skipped: a PATH of /usr/bin::/bin has two folders searched. An unset PATH
// finds nothing.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Each test gets a folder of its own, which also serves as the working directory of the programs
// it starts. The data path is only named here, not created, so a game normally starts without one.
class DesktopGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        data = dir + "/data";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writing the same name again replaces the earlier script, which the loops over cases make use
    // of.
    std::string Script(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    // A drawn belt has shading, items and the interface: far more than a few colours.
    void ExpectPictureOfTheGame(const std::string& png, int width, int height) {
        // A failed ASSERT returns from this helper only. The calling test goes on to its next
        // picture.
        ASSERT_TRUE(std::filesystem::exists(png)) << png;
        Picture p = ReadPng(png);
        ASSERT_TRUE(p.error.empty()) << p.error;
        EXPECT_EQ(p.width, width);
        EXPECT_EQ(p.height, height);
        EXPECT_GT(p.colours, 16u) << "the screenshot is nearly one colour";
    }

    std::string dir, data;
};

TEST_F(DesktopGame, OffscreenGameAndHeadlessDriverPictureAFewSecondsOfTheBelt) {
    struct Case {
        const char* name;
        bool headless;
    };
    const Case cases[] = {
        {"the game drawn by SDL's offscreen driver", false},
        {"the headless driver's screenshot command", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a path of its own, so the first picture cannot pass for the second. The
        // test creates none of these folders, so the picture exists only if the game makes them.
        std::string png = dir + std::string("/shots/") + (c.headless ? "headless" : "offscreen") + "/belt.png";
        std::string script = Script("play.txt", "wait 3\nscreenshot " + png + "\nquit\n");
        std::vector<std::string> argv = {BELTSMASH_BINARY, "--data-dir", data, "--seed", "3",
                                         "--scene", "Level_1", "--script", script};
        if (c.headless) argv.push_back("--headless");
        // The empty value removes the variable for the headless case, so a driver set in the
        // tester's environment does not reach it.
        Finished f = Spawn(argv, dir, {{"SDL_VIDEODRIVER", c.headless ? "" : "offscreen"}});
        ASSERT_EQ(f.code, 0) << f.err;
        ExpectPictureOfTheGame(png, 540, 960);
    }
}

// The dynamic loader names every library it maps (LD_DEBUG=files): a headless run maps
// the window's only when it takes a picture, and then through the module.
TEST_F(DesktopGame, HeadlessRunMapsTheWindowLibrariesOnlyForAPicture) {
    struct Case {
        const char* name;
        const char* script;
        bool windowLibraries;
    };
    const Case cases[] = {
        {"the launch into the menu", "wait 3\nquit\n", false},
        {"a mode played", "load Level_4\nwait 3\nquit\n", false},
        {"a picture taken", "wait 3\nscreenshot shot.png\nquit\n", true},
    };
    // These are matched as parts of a name, so a version suffix such as the .0 of libSDL2-2.0.so.0
    // does not matter.
    const char* windowLibraries[] = {"libSDL2-2.0.so", "libSDL2_ttf", "libSDL2_mixer", "libfontconfig",
                                     "libepoxy", "libasound", "beltsmash-desktop.so"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string script = Script("load.txt", c.script);
        Finished f = Spawn({BELTSMASH_BINARY, "--headless", "--data-dir", data, "--seed", "1", "--script", script},
                           dir, {{"LD_DEBUG", "files"}, {"SDL_VIDEODRIVER", ""}});
        ASSERT_EQ(f.code, 0) << f.err;
        // Without this check a run that printed no loader lines would satisfy both cases that
        // expect no window library.
        ASSERT_THAT(f.err, ::testing::HasSubstr("libsqlite3")) << "the loader's list of libraries is missing";
        for (const char* lib : windowLibraries) {
            SCOPED_TRACE(lib);
            bool mapped = false;
            std::istringstream lines(f.err);
            for (std::string line; std::getline(lines, line);) {
                // The name has to come after file= on the same line, so a library mentioned
                // elsewhere in the error output does not count as mapped.
                const size_t at = line.find("file=");
                if (at != std::string::npos && line.find(lib, at) != std::string::npos) mapped = true;
            }
            // The comparison works both ways: the picture case needs every library in the list,
            // the other two none of them.
            EXPECT_EQ(mapped, c.windowLibraries);
        }
    }
}

TEST_F(DesktopGame, RunsInAWindowUnderXvfbAndRemembersItsSize) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    // The folder has to exist before the game's first launch, because the broken record is planted
    // in it.
    std::filesystem::create_directories(data);
    std::ofstream(data + "/window.txt") << "wide and tall\n";  // a broken record
    std::string png = dir + "/xvfb.png";
    std::string script = Script("play.txt", "wait 3\nscreenshot " + png + "\nquit\n");
    // The -a option lets xvfb-run pick a free display number. The virtual screen is 1024 high,
    // which leaves room for a picture of 540 by 960.
    Finished f = Spawn({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", BELTSMASH_BINARY, "--data-dir", data,
                        "--seed", "3", "--scene", "Level_1", "--script", script},
                       dir, {{"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(f.code, 0) << f.err;
    ExpectPictureOfTheGame(png, 540, 960);
    // The broken record is a debug line: in the log, not on the player's terminal.
    EXPECT_THAT(ReadAll(data + "/beltsmash.log"), ::testing::HasSubstr("does not hold a window size"));
    EXPECT_THAT(f.err, ::testing::Not(::testing::HasSubstr("does not hold a window size")));
    // The unreadable record has been replaced by the size that was in use, the same as the
    // screenshot's.
    EXPECT_EQ(ReadAll(data + "/window.txt"), "540 960\n");
}

TEST_F(DesktopGame, DemoVisitsTheMenuAndEveryModeWithAPictureOfEach) {
    // A stored best whose two parts are each the largest int: the summary sums them wide.
    Finished stored = Spawn({BELTSMASH_BINARY, "--headless", "--data-dir", data, "--seed", "5", "--script",
                             Script("best.txt", "pref set b_qarLevel_1 int 2147483647\n"
                                                "pref set b_qar_kLevel_1 int 2147483647\nquit\n")},
                            dir, {{"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(stored.code, 0) << stored.err;
    // The demo opens the data folder that the headless run has just filled, which is how the
    // stored best reaches its summary.
    Finished f = Spawn({BELTSMASH_BINARY, "--demo", "--data-dir", data, "--seed", "5"}, dir,
                       {{"SDL_VIDEODRIVER", "offscreen"}});
    ASSERT_EQ(f.code, 0) << f.err;
    // Twice 2147483647 is 4294967294, which a signed 32-bit sum cannot hold. In the pattern, " +"
    // stands for one or more spaces, so the column widths are free, and the space at the end keeps
    // a longer number from matching.
    EXPECT_THAT(f.out, ::testing::ContainsRegex("demo: Level_1 +30 +4294967294 "));
    ExpectPictureOfTheGame(dir + "/screenshots/menu.png", 540, 960);
    for (const char* level : {"1", "2", "3", "4", "5", "6", "7"}) {
        SCOPED_TRACE(level);
        ExpectPictureOfTheGame(dir + "/screenshots/level_" + level + ".png", 540, 960);
        EXPECT_THAT(f.out, ::testing::ContainsRegex(std::string("demo: Level_") + level + " +30 +[0-9]+"));
    }
    EXPECT_THAT(f.out, ::testing::Not(::testing::HasSubstr("not built yet")));
}

// The frame measure times a belt in play: a run lost while timed (here a blow struck on
// the empty belt just before) would time the restart's empty belt, so the measure fails.
TEST_F(DesktopGame, FrameMeasureFailsWhenARunIsLostWhileTimed) {
    struct Case {
        const char* name;
        const char* lastLine;
        int code;
        const char* lost;
    };
    const Case cases[] = {
        {"the player alone plays on", "wait 2\n", 0, "measure: runs lost 0, frames over 0"},
        {"a blow on the empty belt lands while timed", "wait 2\npress KickButton\n", 1, "measure: runs lost 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preference is stored before the load, so Level_1 starts again with it in place
        // although --scene names the same level.
        const std::string script =
            Script("measure.txt", std::string("pref set TutorialLevel_1 int 1\nload Level_1\n") + c.lastLine);
        std::error_code ec;
        // Settings and scores left by one case would otherwise carry over into the next.
        std::filesystem::remove_all(data, ec);
        // LP_NUM_THREADS sets the number of drawing threads of Mesa's software renderer, llvmpipe,
        // and has no effect on other renderers.
        Finished f = Spawn({BELTSMASH_BINARY, "--data-dir", data, "--seed", "1", "--scene", "Level_1", "--script",
                            script, "--uncapped", "--measure-frames", "60"},
                           dir, {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}});
        EXPECT_EQ(f.code, c.code) << f.err;
        EXPECT_THAT(f.out, ::testing::HasSubstr(c.lost));
        if (c.code != 0) {
            EXPECT_THAT(f.err, ::testing::HasSubstr("lost a run while timed"));
        }
    }
}

TEST_F(DesktopGame, NormalRunsPrintNothingTheUserDidNotAskFor) {
    // From the launch (the remote document is read there) into the menu, then the saw
    // played a while: the paths that once printed ALSA notes, the JSON and the cuts' lines.
    const std::string script = Script("quiet.txt",
                                      "wait 4\nload Level_4\n");
    struct Case {
        const char* name;
        bool headless;
    };
    const Case cases[] = {
        {"the game drawn by SDL's offscreen driver", false},
        {"the headless driver", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a folder for each case, the log read below can only come from that case's run.
        const std::string folder = data + (c.headless ? "-headless" : "-offscreen");
        std::vector<std::string> argv = {BELTSMASH_BINARY, "--data-dir", folder, "--seed", "2",
                                         "--script", script, "--autoplay", "15"};
        if (c.headless) argv.push_back("--headless");
        Finished f = Spawn(argv, dir, {{"SDL_VIDEODRIVER", c.headless ? "" : "offscreen"}});
        ASSERT_EQ(f.code, 0) << f.err;
        EXPECT_EQ(f.out, "");
        EXPECT_EQ(f.err, "");
        // The run did pass the noisy places; their lines are in the log.
        const std::string log = ReadAll(folder + "/beltsmash.log");
        // Silence alone would also pass for a run that never reached these places, so the log has
        // to show that it did.
        EXPECT_THAT(log, ::testing::HasSubstr("Split Mesh"));
        EXPECT_THAT(log, ::testing::HasSubstr("SendLogPressButton1"));  // the document
    }
}

TEST_F(DesktopGame, GalleryDrawsEveryPictureTheReadmeShows) {
    const std::string out = dir + "/gallery";
    Finished f = Spawn({std::string(BELTSMASH_SOURCE_DIR) + "/scripts/gallery", "--short", out}, dir,
                       {{"BELTSMASH", BELTSMASH_BINARY}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(f.code, 0) << f.err;
    const std::string readme = ReadAll(std::string(BELTSMASH_SOURCE_DIR) + "/README.md");
    const std::string mark = "src=\"docs/";
    int shown = 0;
    // For src="docs/menu.png" the name cut out is menu.png, the text between the mark and the next
    // quote. The search resumes one character further on, so it moves past each match.
    for (size_t at = readme.find(mark); at != std::string::npos; at = readme.find(mark, at + 1), ++shown) {
        const size_t from = at + mark.size();
        const std::string name = readme.substr(from, readme.find('"', from) - from);
        SCOPED_TRACE(name);
        ExpectPictureOfTheGame(out + "/" + name, 540, 960);
    }
    // If the README wrote its images another way, the loop would find none and check nothing. This
    // count makes that a failure.
    EXPECT_GE(shown, 4) << "the README shows a selection of the screens";
}

// The hooks a front end gives the script runner.
class ScriptHooksTest : public RuntimeFixture {
protected:
    ScriptRunner::Outcome Run(const std::string& line, ScriptHooks hooks) {
        ParsedLine p = ParseScriptLine(line, 1);
        // An ASSERT cannot be used in a function that returns a value, so a line that does not
        // parse is recorded here and then reported as Failed.
        EXPECT_TRUE(p.command) << line;
        if (!p.command) return ScriptRunner::Outcome::Failed;
        ScriptRunner runner(h, sink, std::move(hooks));
        return runner.Run(*p.command);
    }
    std::ostringstream sink;
};

TEST_F(ScriptHooksTest, ScreenshotGoesToTheHookAndItsFailureFailsTheLine) {
    std::vector<std::string> asked;
    for (bool written : {true, false}) {
        SCOPED_TRACE(written);
        ScriptHooks hooks;
        hooks.screenshot = [&](Runtime&, const std::string& path) {
            asked.push_back(path);
            return written;
        };
        // The path contains a space, so this also shows that the rest of the line arrives as one
        // argument.
        EXPECT_EQ(Run("screenshot shots/a b.png", hooks),
                  written ? ScriptRunner::Outcome::Continue : ScriptRunner::Outcome::Failed);
    }
    // Two entries mean that the hook was asked once per line, with no second try after it returned
    // false.
    EXPECT_EQ(asked, (std::vector<std::string>{"shots/a b.png", "shots/a b.png"}));
}

TEST_F(ScriptHooksTest, EveryFrameReachesTheFrontEndWhichCanStopTheRun) {
    int frames = 0;
    ScriptHooks counting;
    // Returning true lets the run go on, and the counter is above zero from the first call.
    counting.afterFrame = [&](Runtime&) { return ++frames > 0; };
    EXPECT_EQ(Run("wait 1", counting), ScriptRunner::Outcome::Continue);
    // One second of waiting is 60 frames, with the hook called once for each.
    EXPECT_EQ(frames, 60);

    int seen = 0;
    ScriptHooks closing;
    // Calls one to nine return true and the tenth returns false, so the wait ends with 50 of its
    // 60 frames unplayed.
    closing.afterFrame = [&](Runtime&) { return ++seen < 10; };  // the window closes on the tenth
    EXPECT_EQ(Run("wait 1", closing), ScriptRunner::Outcome::Stop);
    EXPECT_EQ(seen, 10);
}

// Window pixels reach the game as phone-screen points, letterbox bars outside it.
TEST(PointerMapping, FramebufferPointsLandOnThePhoneScreen) {
    // A 1080 x 1920 phone letterboxed into a 1000 x 960 framebuffer: 540 wide, bars of 230.
    const PhoneView view{230, 0, 540, 960, {1080, 1920}};
    struct Case {
        const char* what;
        Vector2 fb, phone;
    };
    // The bar of 230 is taken off x and the rest is scaled by 1080 / 540 = 2. So x 365 becomes 135
    // * 2 = 270, and y 720 becomes 1440. In the left bar, (100 - 230) * 2 = -260: points outside
    // the phone are not clamped to its edge. Both spaces have y growing upwards from the bottom.
    const Case cases[] = {
        {"bottom-left corner", {230, 0}, {0, 0}},
        {"top-right corner", {770, 960}, {1080, 1920}},
        {"centre", {500, 480}, {540, 960}},
        {"near the top, left of centre", {365, 720}, {270, 1440}},
        {"in the left bar", {100, 480}, {-260, 960}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vector2 p = FramebufferToPhone(c.fb, view);
        EXPECT_NEAR(p.x, c.phone.x, 1e-3);
        EXPECT_NEAR(p.y, c.phone.y, 1e-3);
    }
}

}  // namespace
}  // namespace bs::test
