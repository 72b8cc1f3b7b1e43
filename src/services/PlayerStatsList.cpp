// The remote switches' document read from its bytes: no runtime, no download.
#include "services/PlayerStatsList.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/log.h"

namespace bs {
namespace {

// The length of a UTF-8 sequence starting at s[i], or 0 when it is not a valid one;
// `valid` gets how many of its bytes are a valid beginning.
size_t Utf8Sequence(std::string_view s, size_t i, size_t& valid) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // A bad first byte still counts as one, so the decoder moves forward on every round.
    valid = 1;
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // The narrowed second-byte ranges shut out overlong forms (after E0 and F0), surrogates (after
    // ED) and values above U+10FFFF (after F4). C0, C1 and F5 upward can never start a sequence.
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) length = 3, low = 0xA0;
    else if (c == 0xED) length = 3, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) length = 3;
    else if (c == 0xF0) length = 4, low = 0x90;
    else if (c == 0xF4) length = 4, high = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else return 0;
    // For E2 82 41 the second byte fits, so valid becomes 2; 41 does not, so the result is 0 and
    // the decoder replaces E2 82 with one mark, then reads 41 as a letter.
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (b(i + k) < lo || b(i + k) > hi) return 0;
        valid = k + 1;
    }
    return length;
}

}  // namespace

std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t valid = 0;
        size_t length = Utf8Sequence(bytes, i, valid);
        if (length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // These are the UTF-8 bytes of U+FFFD.
            out += "\xEF\xBF\xBD";
            i += valid;
        }
    }
    return out;
}

bool ReadPlayerStatsList(std::string_view text, PlayerStatsList& into) {
    using nlohmann::json;
    auto reject = [](const std::string& why) {
        Log("CheckValue: документ не принят: " + why);
        return false;
    };
    json doc;
    try {
        // With exceptions off, a syntax error comes back as a discarded value, which is tested
        // below.
        doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception& e) {
        return reject(e.what());
    }
    if (doc.is_discarded()) return reject("это не JSON");
    if (!doc.is_object()) return reject("это не объект");
    auto fields = doc.find("fields");
    // Counts as success, and the caller's earlier entries stay in place.
    if (fields == doc.end()) return true;
    if (!fields->is_array()) return reject("\"fields\" не массив");

    // Entries gather in a local list that replaces the caller's only at the end, so a bad third
    // entry cannot leave the first two behind.
    PlayerStatsList read;
    for (const json& entry : *fields) {
        if (!entry.is_object()) return reject("элемент \"fields\" не объект");
        PlayerStats stats;
        const std::pair<const char*, bool*> members[] = {
            {"SendLogPressButton1", &stats.SendLogPressButton1},
            {"SendLogPressButton2", &stats.SendLogPressButton2},
            {"SendLogPressButton3", &stats.SendLogPressButton3},
            {"SendLogPressButton4", &stats.SendLogPressButton4},
        };
        for (auto [name, target] : members) {
            auto m = entry.find(name);
            if (m == entry.end()) continue;
            // Numbers and strings are not converted: a switch given as 1 rejects the whole
            // document.
            if (!m->is_boolean()) return reject(std::string("\"") + name + "\" не логическое значение");
            *target = m->get<bool>();
        }
        read.fields.push_back(stats);
    }
    into = std::move(read);
    return true;
}

}  // namespace bs
