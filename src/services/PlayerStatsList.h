#pragma once
// The remote switches' document as text: what an entry of it holds and how it is read.
#include <string>
#include <string_view>
#include <vector>

namespace bs {

struct PlayerStats {
    bool SendLogPressButton1 = false;
    bool SendLogPressButton2 = false;
    bool SendLogPressButton3 = false;
    bool SendLogPressButton4 = false;
};

struct PlayerStatsList {
    std::vector<PlayerStats> fields;
};

// Fills `into` from a document's text; a member it lacks keeps its value ("fields"), a
// switch an entry lacks is false. False with a log line, and `into` untouched, for text
// that is not such a document. Takes any bytes.
bool ReadPlayerStatsList(std::string_view text, PlayerStatsList& into);

// The bytes as UTF-8 text: each invalid sequence becomes U+FFFD.
std::string DecodeUtf8(std::string_view bytes);

}  // namespace bs
