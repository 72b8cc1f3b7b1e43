/*
 * Keeps the star balance in the settings and a running ledger of what changed it in one
 * application-wide object. Every public operation opens the ledger first, which repairs an unsound
 * stored balance and records it as the opening sum. Add and Spend then write the new balance and
 * book the same difference, so Balanced can compare the two. The sums live in memory only and
 * start again at 0 when the ledger is reopened.
 */
#include "services/StarBank.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/runtime.h"
#include "services/StoredKeys.h"

namespace bs {

const char* StarFlowName(StarFlow flow) {
    switch (flow) {
        case StarFlow::Banked: return "Banked";
        case StarFlow::Rewarded: return "Rewarded";
        case StarFlow::Credited: return "Credited";
        case StarFlow::Restored: return "Restored";
        case StarFlow::Spent: return "Spent";
    }
    return "Credited";
}

StarBank& StarBank::Get() {
    static StarBank bank;
    // Registers once, on the first call. The class-wide reset also clears the opened flag, so the
    // next operation opens the ledger on the balance stored by then.
    static const bool registered = [] {
        ClassWideRegistry::Add([] { bank.Reset(); });
        KeeperRegistry::Add({"StarBank", [](Runtime&) -> Reflected* { return &bank; }});
        return true;
    }();
    (void)registered;
    return bank;
}

// Registered with the keepers before any dump can ask.
[[maybe_unused]] const bool kStarBankRegistered = (StarBank::Get(), true);

namespace {

constexpr int32_t kMaxBalance = std::numeric_limits<int32_t>::max();

// Tests the limits before the cast, because converting an out-of-range double to an integer is
// undefined. Fractions are dropped: 12.7 gives 12, and 3000000000 gives 2147483647.
int32_t ClampBalance(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    return v >= kMaxBalance ? kMaxBalance : static_cast<int32_t>(v);
}

// The stored balance as an integer of 0 or more. A negative number, a float or a text
// (an older store, a hand edit) is logged and stored again as the nearest sound
// balance: its whole stars are kept, a negative or unreadable one opens at 0.
int32_t SoundBalance(Settings& s) {
    if (!s.HasKey(keys::kStar)) return 0;
    std::string was;
    int32_t sound = 0;
    // Reads with two different defaults to see whether an integer is stored: a read that falls
    // back answers 0 and then -1, and the mismatch sends the value on to the float test, which
    // works the same way.
    if (const int32_t i = s.GetInt(keys::kStar, 0); i == s.GetInt(keys::kStar, -1)) {
        if (i >= 0) return i;
        was = std::to_string(i);
    } else if (const float f = s.GetFloat(keys::kStar, 0.0f), g = s.GetFloat(keys::kStar, 1.0f);
               f == g || (std::isnan(f) && std::isnan(g))) {
        was = std::to_string(f) + " (дробное)";
        sound = ClampBalance(f);
    } else {
        const std::string text = s.GetString(keys::kStar);
        was = "\"" + text + "\" (строка)";
        int64_t v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        const bool whole = end == text.data() + text.size();
        if (ec == std::errc() && whole) sound = ClampBalance(static_cast<double>(v));
        // A whole number too long even for 64 bits still opens at the limit when positive; with a
        // minus sign it stays at 0. Text with trailing characters, such as "12abc", also gives 0.
        if (ec == std::errc::result_out_of_range && whole && text[0] != '-') sound = kMaxBalance;
    }
    Log("StarBank: сохранённый баланс \"Star\" = " + was + " недопустим, счёт открыт на " + std::to_string(sound));
    s.SetInt(keys::kStar, sound);
    return sound;
}

}  // namespace

void StarBank::Open(Runtime& rt) {
    StarBank& b = Get();
    if (b.opened) return;
    b.Reset();
    // Has to follow Reset, which replaces the whole object and would clear the flag again.
    b.opened = true;
    b.opening = SoundBalance(rt.settings());
}

void StarBank::Reopen(Runtime& rt) {
    Get().opened = false;
    Open(rt);
}

int StarBank::Balance(Runtime& rt) {
    Open(rt);
    return rt.settings().GetInt(keys::kStar);
}

int StarBank::Add(Runtime& rt, int amount, StarFlow flow) {
    Open(rt);
    const int before = Balance(rt);
    if (amount < 0 || flow == StarFlow::Spent) {
        Log("StarBank: отрицательное начисление " + std::to_string(amount) + " (" + StarFlowName(flow) +
            ") пропущено");
        return before;
    }
    const int after = SaturatingAdd(before, amount);
    rt.settings().SetInt(keys::kStar, after);
    // Books the real difference, not the amount asked for: with 10 left to the limit, adding 25
    // books 10. Booking 25 would make Balanced fail.
    const int64_t added = static_cast<int64_t>(after) - before;
    StarBank& b = Get();
    switch (flow) {
        case StarFlow::Banked: b.banked += added; break;
        case StarFlow::Rewarded: b.rewarded += added; break;
        case StarFlow::Credited: b.credited += added; break;
        case StarFlow::Restored: b.restored += added; break;
        case StarFlow::Spent: break;
    }
    return after;
}

bool StarBank::Spend(Runtime& rt, int price) {
    Open(rt);
    if (price < 0) {
        Log("StarBank: отрицательная цена " + std::to_string(price) + " отклонена");
        return false;
    }
    const int before = Balance(rt);
    if (before < price) return false;
    // Cannot go below 0, as the price is covered and not negative. A price of 0 succeeds and
    // changes nothing.
    rt.settings().SetInt(keys::kStar, before - price);
    Get().spent += price;
    return true;
}

bool StarBank::Balanced(Runtime& rt) {
    Open(rt);
    const int balance = Balance(rt);
    return balance >= 0 && balance == Get().Expected();
}

void StarBank::Fields(FieldVisitor& v) {
    v.Field("opening", opening);
    v.Field("banked", banked);
    v.Field("rewarded", rewarded);
    v.Field("credited", credited);
    v.Field("restored", restored);
    v.Field("spent", spent);
    v.Field("expected", Expected());
}

}  // namespace bs
