// The saved-game file as it lies in the folder, the star record inside it, and the
// file name a game's name becomes.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "backend/local/SavedGamesLocal.h"
#include "services/StarRecord.h"

using namespace bs;

namespace {

void CheckRecord(std::span<const uint8_t> bytes) {
    const StarRecordDecoded d = DecodeStarRecord(bytes);
    FUZZ_CHECK(d.record.has_value() == (d.error == StarRecordError::None));
    if (!d.record) return;
    // A record read back is written the same, bit for bit, NaN payloads included.
    const auto again = EncodeStarRecord(d.record->total);
    FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CheckRecord(bytes);

    if (auto file = DecodeSavedGameFile(bytes)) {
        FUZZ_CHECK(std::isfinite(file->playedSeconds) && file->playedSeconds >= 0);
        const std::vector<uint8_t> again = EncodeSavedGameFile(*file);
        FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
        CheckRecord(file->data);
    }

    // No name may reach outside the folder, and two names never share a file.
    const std::string_view name = fuzz::Text(data, size);
    if (auto file = SavedGameFileName(name)) {
        FUZZ_CHECK(!name.empty() && name.size() <= kMaxSavedGameName);
        FUZZ_CHECK(file->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_%") ==
                   std::string::npos);
        std::string back;
        for (size_t i = 0; i < file->size(); ++i) {
            if ((*file)[i] != '%') {
                back += (*file)[i];
                continue;
            }
            FUZZ_CHECK(i + 2 < file->size());
            back += static_cast<char>(std::stoi(file->substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        FUZZ_CHECK(back == name);
    } else {
        FUZZ_CHECK(name.empty() || name.size() > kMaxSavedGameName);
    }
    return 0;
}
