// The keychain file: whatever lines it holds, what is kept is written back and read the
// same, with no line lost.
#include "FuzzCheck.h"
#include "backend/local/KeychainLocal.h"

using namespace bs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KeychainFile file = DecodeKeychainFile({data, size});
    FUZZ_CHECK(file.badLines >= 0);
    for (const auto& [key, value] : file.entries) FUZZ_CHECK(!key.empty());

    const std::string text = EncodeKeychainFile(file.entries);
    const KeychainFile again = DecodeKeychainFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    FUZZ_CHECK(again.badLines == 0);
    FUZZ_CHECK(again.entries == file.entries);

    // Any key and value, control bytes and escapes included, survive one line.
    const std::string_view bytes = fuzz::Text(data, size);
    const std::string_view key = bytes.substr(0, size / 2), value = bytes.substr(size / 2);
    const auto entry = DecodeKeychainLine(EncodeKeychainLine(key, value));
    if (key.empty()) {
        FUZZ_CHECK(!entry);
    } else {
        FUZZ_CHECK(entry && entry->first == key && entry->second == value);
    }
    return 0;
}
