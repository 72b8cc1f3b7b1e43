#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace bs {
namespace {
std::FILE* logFile = nullptr;
bool quiet = false;
std::mutex logMutex;
}  // namespace

void DebugLog::OpenFile(const std::string& path) {
    std::lock_guard lock(logMutex);
    if (logFile) std::fclose(logFile);
    logFile = std::fopen(path.c_str(), "a");
}

void DebugLog::CloseFile() {
    std::lock_guard lock(logMutex);
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
}

void DebugLog::SetQuiet(bool q) { quiet = q; }

namespace {
void WriteLine(std::string_view line, bool toStderr) {
    if (toStderr && !quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (logFile) {
        std::fwrite(line.data(), 1, line.size(), logFile);
        std::fputc('\n', logFile);
        std::fflush(logFile);
    }
}
}  // namespace

void DebugLog::Write(std::string_view line) {
    std::lock_guard lock(logMutex);
    // A normal run prints only what its user asked for: debug lines go to the file.
    WriteLine(line, logFile == nullptr);
}

void DebugLog::Report(std::string_view line) {
    std::lock_guard lock(logMutex);
    WriteLine(line, true);
}

}  // namespace bs
