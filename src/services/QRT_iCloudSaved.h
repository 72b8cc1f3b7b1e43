#pragma once
// The keychain copy of credited stars ("countCoins") and of the ownership flags of
// islands and tools, so a reinstall gets them back. At launch both sides are
// reconciled: flags become the union, the larger star total wins. Between launches a
// credit, a restore from the saved game and a purchase reach it at once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "services/StoredKeys.h"

namespace bs {

class QRT_iCloudSaved : public Component {
public:
    static inline InstanceSlot<QRT_iCloudSaved> Instance{"QRT_iCloudSaved"};

    std::string MoneyKeyName = "countCoins";
    std::string Local_CountSavedCoins = keys::kLocalSavedCoins;
    // Mirrored flags: the islands and island flags of every mode, then each mode's tool
    // page. The counts are the keychain's stored format and stay fixed.
    static constexpr int lenght_Islands = kModeCount;
    static constexpr int lenght_BuyBt = kModeCount;
    static constexpr int lenght_Axes = kToolCounts[0];
    static constexpr int lenght_Hammers = kToolCounts[1];
    static constexpr int lenght_Picks = kToolCounts[2];
    static constexpr int lenght_Saws = kToolCounts[3];
    static constexpr int lenght_Bits = kToolCounts[4];
    static constexpr int lenght_Sneakers = kToolCounts[5];
    static constexpr int lenght_Guns = kToolCounts[6];

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void Initialization_CoinsStored();
    // 0 for an empty entry and, with a log line, for any failure.
    int32_t ICloud_Read(const std::string& key);
    void ICloud_Write(const std::string& key, int32_t value);
    void Inspection_SavedDataInCloud();
    void Buy_CoinsStored(float n);
    void GetValueFromCloud_CoinsStored(float total);
    // Raises "countCoins" to the local total when it is below (no payment).
    void UpdateCloudCount();
    // Writes every owned mirrored flag that the keychain lacks, right after a purchase,
    // once the settings hold the purchase. Nothing without the keychain copy.
    static void MirrorOwnership(Runtime& rt);

    // Every mirrored flag key, in reconciliation order.
    std::vector<std::string> MirroredKeys() const;

private:
    // Null when the keychain could not be read: the caller must not overwrite it then.
    std::optional<int32_t> ReadEntry(const std::string& key);
};

}  // namespace bs
