#pragma once
// The debug log: UTF-8 lines to a log file in the data folder once it is known (to
// standard error before that). What the program tells its user goes to standard error
// as well.
#include <string>
#include <string_view>

namespace bs {

class DebugLog {
public:
    // Opens (appending) the log file, created for the user alone; lines before this go
    // to standard error only. A link in its place is removed, never followed; anything
    // else that is not a regular file is left alone and the lines stay on standard error.
    static void OpenFile(const std::string& path);
    static void CloseFile();
    // Silences standard error (tests that expect noise); the file still gets every line.
    static void SetQuiet(bool quiet);
    static void Write(std::string_view line);
    // A message for the user: standard error, and the log file when one is open.
    static void Report(std::string_view line);
};

// Opens `path` to append to, creating it with mode 0600; a link, a FIFO or anything else
// that is not a regular file is refused. A descriptor, or -1 with `error` set.
int OpenPrivateAppend(const std::string& path, std::string& error);
// Appends `bytes` to such a file in one write; false with `error` set.
bool AppendPrivate(const std::string& path, std::string_view bytes, std::string& error);

inline void Log(std::string_view line) { DebugLog::Write(line); }
inline void Report(std::string_view line) { DebugLog::Report(line); }

}  // namespace bs
