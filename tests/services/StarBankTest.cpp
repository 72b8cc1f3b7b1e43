// The star ledger over the stored balance: how it opens, spends and adds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "Fixture.h"
#include "run/LogCapture.h"
#include "services/StarBank.h"
#include "services/StoredKeys.h"

namespace bs {
namespace {

class Ledger : public test::RuntimeFixture {
protected:
    Ledger() { withContent = false; }
    Settings& prefs() { return rt().settings(); }
};

// Whatever an older store or a hand edit left under "Star", the ledger opens on a whole
// balance of 0 or more, keeps every whole star and says so in the log.
TEST_F(Ledger, AStoredBalanceOutOfRangeOpensOnTheNearestSoundOne) {
    test::LogCapture log(dataDir + "/ledger.log");
    struct Case {
        const char* what;
        std::optional<SettingValue> stored;  // none: no key
        int opening;
        const char* logged;  // what the log line says was stored; null: no line
    } cases[] = {
        {"no key", std::nullopt, 0, nullptr},
        {"a balance", int32_t{40}, 40, nullptr},
        {"zero", int32_t{0}, 0, nullptr},
        {"a negative balance", int32_t{-5}, 0, "= -5 "},
        {"the lowest integer", int32_t{INT_MIN}, 0, "= -2147483648 "},
        {"a float keeps its whole stars", 120.7f, 120, "(дробное)"},
        {"a negative float", -3.5f, 0, "(дробное)"},
        {"a float beyond an int", 1e12f, INT_MAX, "(дробное)"},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0, "(дробное)"},
        {"a text holding a number", std::string("85"), 85, "\"85\" (строка)"},
        {"a text beyond an int", std::string("99999999999999999999"), INT_MAX, "(строка)"},
        {"a text that is no number", std::string("abc"), 0, "\"abc\" (строка)"},
        {"an empty text", std::string(), 0, "\"\" (строка)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        prefs().DeleteKey(keys::kStar);
        if (c.stored)
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int32_t>) prefs().SetInt(keys::kStar, v);
                    else if constexpr (std::is_same_v<T, float>) prefs().SetFloat(keys::kStar, v);
                    else prefs().SetString(keys::kStar, v);
                },
                *c.stored);
        log.Mark();
        EXPECT_EQ(StarBank::Balance(rt()), c.opening);
        EXPECT_EQ(StarBank::Get().opening, c.opening);
        EXPECT_EQ(log.RecentCount("StarBank: сохранённый баланс \"Star\""), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(log.RecentCount(c.logged), 1);
        }
        EXPECT_EQ(prefs().HasKey(keys::kStar), c.stored.has_value());
        EXPECT_TRUE(StarBank::Balanced(rt()));

        // From there on the balance is an ordinary one.
        StarBank::Add(rt(), 10, StarFlow::Credited);
        EXPECT_EQ(prefs().GetInt(keys::kStar, -1), c.opening == INT_MAX ? INT_MAX : c.opening + 10);
        EXPECT_TRUE(StarBank::Balanced(rt()));
    }
}

TEST_F(Ledger, SpendChargesExactlyThePriceOrNothing) {
    prefs().SetInt(keys::kStar, 30);
    struct Step {
        int price;
        bool paid;
        int after;
    } steps[] = {
        {31, false, 30},  // one above the balance
        {-1, false, 30},  // never a negative price
        {30, true, 0},    // exactly the balance
        {0, true, 0},     // free, even at 0
        {1, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.price);
        EXPECT_EQ(StarBank::Spend(rt(), s.price), s.paid);
        EXPECT_EQ(prefs().GetInt(keys::kStar), s.after);
        EXPECT_TRUE(StarBank::Balanced(rt()));
    }
    EXPECT_EQ(StarBank::Get().spent, 30);
}

}  // namespace
}  // namespace bs
