#pragma once
// The one writer of the star balance ("Star"), and the ledger of every change it made:
// the balance always equals the opening balance plus what was banked, rewarded,
// credited and restored, less what was spent. Application-wide; a fresh application
// opens the ledger on the stored balance at its first use (a stored value that is not a
// whole number of 0 or more is logged and stored again as the nearest sound balance).
// Never stored in the settings.
#include <cstdint>

#include "platform/scene.h"

namespace bs {

class Runtime;

enum class StarFlow {
    Banked,    // a run's stars at game over
    Rewarded,  // a rewarded video's payout (the run's stars once more)
    Credited,  // stars credited outside a run (the menu's video, a cloud credit)
    Restored,  // the larger off-device total paid back
    Spent,     // an island, a tool, a continue
};
const char* StarFlowName(StarFlow flow);

class StarBank : public Reflected {
public:
    static StarBank& Get();

    // The stored balance; opens the ledger at its first use.
    static int Balance(Runtime& rt);
    // Adds `amount` (0 or more) to the balance for `flow` (any flow but Spent); the sum
    // saturates at the 32-bit limit and the ledger records what was really added.
    // Returns the new balance.
    static int Add(Runtime& rt, int amount, StarFlow flow);
    // Charges `price` (0 or more) when the balance covers it: checked and charged on the
    // same stored balance, so the balance never goes below 0. False (nothing changed)
    // when it does not cover the price.
    static bool Spend(Runtime& rt, int price);

    // The ledger's sums since it opened.
    int64_t opening = 0;
    int64_t banked = 0, rewarded = 0, credited = 0, restored = 0, spent = 0;
    bool opened = false;
    // opening + banked + rewarded + credited + restored - spent.
    int64_t Expected() const { return opening + banked + rewarded + credited + restored - spent; }
    // The stored balance equals the ledger and is not negative.
    static bool Balanced(Runtime& rt);
    // Re-opens the ledger on the balance stored now (after a script or a test wrote
    // "Star" directly, which is not a flow of the game).
    static void Reopen(Runtime& rt);

    void Fields(FieldVisitor& v) override;

private:
    static void Open(Runtime& rt);
    void Reset() { *this = StarBank{}; }
};

}  // namespace bs
