#pragma once
// The debug log: UTF-8 lines to a log file in the data folder once it is known (to
// standard error before that). What the program tells its user goes to standard error
// as well.
#include <string>
#include <string_view>

namespace bs {

class DebugLog {
public:
    // Opens (appending) the log file; lines before this go to standard error only.
    static void OpenFile(const std::string& path);
    static void CloseFile();
    // Silences standard error (tests that expect noise); the file still gets every line.
    static void SetQuiet(bool quiet);
    static void Write(std::string_view line);
    // A message for the user: standard error, and the log file when one is open.
    static void Report(std::string_view line);
};

inline void Log(std::string_view line) { DebugLog::Write(line); }
inline void Report(std::string_view line) { DebugLog::Report(line); }

}  // namespace bs
