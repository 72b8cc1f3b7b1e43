#pragma once
// Sells islands 3 to 6 for stars and credits stars to the balance while the menu is open.
#include <string>
#include <vector>

#include "platform/scene.h"
#include "services/StarBank.h"

namespace bs {

class MainMenuController;

class BuyIslandsController : public Component {
public:
    static inline InstanceSlot<BuyIslandsController> Instance{"BuyIslandsController"};

    Ref<MainMenuController> menuController;
    // Per mode index.
    std::vector<Ref<GameObject>> buyToolButton;
    std::vector<Ref<GameObject>> selectToolButton;  // the owned mark
    Ref<GameObject> playButtonObject;
    std::vector<Ref<GameObject>> lockAnimObject;
    std::vector<int> toolCcost;
    std::string nameOfLevelForWhichTheElement = "NewLevels";

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void Buy();
    void BuySkill(int id);
    void CheckEquipment();
    void Update_VisibleIsland();
    void NoMoney();
    // `flow` tells the ledger why: a credit, or the larger off-device total paid back.
    void AddStarsButton(int startValue, StarFlow flow = StarFlow::Credited);
    // Run when a bought island's unlock animation ends: the page shows its play button again.
    void ShowPlayButton();

    const std::vector<int>& owned() const { return billingList; }

private:
    void RebuildOwnership();

    std::vector<int> billingList;  // per mode: 1 owned
    int star = 0;
};

}  // namespace bs
