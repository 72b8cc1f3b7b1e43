// Under the sanitizers the leak suppressions cover the system's libraries only: a leak of
// our own is still found.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bs {
namespace {

// The block's only trace: LeakSanitizer sees no pointer to it.
uintptr_t hiddenBlock = 0;
constexpr uintptr_t kMask = 0x5a5a5a5a5a5a5a5aULL;

[[gnu::noinline]] void LeakOnPurposeInOurCode() {
    char* block = new char[4321];
    block[0] = 1;
    hiddenBlock = reinterpret_cast<uintptr_t>(block) ^ kMask;
}

TEST(LeakCheck, OurOwnLeakIsStillReportedWithTheSuppressionsInForce) {
    const char* options = std::getenv("LSAN_OPTIONS");
    ASSERT_TRUE(options && std::string(options).find("lsan.supp") != std::string::npos)
        << "the sanitizer build's tests run with the repository's leak suppressions";
    const std::string reportPath = (std::filesystem::temp_directory_path() / "beltsmash-leakcheck.txt").string();
    LeakOnPurposeInOurCode();
    // The report goes to standard error: caught in a file for the length of the check.
    std::fflush(stderr);
    const int savedErr = dup(2);
    const int file = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    const int found = __lsan_do_recoverable_leak_check();
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(file);
    delete[] reinterpret_cast<char*>(hiddenBlock ^ kMask);
    std::ifstream in(reportPath);
    const std::string report(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(reportPath);
    EXPECT_NE(found, 0) << report;
    EXPECT_NE(report.find("4321 byte(s)"), std::string::npos) << report;
    EXPECT_NE(report.find("LeakOnPurposeInOurCode"), std::string::npos) << report;
}

}  // namespace
}  // namespace bs
#endif
