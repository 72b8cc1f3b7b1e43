/*
 * Counts the stars of a run and moves them into the stored balance. At game over the session count
 * is banked and sets the price of continuing. After that, MinusStars can charge the price and
 * restart the count, or the reward path can credit the same count a second time. ok_is_pressed
 * closes the reward path after one payout, and Status_RewContButton(false) opens it again.
 * allStarValue is a copy for display, refreshed from StarBank whenever this class changes the
 * balance.
 */
#include "run/StarController.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "services/StarBank.h"

namespace bs {

namespace {

void Show(const Ref<Text>& t, int value) {
    if (t) t->text = std::to_string(value);
}

constexpr Vector2 kMoneyTarget{47.0f, 222.6f};

}  // namespace

void StarController::Awake() {
    Instance = this;
    // The scene binds these by name.
    DefineOperation("GiveRewardToPlayer2", [this](std::string_view) { GiveRewardToPlayer2(); });
    DefineOperation("MultiplyStar", [this](std::string_view) { MultiplyStar(); });
    DefineOperation("AddAllStar", [this](std::string_view arg) {
        const std::string text(arg);
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // strtoll stops at the first character it cannot use, so "12" ends at the terminator and
        // passes, while "12x" stops at the x and is refused. Empty text is tested separately
        // because it also ends at the terminator.
        if (text.empty() || !end || *end != '\0') {
            Log("StarController: AddAllStar с нечисловым аргументом '" + text + "', звёзды не начислены");
            return;
        }
        const long long lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // A number too large even for long long comes back from strtoll as that type's limit and
        // is then clamped to int. Negative numbers pass here and are refused by AddAllStar.
        AddAllStar(static_cast<int>(v < lo ? lo : v > hi ? hi : v));
    });
}

void StarController::Start() {
    adsIsShowed = false;
    starValueInSession = 0;
    allStarValue = StarBank::Balance(runtime());
    UpdateStarCount();
    if (Panel_double_coins) Panel_double_coins->SetActive(false);
}

void StarController::AddStar() { AddStar(1); }

void StarController::AddStar(int value) {
    starValueInSession = SaturatingAdd(starValueInSession, value);
    UpdateStarCount();
}

void StarController::UpdateStarCount() { Show(starTextInGame, starValueInSession); }
void StarController::UpdateAllStarCount() { Show(allStarTextInGameOver, allStarValue); }

// The upper check is a negated less-than so that NaN, which fails every ordering comparison, also
// yields the maximum and never reaches the cast.
int StarController::ContinuePrice() const {
    // A float above the int range would make the cast undefined.
    if (!(continueStarCostValue < 2147483648.0f)) return std::numeric_limits<int>::max();
    if (continueStarCostValue <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(continueStarCostValue));
}

// Every change of the balance starts from the stored value, so stars credited elsewhere
// during the run (a cloud credit, a purchase) are kept.
void StarController::ShowStarInGameOver() {
    if (adsIsShowed) {
        GiveRewardToPlayer();
    } else {
        // 19 stars cost the minimum of 20, 20 cost 30, and 21 give 31.5, which ContinuePrice turns
        // into 31 for both the label and the charge.
        continueStarCostValue = starValueInSession < 20 ? 20.0f : static_cast<float>(starValueInSession) * 1.5f;
        if (continueStarCostText) continueStarCostText->text = "继续游戏  " + std::to_string(ContinuePrice());
        // The session count is kept after banking, because GiveRewardToPlayer2 credits that same
        // number again.
        allStarValue = StarBank::Add(runtime(), starValueInSession, StarFlow::Banked);
        Show(starTextInGameOver, starValueInSession);
        Show(double_money_count_text, starValueInSession);
        UpdateAllStarCount();
    }
    for (auto& b : adsButtons)
        if (b) b->SetActive(false);
}

bool StarController::MinusStars() {
    const bool paid = StarBank::Spend(runtime(), ContinuePrice());
    // Read back on both outcomes, so the label shows the real balance even when the charge is
    // refused.
    allStarValue = StarBank::Balance(runtime());
    if (!paid) {
        UpdateAllStarCount();
        return false;
    }
    // These stars were banked at game over. Starting again from 0 keeps the next game over from
    // banking them twice.
    starValueInSession = 0;
    Show(starTextInGameOver, 0);
    UpdateStarCount();
    UpdateAllStarCount();
    return true;
}

void StarController::Status_RewContButton(bool stat) {
    for (auto& b : adsButtons)
        if (b) b->SetActive(stat);
    // Each press of the x2 button asks for a new video, which pays once.
    if (!stat) ok_is_pressed = false;
}

void StarController::GiveRewardToPlayer() {
    // A reward event after this video's payout (a duplicate) opens nothing.
    if (ok_is_pressed) return;
    if (Panel_double_coins) Panel_double_coins->SetActive(true);
    // The panel stays up for 2 seconds before the payout. The scene operation of the same name can
    // pay earlier; whichever call comes first does the work.
    Invoke("GiveRewardToPlayer2", 2.0f, [this] { GiveRewardToPlayer2(); });
}

void StarController::GiveRewardToPlayer2() {
    if (ok_is_pressed) return;
    // Set before anything is credited, so a further call returns at the check above. Cancelling
    // the timer then drops the delayed call if the payout came early.
    ok_is_pressed = true;
    CancelInvoke("GiveRewardToPlayer2");
    if (Panel_double_coins) Panel_double_coins->SetActive(false);

    // The balance is credited before the animation starts, so an interrupted animation costs the
    // player nothing. With 30 stars banked at game over, another 30 are added here and the session
    // text later turns to 60.
    allStarValue = StarBank::Add(runtime(), starValueInSession, StarFlow::Rewarded);

    if (!Double_Money || !Money) {
        Log("StarController: нет Money или Double_Money, удвоение без анимации");
        starValueInSession = SaturatingAdd(starValueInSession, starValueInSession);
        Show(starTextInGameOver, starValueInSession);
        UpdateAllStarCount();
        return;
    }
    Double_Money->gameObject().SetActive(true);
    TweenSystem& tw = runtime().tweens();
    // The callbacks run after this method has returned, when the controller may be gone, so they
    // hold a Ref and test it before use.
    Ref<StarController> self(this);
    tw.ScaleTo(Double_Money->gameObject(), Vector3::One(), 0.8f, Ease::OutBounce, [self] {
        if (!self || !self->Money || !self->Double_Money) return;
        TweenSystem& t = self->runtime().tweens();
        t.MoveAnchored(*self->Money, kMoneyTarget, 0.8f);
        // Both moves take 0.8 seconds and only this one carries the follow-up. The shown count
        // therefore doubles about 1.6 seconds after the payout.
        t.MoveAnchored(*self->Double_Money, kMoneyTarget, 0.8f, Ease::Linear, [self] {
            if (!self) return;
            TweenSystem& t2 = self->runtime().tweens();
            if (self->Double_Money) t2.ScaleTo(self->Double_Money->gameObject(), Vector3::Zero(), 0.01f);
            if (self->Money) t2.ScaleTo(self->Money->gameObject(), Vector3::One() * 1.2f, 0.4f, Ease::OutBounce);
            self->starValueInSession = SaturatingAdd(self->starValueInSession, self->starValueInSession);
            Show(self->starTextInGameOver, self->starValueInSession);
            self->UpdateAllStarCount();
        });
    });
}

// Doubles only the session count and its label; the stored balance stays as it is.
void StarController::MultiplyStar() {
    starValueInSession = SaturatingAdd(starValueInSession, starValueInSession);
    Show(starTextInGameOver, starValueInSession);
}

void StarController::AddAllStar(int value) {
    if (value < 0) {
        Log("StarController: AddAllStar с отрицательным числом " + std::to_string(value) + ", звёзды не списаны");
        return;
    }
    allStarValue = StarBank::Add(runtime(), value, StarFlow::Rewarded);
    // The sum is only displayed. Adding 50 to a session of 30 shows 80, while starValueInSession
    // remains 30.
    Show(starTextInGameOver, SaturatingAdd(value, starValueInSession));
    UpdateAllStarCount();
}

void StarController::Fields(FieldVisitor& v) {
    v.Field("allStarValue", allStarValue);
    v.Field("starValueInSession", starValueInSession);
    // Reported before truncation, so the dump can show 31.5 where the label and the charge use 31.
    v.Field("continueStarCostValue", continueStarCostValue);
    v.Field("adsIsShowed", adsIsShowed);
    v.Field("ok_is_pressed", ok_is_pressed);
}

}  // namespace bs
