#include "services/QRT_iCloudSaved.h"

#include <charconv>
#include <cmath>

#include "platform/keychain.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/Vela_SavedGame.h"

namespace bs {
namespace {

constexpr const char* kReadError = "----------------> Произошла ошибка получения данных от ICloud <---------------";
constexpr const char* kWriteError = "----------------> Произошла ошибка записи данных в ICloud <---------------";

}  // namespace

void QRT_iCloudSaved::Awake() { KeepFirstCopy(*this, Instance); }

void QRT_iCloudSaved::Start() {
    Initialization_CoinsStored();
    Inspection_SavedDataInCloud();
}

void QRT_iCloudSaved::Initialization_CoinsStored() {
    Settings& s = runtime().settings();
    if (!s.HasKey(Local_CountSavedCoins)) s.SetFloat(Local_CountSavedCoins, 0.0f);
}

std::vector<std::string> QRT_iCloudSaved::MirroredKeys() const {
    std::vector<std::string> out;
    for (int i = 0; i < lenght_Islands; ++i) out.push_back(keys::Owned("NewLevels", i));
    for (int i = 0; i < lenght_BuyBt; ++i) out.push_back(keys::IslandBought(i));
    for (int mode = 0; mode < kModeCount; ++mode)
        for (int i = 0; i < kToolCounts[mode]; ++i) out.push_back(keys::Owned(SceneForMode(mode), i));
    return out;
}

std::optional<int32_t> QRT_iCloudSaved::ReadEntry(const std::string& key) {
    Keychain* keychain = runtime().keychain();
    if (!keychain) {
        Log(std::string(kReadError) + "нет связки ключей");
        return std::nullopt;
    }
    KeychainAnswer a = keychain->Get(key);
    if (!a.ok) {
        Log(std::string(kReadError) + a.error);
        return std::nullopt;
    }
    if (a.value.empty()) return 0;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(a.value.data(), a.value.data() + a.value.size(), v);
    if (ec != std::errc() || end != a.value.data() + a.value.size()) {
        // A value that is not ours is replaced like a missing one.
        Log(std::string(kReadError) + "\"" + key + "\" = \"" + a.value + "\" не целое число");
        return 0;
    }
    return v;
}

int32_t QRT_iCloudSaved::ICloud_Read(const std::string& key) { return ReadEntry(key).value_or(0); }

void QRT_iCloudSaved::ICloud_Write(const std::string& key, int32_t value) {
    Keychain* keychain = runtime().keychain();
    if (!keychain) {
        Log(std::string(kWriteError) + "нет связки ключей");
        return;
    }
    KeychainAnswer a = keychain->Set(key, std::to_string(value));
    if (!a.ok) Log(std::string(kWriteError) + a.error);
}

void QRT_iCloudSaved::Inspection_SavedDataInCloud() {
    if (!runtime().keychain()) {
        Log("QRT_iCloudSaved: нет связки ключей, сверка пропущена");
        return;
    }
    Settings& s = runtime().settings();
    for (const std::string& key : MirroredKeys()) {
        auto v = ReadEntry(key);
        if (!v) continue;
        const int32_t stored = s.GetInt(key);
        if (stored != 0 && *v == 0) ICloud_Write(key, 1);
        if (stored == 0 && *v == 1) s.SetInt(key, 1);
    }

    auto v = ReadEntry(MoneyKeyName);
    if (!v) return;  // unreadable: overwriting it could lose the other side's stars
    const int32_t l = cloud::IntegerPart(cloud::LocalTotal(s));
    if (*v != 0) {
        GetValueFromCloud_CoinsStored(static_cast<float>(*v));
        if (*v < l) ICloud_Write(MoneyKeyName, l);
    } else {
        Log("--------- 1  getValue ------> 0 ");
        if (l > 0) ICloud_Write(MoneyKeyName, l);
    }
}

void QRT_iCloudSaved::GetValueFromCloud_CoinsStored(float total) {
    // Stars restored from here reach the saved game at once, not at the next credit.
    if (cloud::MergeOffDeviceTotal(*this, total) && Vela_SavedGame::Instance)
        Vela_SavedGame::Instance->WriteLocalTotal();
}

void QRT_iCloudSaved::MirrorOwnership(Runtime& rt) {
    if (!Instance || !rt.keychain()) return;
    Settings& s = rt.settings();
    // The purchase (stars taken, flag set) is stored first: a keychain ahead of the store
    // would hand the thing back at the next launch with its stars never taken. Unstored,
    // the launch's reconciliation writes the keychain once the store has it.
    if (!s.Commit()) {
        Log("QRT_iCloudSaved: покупка ещё не сохранена, связка ключей обновится при следующем запуске");
        return;
    }
    for (const std::string& key : Instance->MirroredKeys()) {
        if (s.GetInt(key) == 0) continue;
        auto v = Instance->ReadEntry(key);
        if (!v) return;  // unreadable: the launch's reconciliation catches up
        if (*v == 0) Instance->ICloud_Write(key, 1);
    }
}

void QRT_iCloudSaved::UpdateCloudCount() {
    if (!runtime().keychain()) return;
    const int32_t l = cloud::IntegerPart(cloud::LocalTotal(runtime().settings()));
    auto v = ReadEntry(MoneyKeyName);
    if (v && *v < l) ICloud_Write(MoneyKeyName, l);
}

void QRT_iCloudSaved::Buy_CoinsStored(float n) {
    // With the saved game present it takes the credit and updates this copy too, so
    // the stars are paid once whichever copy is asked.
    if (Vela_SavedGame::Instance) {
        Vela_SavedGame::Instance->Buy_CoinsStored(n);
        return;
    }
    if (!std::isfinite(n) || n <= 0) {
        Log("QRT_iCloudSaved: зачисление " + std::to_string(n) + " звёзд отклонено");
        return;
    }
    Settings& s = runtime().settings();
    s.SetFloat(Local_CountSavedCoins, cloud::LocalTotal(s) + n);
    UpdateCloudCount();
    cloud::PayCreditedStars(runtime(), cloud::IntegerPart(n));
}

void QRT_iCloudSaved::Fields(FieldVisitor& v) {
    v.Field("MoneyKeyName", MoneyKeyName);
    v.Field("lenght_Islands", lenght_Islands);
    v.Field("lenght_BuyBt", lenght_BuyBt);
}

}  // namespace bs
