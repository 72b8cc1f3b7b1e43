/*
 * Writes debug lines to an append-only file, or to standard error while none is open. One mutex
 * guards the file handle and keeps lines from different threads whole. AppendPrivate shares the
 * checked open but not that mutex or handle.
 */
#include "platform/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace bs {
namespace {
std::FILE* logFile = nullptr;
bool quiet = false;
std::mutex logMutex;
}  // namespace

// The type is checked on the open descriptor rather than on the path, so the answer concerns the
// very file that will be written.
int OpenPrivateAppend(const std::string& path, std::string& error) {
    // Non-blocking, so that a FIFO without a reader fails at once instead of waiting.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // With O_NOFOLLOW, open reports a symbolic link at the end of the path as ELOOP.
        error = errno == ELOOP ? path + " is a link" : path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = path + " is not a regular file";
        return -1;
    }
    // Non-blocking mode was wanted only for the open. Setting O_APPEND alone clears it and keeps
    // writes at the end of the file.
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

// A short write counts as a failure and is not retried, so the start of the bytes may already be
// in the file.
bool AppendPrivate(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = OpenPrivateAppend(path, error);
    if (fd < 0) return false;
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n != static_cast<ssize_t>(bytes.size())) error = path + ": " + (n < 0 ? std::strerror(errno) : "short write");
    const bool closed = close(fd) == 0;
    return closed && n == static_cast<ssize_t>(bytes.size());
}

void DebugLog::OpenFile(const std::string& path) {
    std::lock_guard lock(logMutex);
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
    std::string error;
    int fd = OpenPrivateAppend(path, error);
    std::string removedLink;
    struct stat st {};
    // Only a symbolic link is removed, and the open is then tried once more. unlink takes away the
    // link itself and leaves its target alone.
    if (fd < 0 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && unlink(path.c_str()) == 0) {
        // A planted link would send the log elsewhere; without it the log starts afresh.
        removedLink = "log: " + path + " was a link; removed the link and started a fresh log";
        fd = OpenPrivateAppend(path, error);
    }
    if (fd >= 0) logFile = fdopen(fd, "a");
    // On success the stream owns the descriptor and fclose releases it; when fdopen fails it must
    // be closed here.
    if (fd >= 0 && !logFile) close(fd);
    if (!logFile) {
        // Printed directly because logMutex is already held: going through Write would lock it a
        // second time.
        const std::string line = "log: cannot write the log file (" + error + "); debug lines go to standard error";
        if (!quiet) std::fprintf(stderr, "%s\n", line.c_str());
        return;
    }
    if (!removedLink.empty()) {
        std::fprintf(logFile, "%s\n", removedLink.c_str());
        std::fflush(logFile);
    }
}

void DebugLog::CloseFile() {
    std::lock_guard lock(logMutex);
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
}

void DebugLog::SetQuiet(bool q) { quiet = q; }

namespace {
// The caller must hold logMutex. Flushing after each line hands it to the system at once, so it
// survives a crash of the program.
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
