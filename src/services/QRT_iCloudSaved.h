#pragma once
// The keychain copy of credited stars ("countCoins") and of the ownership flags of
// islands and tools, so a reinstall gets them back. At launch both sides are
// reconciled: flags become the union, the larger star total wins.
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
    // Mirrored flags: islands and island flags of every mode, then the tool pages.
    int lenght_Islands = kModeCount;
    int lenght_BuyBt = kModeCount;
    int lenght_Axes = 11;
    int lenght_Hammers = 11;
    int lenght_Picks = 10;
    int lenght_Saws = 10;
    int lenght_Bits = 11;
    int lenght_Sneakers = 6;
    int lenght_Guns = 6;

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

    // Every mirrored flag key, in reconciliation order.
    std::vector<std::string> MirroredKeys() const;

private:
    // Null when the keychain could not be read: the caller must not overwrite it then.
    std::optional<int32_t> ReadEntry(const std::string& key);
};

}  // namespace bs
