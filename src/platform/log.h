#pragma once
// The debug log: UTF-8 lines to standard error and, once a data folder is known, to a
// log file in it.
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
};

inline void Log(std::string_view line) { DebugLog::Write(line); }

}  // namespace bs
