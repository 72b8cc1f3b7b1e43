// The saved-game file's bytes and a game's file name: no folder, no runtime.
#include "backend/local/SavedGamesLocal.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace bs {
namespace {

// A record is the magic, a version byte, the description's size and bytes, the playtime as the 8
// bytes of a double, then the data's size and bytes; sizes take 4 bytes, low byte first. Encoder
// and decoder must change together, and a new layout needs a new kFileVersion, since the decoder
// refuses every other value.
constexpr char kMagic[4] = {'B', 'S', 'S', 'G'};
constexpr uint8_t kFileVersion = 1;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads little-endian fields off the front of the bytes; every read checks what is left.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : b_(bytes) {}
    bool Take(size_t n, std::span<const uint8_t>& out) {
        // at_ never passes the size, so this subtraction cannot wrap, whereas at_ + n could for a
        // huge n. A refused read moves nothing.
        if (b_.size() - at_ < n) return false;
        out = b_.subspan(at_, n);
        at_ += n;
        return true;
    }
    bool U32(uint32_t& v) {
        std::span<const uint8_t> s;
        if (!Take(4, s)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{s[i]} << (8 * i);
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi)) return false;
        v = uint64_t{hi} << 32 | lo;
        return true;
    }
    bool AtEnd() const { return at_ == b_.size(); }

private:
    std::span<const uint8_t> b_;
    size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeSavedGameFile(const SavedGameFile& file) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kFileVersion);
    PutU32(out, static_cast<uint32_t>(file.description.size()));
    out.insert(out.end(), file.description.begin(), file.description.end());
    // The double travels as its bit pattern and so comes back exactly: 1.0 is 0x3FF0000000000000,
    // written as the low half 0 and then the high half 0x3FF00000.
    const uint64_t played = std::bit_cast<uint64_t>(file.playedSeconds);
    PutU32(out, static_cast<uint32_t>(played));
    PutU32(out, static_cast<uint32_t>(played >> 32));
    PutU32(out, static_cast<uint32_t>(file.data.size()));
    out.insert(out.end(), file.data.begin(), file.data.end());
    return out;
}

std::optional<SavedGameFile> DecodeSavedGameFile(std::span<const uint8_t> bytes) {
    Reader r(bytes);
    std::span<const uint8_t> magic, version, description, data;
    uint32_t descriptionSize = 0, dataSize = 0;
    uint64_t played = 0;
    if (!r.Take(4, magic) || !std::equal(magic.begin(), magic.end(), std::begin(kMagic))) return std::nullopt;
    if (!r.Take(1, version) || version[0] != kFileVersion) return std::nullopt;
    if (!r.U32(descriptionSize) || !r.Take(descriptionSize, description)) return std::nullopt;
    // Bytes left over after the data also make the file invalid, so a record is taken whole or not
    // at all.
    if (!r.U64(played) || !r.U32(dataSize) || !r.Take(dataSize, data) || !r.AtEnd()) return std::nullopt;
    SavedGameFile file;
    file.playedSeconds = std::bit_cast<double>(played);
    // A NaN let through would make every playtime comparison between versions false.
    if (!std::isfinite(file.playedSeconds) || file.playedSeconds < 0) return std::nullopt;
    file.description.assign(description.begin(), description.end());
    file.data.assign(data.begin(), data.end());
    return file;
}

// Each byte outside letters, digits, '-' and '_' becomes '%' and two hex digits: "a.b/c" gives
// "a%2Eb%2Fc". No slash or dot is left, so the file stays in its folder and cannot look like a
// ".conflict-" version; and as '%' itself becomes "%25", two names never give the same result.
std::optional<std::string> SavedGameFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSavedGameName) return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace bs
