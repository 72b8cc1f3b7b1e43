/*
 * Credits stars, keeps their running total in the settings and mirrors that total to a saved game
 * of the game services. The launch read merges the cloud total into the local one and pays out
 * only the difference; writes are held back until such a read has succeeded. Reading and writing
 * each run through their own step, from idle through sign-in and opening to transfer, and
 * callbacks check that step to ignore late or repeated answers. A second stored total marks what
 * still awaits a confirmed write. The keychain copy shares the merge and payment helpers.
 */
#include "services/Vela_SavedGame.h"

#include <cmath>
#include <limits>

#include "ads/My_GoogleAnalytics.h"
#include "menu/BuyIslandsController.h"
#include "menu/MainMenuController.h"
#include "platform/game_services.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "services/DateCode.h"
#include "services/QRT_iCloudSaved.h"
#include "services/StarBank.h"

namespace bs {

namespace cloud {

// An unusable total counts as 0 for the caller, but the stored value is left as it is until a
// later credit or merge overwrites it.
float LocalTotal(Settings& s) {
    float l = s.GetFloat(keys::kLocalSavedCoins, 0.0f);
    if (std::isfinite(l) && l >= 0) return l;
    Log("Облако: сохранённый итог \"local_savedCoins\" = " + std::to_string(l) + " недопустим, считаю 0");
    return 0.0f;
}

// Cuts the fraction towards zero, so 12.9 gives 12 and -3.7 gives -3. The limits come before the
// cast because an out-of-range conversion is undefined.
int32_t IntegerPart(double total) {
    if (std::isnan(total)) return 0;
    if (total >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (total <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(total);
}

// Pays through exactly one route: the menu's island controller when it is present in the main
// menu, otherwise the bank directly. Calling both would risk paying the same credit twice.
void PayCreditedStars(Runtime& rt, int32_t n) {
    if (rt.activeSceneName() == kMainMenuSceneName && BuyIslandsController::Instance) {
        BuyIslandsController::Instance->AddStarsButton(n, StarFlow::Credited);
        return;
    }
    StarBank::Add(rt, n, StarFlow::Credited);
}

// Raises the local total to a larger off-device one and pays the whole-star difference. With 100
// stored locally and 160 arriving, 160 is stored and 60 are paid; a second 160 is no longer
// larger, so it pays nothing and returns false. Callers use the true result to pass the raised
// total on to the other copy.
bool MergeOffDeviceTotal(Component& owner, double total) {
    Runtime& rt = owner.runtime();
    Settings& s = rt.settings();
    if (!std::isfinite(total)) {
        Log("Облако: итог звёзд вне устройства не число (" + std::to_string(total) + "), отклонён");
        return false;
    }
    const float l = LocalTotal(s);
    if (!(total > l)) return false;
    // The local total is a float; a total beyond it is clamped rather than made infinite.
    const float v = static_cast<float>(std::min<double>(total, std::numeric_limits<float>::max()));
    s.SetFloat(keys::kLocalSavedCoins, v);
    const int32_t d = IntegerPart(static_cast<double>(v) - static_cast<double>(l));
    if (rt.activeSceneName() == kMainMenuSceneName && BuyIslandsController::Instance) {
        BuyIslandsController::Instance->AddStarsButton(d, StarFlow::Restored);
        Log("--- data gets 1----");
    } else if (rt.activeSceneName() == kMainMenuSceneName) {
        StarBank::Add(rt, d, StarFlow::Restored);
        Log("--- data gets 111 ----");
        Runtime* r = &rt;
        // The balance is already paid; only the display waits three seconds. The scene and the
        // controller are looked up again then, because the player may have left the menu
        // meanwhile.
        owner.Invoke("RefreshStarBalance", 3.0f, [r] {
            if (r->activeSceneName() == kMainMenuSceneName && MainMenuController::Instance)
                MainMenuController::Instance->UpdateStarValues();
        });
    } else {
        StarBank::Add(rt, d, StarFlow::Restored);
        Log("--- data gets 2----");
    }
    if (My_GoogleAnalytics::Instance) My_GoogleAnalytics::Instance->Return_CoinsOnCloud();
    return true;
}

}  // namespace cloud

void Vela_SavedGame::Awake() { KeepFirstCopy(*this, Instance); }

void Vela_SavedGame::Start() { Timer_Start(); }

void Vela_SavedGame::Initialization_CoinsStored() {
    Settings& s = runtime().settings();
    if (!s.HasKey(Local_CountSavedCoins)) s.SetFloat(Local_CountSavedCoins, 0.0f);
}

void Vela_SavedGame::Timer_Start() {
    Initialization_CoinsStored();
    ReadFromCloud(autoSaveName);
}

// Takes a new credit: raises the total, marks it as pending, pays the stars and then updates both
// off-device copies. The total is stored before those updates because each of them reads it back
// from the settings.
void Vela_SavedGame::Buy_CoinsStored(float n) {
    if (!std::isfinite(n) || n <= 0) {
        Log("Vela_SavedGame: зачисление " + std::to_string(n) + " звёзд отклонено");
        return;
    }
    Settings& s = runtime().settings();
    const float total = cloud::LocalTotal(s) + n;
    s.SetFloat(Local_CountSavedCoins, total);
    // Holds the full total, not just this credit: 20 stars on top of 100 leave 120 pending.
    Set_BuffCoinsStored(total);
    sum_forWrite = total;
    is_buy = true;
    cloud::PayCreditedStars(runtime(), cloud::IntegerPart(n));
    // The keychain copy follows without a second payment.
    if (QRT_iCloudSaved::Instance) QRT_iCloudSaved::Instance->UpdateCloudCount();
    SaveToCloud();
}

std::array<uint8_t, kStarRecordLength> Vela_SavedGame::Send_DATA(float total) const { return EncodeStarRecord(total); }

// Merges a record's total when it decodes to a finite number. A refused record, an empty one
// included, is only logged, so the caller still counts the read as done and can write a sound
// record afterwards.
void Vela_SavedGame::Get_DATA(std::span<const uint8_t> bytes) {
    StarRecordDecoded decoded = DecodeStarRecord(bytes);
    if (!decoded.record) {
        Log("<<<<<<<<<<<<<< ОШИБКА РАСПАКОВКИ  ( 'A' )  Нету совпадения в IF >>>>>>>>>>>>>>>");
    } else {
        local_SaveGame_protocolVersion = decoded.record->version;
        const float total = decoded.record->total;
        Log("<<<<<<<<<<<<<< МЫ получили данные о сохраненной игре  >>>>>>>>>>>>>>>" + std::to_string(total));
        if (std::isfinite(total))
            GetValueFromCloud_CoinsStored(total);
        else
            Log("<<<<<<<<<<<<<< ОШИБКА РАСПАКОВКИ  ( 'A' ) итог не число: " + std::to_string(total) +
                " >>>>>>>>>>>>>>>");
    }
    // Runs for a refused record too, so the pending total exists after any completed read.
    Settings& s = runtime().settings();
    if (!s.HasKey(BuffLocal_CountSavedCoins)) s.SetFloat(BuffLocal_CountSavedCoins, 0.0f);
}

// Passes on only a merge that raised the total. UpdateCloudCount writes the keychain without
// paying or calling back here, so the two copies cannot set each other off in a loop.
void Vela_SavedGame::GetValueFromCloud_CoinsStored(float total) {
    // Stars restored from here reach the keychain copy at once.
    if (cloud::MergeOffDeviceTotal(*this, total) && QRT_iCloudSaved::Instance)
        QRT_iCloudSaved::Instance->UpdateCloudCount();
}

void Vela_SavedGame::WriteLocalTotal() {
    // Pending until a write is confirmed, so a failed one goes out at the next launch.
    Set_BuffCoinsStored(cloud::LocalTotal(runtime().settings()));
    SaveToCloud();
}

void Vela_SavedGame::Set_BuffCoinsStored(float v) { runtime().settings().SetFloat(BuffLocal_CountSavedCoins, v); }

// Runs the given step at once when signed in, otherwise after a successful sign-in. False means
// that the services are absent and nothing was started; true does not promise that the sign-in
// will succeed. The step passed in must be a member of this object, since the callback keeps a
// pointer to it.
bool Vela_SavedGame::WhenSignedIn(Step& step, std::function<void()> then) {
    GameServices* services = runtime().gameServices();
    if (!runtime().savedGames() || !services) {
        Log("Vela_SavedGame: нет сохранений игровых сервисов, облачная копия звёзд не обновляется");
        return false;
    }
    if (services->IsAuthenticated()) {
        then();
        return true;
    }
    step = Step::SigningIn;
    Ref<Vela_SavedGame> self(this);
    Step* stepPtr = &step;
    services->Authenticate([self, stepPtr, then](bool ok) {
        // A repeated sign-in answer finds the flow moved on.
        if (!self || *stepPtr != Step::SigningIn) return;
        if (!ok) {
            *stepPtr = Step::Idle;
            Log("Vela_SavedGame: вход в игровые сервисы не удался, облачная копия звёзд ждёт");
            return;
        }
        then();
    });
    return true;
}

// One read at a time: a request made during sign-in, opening or transfer is dropped, as the read
// under way will deliver its result.
void Vela_SavedGame::ReadFromCloud(const std::string& filename) {
    if (readStep_ != Step::Idle) return;
    WhenSignedIn(readStep_, [this, filename] { OpenForRead(filename); });
}

void Vela_SavedGame::OpenForRead(const std::string& filename) {
    SavedGames* games = runtime().savedGames();
    if (!games) return;
    readStep_ = Step::Opening;
    Ref<Vela_SavedGame> self(this);
    games->OpenWithAutomaticConflictResolution(
        filename, DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [self](SavedGameRequestStatus status, const SavedGameMetadata& game) {
            if (!self || self->readStep_ != Step::Opening) return;
            SavedGames* g = self->runtime().savedGames();
            if (status != SavedGameRequestStatus::Success || !g) {
                // Back to idle, so that a later credit can start the read again; the pending total
                // is untouched.
                self->readStep_ = Step::Idle;
                Log("Error opening game: " + std::string(StatusName(status)));
                return;
            }
            self->readStep_ = Step::Transferring;
            g->ReadBinaryData(game, [self](SavedGameRequestStatus s, const std::vector<uint8_t>& bytes) {
                if (self) self->SavedGameLoaded(s, bytes);
            });
        });
}

// Reads the save picked in the selection screen through the same path as the launch read. A save
// without a name gets one built from the current date code, and the pick is dropped while another
// read is running.
void Vela_SavedGame::SavedGameSelected(SelectUIStatus status, const SavedGameMetadata& game) {
    if (status != SelectUIStatus::SavedGameSelected) {
        Log("< ------------------- Error selecting save game: " + std::string(StatusName(status)) +
            " ---------------------->");
        return;
    }
    std::string name = game.Filename;
    if (name.empty()) name = "save" + std::to_string(EncodeDateCode(runtime().clock().Now()));
    Log("opening saved game:  " + name);
    if (readStep_ != Step::Idle) return;
    WhenSignedIn(readStep_, [this, name] { OpenForRead(name); });
}

void Vela_SavedGame::SavedGameLoaded(SavedGameRequestStatus status, const std::vector<uint8_t>& bytes) {
    // Merging is idempotent, so a repeated answer is merged again to no effect.
    if (readStep_ == Step::Transferring) readStep_ = Step::Idle;
    if (status != SavedGameRequestStatus::Success) {
        Log("Error reading game: " + std::string(StatusName(status)));
        return;
    }
    Log("SaveGameLoaded, success=" + std::string(StatusName(status)));
    // Merged before any write below, so the total sent out is the larger of the two sides.
    Get_DATA(bytes);
    is_buy = false;
    // Has to be set before SaveToCloud, which would otherwise start another read instead of
    // writing.
    cloudRead_ = true;
    // A total that an earlier run could not write goes out now.
    if (runtime().settings().GetFloat(BuffLocal_CountSavedCoins, 0.0f) > 0) SaveToCloud();
}

// Writes the current total, but only after a successful read in this object's lifetime. After a
// reinstall the local total may be 0, and writing it first could replace a larger one in the
// cloud. Without that read it starts one, and SavedGameLoaded comes back here if a total is
// pending.
void Vela_SavedGame::SaveToCloud() {
    if (!cloudRead_) {
        ReadFromCloud(autoSaveName);
        return;
    }
    if (writeStep_ != Step::Idle) {
        // Requests during a write merge into one flag: three credits made meanwhile cause a single
        // further write, which carries their sum.
        writeAgain_ = true;
        return;
    }
    writeAgain_ = false;
    WhenSignedIn(writeStep_, [this] {
        SavedGames* games = runtime().savedGames();
        if (!games) return;
        writeStep_ = Step::Opening;
        Ref<Vela_SavedGame> self(this);
        games->OpenWithAutomaticConflictResolution(
            autoSaveName, DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
            [self](SavedGameRequestStatus status, const SavedGameMetadata& game) {
                if (!self || self->writeStep_ != Step::Opening) return;
                SavedGames* g = self->runtime().savedGames();
                if (status != SavedGameRequestStatus::Success || !g) {
                    self->writeStep_ = Step::Idle;
                    Log("Error saving game: " + std::string(StatusName(status)));
                    return;
                }
                self->writeStep_ = Step::Transferring;
                // Read only now, so credits made during sign-in or opening are already included.
                const float total = cloud::LocalTotal(self->runtime().settings());
                self->sum_forWrite = total;
                // Remembered for SavedGameWritten, which compares the pending total with what this
                // write really carried.
                self->writingTotal_ = total;
                const double now = self->runtime().unscaledTimeExact();
                SavedGameMetadataUpdate update;
                update.Description = "星星 " + std::to_string(cloud::IntegerPart(total));
                // Adds the time since the last mark to the play time already saved: 100 s saved,
                // mark at 30 and now at 75 give 145. The open calls settle conflicts by longest
                // play time, so this sum helps decide which copy wins. Moving the mark keeps the
                // same seconds from being added twice.
                update.TotalTimePlayedSeconds = game.TotalTimePlayedSeconds + std::max(0.0, now - self->playedMark_);
                self->playedMark_ = now;
                auto record = self->Send_DATA(total);
                g->CommitUpdate(game, update, {record.begin(), record.end()},
                                [self](SavedGameRequestStatus s, const SavedGameMetadata& written) {
                                    if (self) self->SavedGameWritten(s, written);
                                });
            });
    });
}

// Ends a write. After a failure the pending total stays, so the next credit or launch sends it
// again.
void Vela_SavedGame::SavedGameWritten(SavedGameRequestStatus status, const SavedGameMetadata& game) {
    // Remembered before the step is reset, so that a repeated answer cannot start the follow-up
    // write a second time.
    const bool current = writeStep_ == Step::Transferring;
    if (current) writeStep_ = Step::Idle;
    if (status != SavedGameRequestStatus::Success) {
        Log("Error saving game: " + std::string(StatusName(status)));
    } else {
        Log("Game " + game.Description + " written");
        // A credit made while this write was on its way is still pending.
        Settings& s = runtime().settings();
        // Clears the pending total only if this write covered it. If 120 was sent and a credit of
        // 30 came in meanwhile, 150 is pending, and it stays until the follow-up write is
        // confirmed.
        if (s.GetFloat(BuffLocal_CountSavedCoins, 0.0f) <= writingTotal_) Set_BuffCoinsStored(0.0f);
    }
    if (current && writeAgain_) SaveToCloud();
}

// Deletes a save by name, opening it first because the delete call takes the opened save's
// metadata. Unlike reading and writing it never starts a sign-in, and it leaves the local and
// pending totals as they are.
void Vela_SavedGame::DeleteGameData(const std::string& filename) {
    GameServices* services = runtime().gameServices();
    SavedGames* games = runtime().savedGames();
    if (!games || !services || !services->IsAuthenticated()) {
        Log("Vela_SavedGame: сохранение \"" + filename + "\" не удалено: вход в игровые сервисы не выполнен");
        return;
    }
    Ref<Vela_SavedGame> self(this);
    games->OpenWithAutomaticConflictResolution(
        filename, DataSource::ReadCacheOrNetwork, ConflictResolutionStrategy::UseLongestPlaytime,
        [self](SavedGameRequestStatus status, const SavedGameMetadata& game) {
            if (!self) return;
            SavedGames* g = self->runtime().savedGames();
            if (status != SavedGameRequestStatus::Success || !g) {
                Log("Error opening game: " + std::string(StatusName(status)));
                return;
            }
            g->Delete(game);
        });
}

void Vela_SavedGame::Fields(FieldVisitor& v) {
    v.Field("local_SaveGame_protocolVersion", local_SaveGame_protocolVersion);
    v.Field("is_buy", is_buy);
    v.Field("sum_forWrite", sum_forWrite);
    v.Field("cloudRead", cloudRead_);
}

}  // namespace bs
