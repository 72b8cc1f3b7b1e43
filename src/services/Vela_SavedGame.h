#pragma once
// The cloud copy of credited stars as a saved game of the game services: read at
// launch and merged (the larger total wins, the difference is paid), written after
// every credit and every restore from the keychain. A total still waiting for a
// confirmed write is retried at the next launch.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/saved_games.h"
#include "platform/scene.h"
#include "services/StarRecord.h"
#include "services/StoredKeys.h"

namespace bs {

class Settings;

// Shared by both off-device copies.
namespace cloud {
// The stored credited total; a value that is not a finite number of 0 or more reads
// as 0 with a log line.
float LocalTotal(Settings& s);
// The whole part of a total, clamped to what an int holds.
int32_t IntegerPart(double total);
// Pays n stars: through the island page's star credit in the menu, else into "Star".
void PayCreditedStars(Runtime& rt, int32_t n);
// The merge: an off-device total above the local one raises it and pays the difference
// once; true when it did. `owner` carries the menu's delayed balance refresh.
bool MergeOffDeviceTotal(Component& owner, double total);
}  // namespace cloud

class Vela_SavedGame : public Component {
public:
    static inline InstanceSlot<Vela_SavedGame> Instance{"Vela_SavedGame"};

    std::string Local_CountSavedCoins = keys::kLocalSavedCoins;
    std::string BuffLocal_CountSavedCoins = keys::kBufLocalSavedCoins;
    int SaveGame_protocolVersion = kStarRecordVersion;
    int length_save = static_cast<int>(kStarRecordLength);
    int local_SaveGame_protocolVersion = 0;
    bool is_buy = false;
    float sum_forWrite = 0;
    std::string autoSaveName = "Autosaved";

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void Initialization_CoinsStored();
    // The launch: creates the local total and reads the saved game.
    void Timer_Start();
    void Buy_CoinsStored(float n);
    std::array<uint8_t, kStarRecordLength> Send_DATA(float total) const;
    void Get_DATA(std::span<const uint8_t> bytes);
    void SavedGameSelected(SelectUIStatus status, const SavedGameMetadata& game);
    void SavedGameLoaded(SavedGameRequestStatus status, const std::vector<uint8_t>& bytes);
    void SavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata& game);
    void DeleteGameData(const std::string& filename);
    void Set_BuffCoinsStored(float v);
    void GetValueFromCloud_CoinsStored(float total);

    // Reads the saved game and merges it; a pending total is written afterwards.
    void ReadFromCloud(const std::string& filename);
    // Writes the local total; before the first successful read it reads first, so a
    // stale device never lowers the cloud copy.
    void SaveToCloud();
    // The local total changed without a credit here (restored from the keychain): it
    // becomes the pending total and is written.
    void WriteLocalTotal();
    bool cloudRead() const { return cloudRead_; }

private:
    enum class Step { Idle, SigningIn, Opening, Transferring };
    // Runs `then` once the player is signed in; false (logged) when that cannot be.
    bool WhenSignedIn(Step& step, std::function<void()> then);
    void OpenForRead(const std::string& filename);

    Step readStep_ = Step::Idle;
    Step writeStep_ = Step::Idle;
    bool cloudRead_ = false;
    bool writeAgain_ = false;
    float writingTotal_ = 0;
    double playedMark_ = 0;  // unscaled seconds already counted as played
};

}  // namespace bs
