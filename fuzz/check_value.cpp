// The remote switches' document: its bytes made UTF-8 text, then read as the game does.
#include "FuzzCheck.h"
#include "services/PlayerStatsList.h"

using namespace bs;

namespace {

bool Same(const PlayerStatsList& a, const PlayerStatsList& b) {
    if (a.fields.size() != b.fields.size()) return false;
    for (size_t i = 0; i < a.fields.size(); ++i) {
        const PlayerStats &x = a.fields[i], &y = b.fields[i];
        if (x.SendLogPressButton1 != y.SendLogPressButton1 || x.SendLogPressButton2 != y.SendLogPressButton2 ||
            x.SendLogPressButton3 != y.SendLogPressButton3 || x.SendLogPressButton4 != y.SendLogPressButton4)
            return false;
    }
    return true;
}

void Read(std::string_view text) {
    // What an earlier document left: a refused document must not touch it.
    PlayerStatsList before;
    before.fields = {{true, false, true, false}, {false, true, false, true}};
    PlayerStatsList into = before;
    if (!ReadPlayerStatsList(text, into)) FUZZ_CHECK(Same(into, before));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::Text(data, size);
    const std::string text = DecodeUtf8(bytes);
    // Text that is already UTF-8 stays as it is; each bad byte costs at most U+FFFD.
    FUZZ_CHECK(DecodeUtf8(text) == text);
    FUZZ_CHECK(text.size() <= 3 * size);
    Read(text);
    Read(bytes);  // the reader takes any bytes, not only decoded ones
    return 0;
}
