#include "services/StarBank.h"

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

void StarBank::Open(Runtime& rt) {
    StarBank& b = Get();
    if (b.opened) return;
    b.Reset();
    b.opened = true;
    b.opening = rt.settings().GetInt(keys::kStar);
}

void StarBank::Reopen(Runtime& rt) {
    Get().opened = false;
    Open(rt);
}

int StarBank::Balance(Runtime& rt) { return rt.settings().GetInt(keys::kStar); }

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
