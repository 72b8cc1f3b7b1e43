/*
 * Opens the debug log on a file for the object's lifetime and answers every query by reading that
 * file again from its start. Mark() stores only a line count, and Recent() and RecentCount() skip
 * that many lines.
 */
#pragma once
// Reads back what the game wrote to the debug log while it is open.
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace bs::test {

class LogCapture {
public:
    explicit LogCapture(std::string path) : path_(std::move(path)) { DebugLog::OpenFile(path_); }
    ~LogCapture() { DebugLog::CloseFile(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Lines written since the last Mark().
    std::vector<std::string> Recent() const {
        auto all = Lines();
        // The clamp keeps the start inside the vector: a mark of 5 against a file that now holds 3
        // lines gives an empty result.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    void Mark() { mark_ = Lines().size(); }
    int RecentCount(std::string_view part) const {
        int n = 0;
        for (auto& l : Recent())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }

private:
    std::string path_;
    size_t mark_ = 0;
};

}  // namespace bs::test
