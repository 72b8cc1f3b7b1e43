// The game's command line.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/Driver.h"
#include "app/desktop/Desktop.h"
#include "platform/time.h"

namespace {

// Printed on stdout for --help and on stderr after each complaint. The limits it states, such as
// the seed range, are enforced separately in Parse, so a changed option or limit has to be edited
// in both places.
constexpr const char* kUsage =
    "usage: beltsmash [--headless] [--data-dir DIR] [--seed N] [--scene NAME] [--script FILE|-]\n"
    "                 [--autoplay SECONDS] [--explore SECONDS] [--dump] [--now TIME] [--screen WxH]\n"
    "                 [--demo] [--uncapped] [--measure-frames N] [--trace-items]\n"
    "  --headless       run without a window, a fixed frame of 1/60 s, as fast as possible\n"
    "  --data-dir DIR   settings and log folder (default $XDG_DATA_HOME/beltsmash or\n"
    "                   ~/.local/share/beltsmash); created if missing, the user's only,\n"
    "                   and used by one copy of the game at a time\n"
    "  --seed N         random seed, 0 to 2^64-1 (default: a fresh one, printed on stderr)\n"
    "  --scene NAME     start in NAME with the application-wide components, not at consent\n"
    "  --script FILE    commands, one a line; '-' reads them from standard input as they come\n"
    "  --autoplay S     after the script, a simple player plays S seconds\n"
    "  --explore S      (always headless) a random player goes everywhere for S seconds of game time\n"
    "                   with the fairness checks; prints what it visited and every violation,\n"
    "                   exit code 1 on a violation\n"
    "  --dump           print one JSON dump when the run ends\n"
    "  --now TIME       fix the local clock at an ISO 8601 moment, e.g. 2026-12-18T00:00:00Z,\n"
    "                   from 1900-01-01 up to (not including) 2200-01-01 UTC\n"
    "  --screen WxH     screen size in pixels (default 1080x1920)\n"
    "  --demo           a visit of the menu and of every mode, each played by the simple\n"
    "                   player, with a screenshot of each in ./screenshots/ and a summary;\n"
    "                   the default when there is no display and nothing else to play\n"
    "  --uncapped       no 60 fps cap and no vsync (benchmarks)\n"
    "  --measure-frames N  after the script and autoplay, time N frames drawn by the player\n"
    "                   and print the medians\n"
    "  --trace-items    during the autoplay, print the items on the belt each game second\n"
    "Without --headless the game opens a 540 x 960 window (F3 frame rate, F11 fullscreen,\n"
    "F12 screenshot into DATA/screenshots/, Escape back); with no DISPLAY or\n"
    "WAYLAND_DISPLAY, or with SDL_VIDEODRIVER=offscreen, it draws offscreen.\n";

// What Parse fills in and main acts on. Whether a seed was given needs its own flag because 0 is a
// valid seed, so no value of options.seed could mean that none was given.
struct CommandLine {
    bs::DriverOptions options;
    bs::DesktopOptions desktop;
    bool headless = false;
    bool seeded = false;
    bool help = false;
};

// Prints the reason first and the whole usage after it. It does not end the program: the caller
// returns false, and main turns that into the usage exit code.
void Complain(const std::string& why) {
    std::fprintf(stderr, "beltsmash: %s\n%s", why.c_str(), kUsage);
}

// Succeeds only when the whole text is one number that fits Int. "12x" stops at the x, so the end
// pointer differs and the answer is null; "+5", " 5" and an empty text fail too, as does "-1" for
// an unsigned type or a value past its range.
template <class Int>
std::optional<Int> ParseInteger(std::string_view s) {
    Int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Splits at the first x, so "1080x1920" gives 1080 and 1920, while "10x20x30" leaves "20x30" as
// the height and fails. Zero and negative sizes are refused, which keeps both sides at 1 or more.
std::optional<bs::Vector2> ParseScreen(std::string_view s) {
    size_t x = s.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = ParseInteger<int>(s.substr(0, x));
    auto h = ParseInteger<int>(s.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return bs::Vector2{static_cast<float>(*w), static_cast<float>(*h)};
}

// Works out the path without creating anything. The order is XDG_DATA_HOME, then HOME, then a
// folder relative to the working directory, and that last choice is announced on stderr because
// the user would not expect it.
std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/beltsmash";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/beltsmash";
    std::fprintf(stderr, "beltsmash: neither XDG_DATA_HOME nor HOME is set; using ./beltsmash-data\n");
    return "beltsmash-data";
}

// False with a message on a bad command line.
bool Parse(int argc, char** argv, CommandLine& cl) {
    bool dataDirGiven = false;
    // Options are taken left to right and a repeated one overwrites the earlier value: "--seed 1
    // --seed 2" runs with 2.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Only long options are split, and at the first equals sign: "--seed=5" becomes the name
        // --seed with the value 5, and "--data-dir=a=b" keeps "a=b" as its value.
        if (arg.starts_with("--")) {
            size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        // Fetches the option's value: the part after the equals sign, or else the next argument,
        // which it consumes by moving i on. Call it once per option, or a second argument is
        // swallowed. The next argument is taken whatever it looks like, which is what lets
        // "--script -" work.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        // Sets a switch, and refuses one written with a value, so "--dump=1" is an error instead
        // of being read as plain --dump.
        auto flag = [&](bool& target) {
            if (inlineValue) {
                Complain(std::string(name) + " takes no value");
                return false;
            }
            target = true;
            return true;
        };
        // Returns false every time, so that a branch can complain and leave Parse in one
        // statement.
        auto missing = [&] {
            Complain(std::string(name) + " needs a value");
            return false;
        };

        // Help is only noted here. Parsing goes on, so a bad option later in the line still ends
        // in a complaint and not in the help text.
        if (name == "--help" || name == "-h") {
            if (!flag(cl.help)) return false;
        } else if (name == "--headless") {
            if (!flag(cl.headless)) return false;
        } else if (name == "--dump") {
            if (!flag(cl.options.dumpAtEnd)) return false;
        } else if (name == "--demo") {
            if (!flag(cl.desktop.demo)) return false;
        } else if (name == "--uncapped") {
            if (!flag(cl.desktop.uncapped)) return false;
        } else if (name == "--trace-items") {
            if (!flag(cl.desktop.traceItems)) return false;
        } else if (name == "--measure-frames") {
            auto v = value();
            if (!v) return missing();
            auto n = ParseInteger<int>(*v);
            if (!n || *n <= 0 || *n > 1000000) {
                Complain("--measure-frames " + std::string(*v) + " is not a number of frames from 1 to 1000000");
                return false;
            }
            cl.desktop.measureFrames = *n;
        } else if (name == "--data-dir") {
            auto v = value();
            if (!v) return missing();
            // An empty value can arrive as "--data-dir=" or as an empty quoted argument; both
            // count as given, so they need a test apart from the missing value above.
            if (v->empty()) {
                Complain("--data-dir must not be empty");
                return false;
            }
            cl.options.dataDir = std::string(*v);
            dataDirGiven = true;
        } else if (name == "--seed") {
            auto v = value();
            if (!v) return missing();
            // Parsed as unsigned 64 bits, so a minus sign and 2^64 itself are both refused, not
            // wrapped round.
            auto seed = ParseInteger<uint64_t>(*v);
            if (!seed) {
                Complain("--seed " + std::string(*v) + " is not a whole number from 0 to 2^64-1");
                return false;
            }
            cl.options.seed = *seed;
            cl.seeded = true;
        } else if (name == "--scene") {
            auto v = value();
            if (!v) return missing();
            cl.options.scene = std::string(*v);
        } else if (name == "--script") {
            auto v = value();
            if (!v) return missing();
            if (v->empty()) {
                Complain("--script needs a file, or - for standard input");
                return false;
            }
            cl.options.scriptPath = std::string(*v);
        } else if (name == "--now") {
            auto v = value();
            if (!v) return missing();
            // Says which of the three complaints below fits: a day that does not exist, a moment
            // outside the clock's range, or text that is no moment at all.
            bs::IsoMomentError why = bs::IsoMomentError::None;
            auto moment = bs::ParseIsoMoment(std::string(*v).c_str(), &why);
            if (!moment) {
                const std::string given = "--now " + std::string(*v);
                if (why == bs::IsoMomentError::NoSuchDate)
                    Complain(given + " names a day the calendar does not have");
                else if (why == bs::IsoMomentError::OutOfRange)
                    Complain(given + " is outside the clock's range, " + std::to_string(bs::kClockFirstYear) +
                             "-01-01T00:00:00Z up to (not including) " + std::to_string(bs::kClockEndYear) +
                             "-01-01T00:00:00Z");
                else
                    Complain(given + " is not an ISO 8601 moment such as 2026-12-18T00:00:00Z");
                return false;
            }
            cl.options.now = *moment;
        } else if (name == "--autoplay" || name == "--explore") {
            auto v = value();
            if (!v) return missing();
            std::string text(*v);
            char* end = nullptr;
            double seconds = std::strtod(text.c_str(), &end);
            // The empty text needs its own test: strtod then leaves end at the terminator, which
            // looks like a fully read number. strtod also accepts "inf" and "nan", hence the
            // finite check.
            if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e7) {
                Complain(std::string(name) + " " + text + " is not a number of seconds");
                return false;
            }
            if (name == "--autoplay")
                cl.options.autoplaySeconds = static_cast<float>(seconds);
            else
                cl.options.exploreSeconds = seconds;
        } else if (name == "--screen") {
            auto v = value();
            if (!v) return missing();
            auto screen = ParseScreen(*v);
            if (!screen) {
                Complain("--screen " + std::string(*v) + " is not WIDTHxHEIGHT in pixels, such as 1080x1920");
                return false;
            }
            cl.options.screen = *screen;
        } else {
            Complain("unknown option " + std::string(arg));
            return false;
        }
    }
    // The default is worked out only now, so that its notice about missing variables does not
    // appear when the user named a folder.
    if (!dataDirGiven) cl.options.dataDir = DefaultDataDir();
    return true;
}

}  // namespace

// Settles the seed before choosing a front end, so windowed and headless runs get it the same way,
// and returns the front end's result as the exit code.
int main(int argc, char** argv) {
    CommandLine cl;
    if (!Parse(argc, argv, cl)) return bs::kExitUsage;
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return bs::kExitOk;
    }
    if (!cl.seeded) {
        std::random_device entropy;
        // Each draw gives 32 bits: the first fills the upper half and the second the lower. The
        // seed is then printed so that the run can be repeated with --seed, and on stderr so that
        // it stays out of the run's output.
        cl.options.seed = (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
        std::fprintf(stderr, "beltsmash: seed %llu\n", static_cast<unsigned long long>(cl.options.seed));
    }

    // The one place that picks the front end.
    // The explorer is a headless tool: it needs no window.
    if (cl.headless || cl.options.exploreSeconds) {
        // Only the driver options go to this front end; what was set in cl.desktop, such as --demo
        // or --measure-frames, has no effect on a headless run.
        cl.options.screenshot = bs::MakeOffscreenScreenshotHook();
        return bs::RunDriver(cl.options, std::cin, std::cout);
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    cl.desktop.offscreen = driver && std::string_view(driver) == "offscreen";
    if (!bs::HasDisplay() && !cl.desktop.offscreen) {
        cl.desktop.offscreen = true;
        // With no display a bare command plays the demo, while "--autoplay 30" just draws its own
        // run offscreen. --trace-items alone does not count as something to play.
        bool somethingToPlay = !cl.options.scriptPath.empty() || cl.options.autoplaySeconds ||
                               cl.desktop.measureFrames > 0;
        if (!cl.desktop.demo && !somethingToPlay) cl.desktop.demo = true;
        std::fprintf(stderr, "beltsmash: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); %s offscreen\n",
                     cl.desktop.demo ? "playing the demo" : "drawing");
    }
    return bs::RunDesktop(cl.options, cl.desktop, std::cin, std::cout);
}
