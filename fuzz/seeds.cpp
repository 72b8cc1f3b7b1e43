// Writes seed corpora made by the game's own encoders: seeds DIR fills DIR/<target>/.
// Hand-written seeds (documents, scripts) lie in fuzz/corpus/<target>/ beside these.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "backend/local/KeychainLocal.h"
#include "backend/local/SavedGamesLocal.h"
#include "services/DateCode.h"
#include "services/StarRecord.h"
#include "services/StoredKeys.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

void Put(const fs::path& dir, const std::string& name, const void* bytes, size_t size) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}
template <class Bytes>
void Put(const fs::path& dir, const std::string& name, const Bytes& b) {
    Put(dir, name, b.data(), b.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];

    const float totals[] = {0.0f, 150.0f, 12345.5f, std::numeric_limits<float>::max()};
    for (float total : totals) {
        const auto record = EncodeStarRecord(total);
        const std::string name = std::to_string(static_cast<long long>(std::fmin(total, 1e9f)));
        Put(out / "saved_game", "record-" + name, record);
        SavedGameFile file{"Autosaved", 3600.25, {record.begin(), record.end()}};
        Put(out / "saved_game", "file-" + name, EncodeSavedGameFile(file));
    }
    Put(out / "saved_game", "name", std::string("save639876543210000000"));

    const auto now = std::chrono::system_clock::now();
    const auto codes = {EncodeDateCode(now), EncodeDateCode(now + std::chrono::hours(24)),
                        EncodeDateCode(std::chrono::system_clock::time_point{})};
    int n = 0;
    for (int64_t code : codes) {
        Put(out / "date_code", "text-" + std::to_string(n), DateCodeText(code));
        Put(out / "date_code", "code-" + std::to_string(n++), &code, sizeof code);
    }

    // The keychain as the game fills it: the star total and the ownership flags it mirrors.
    std::map<std::string, std::string, std::less<>> entries{{keys::kLocalSavedCoins, "150.5"}};
    for (int mode = 0; mode < kModeCount; ++mode)
        for (int i = 0; i < kToolCounts[mode]; i += 3) entries[keys::Owned(SceneForMode(mode), i)] = "1";
    entries["odd\tkey\\with\nescapes"] = "a\rvalue\t";
    Put(out / "keychain", "game", EncodeKeychainFile(entries));

    // Any bytes feed the rows' shapes; a few lengths give the first steps somewhere to go.
    for (size_t size : {16u, 64u, 256u}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + size);
        Put(out / "settings_rows", "bytes-" + std::to_string(size), bytes);
    }
    return 0;
}
