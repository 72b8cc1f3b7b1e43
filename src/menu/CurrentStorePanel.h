#pragma once
// The root of a store page: the ownership of the mode's tools, buying and equipping.
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

class MainMenuController;
class StorePanelController;

class CurrentStorePanel : public Component {
public:
    // Per tool number.
    std::vector<Ref<GameObject>> buyToolButton;
    std::vector<Ref<GameObject>> selectToolButton;
    std::vector<int> toolCcost;
    std::string nameOfLevelForWhichTheElement;  // the mode's scene name

    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void Public_CheckEquipment();
    void CheckEquipment();
    void Buy(int id);
    void BuySkill(int id);
    void EquipTool(int id);
    void NoMoney();

    const std::vector<int>& owned() const { return billingList; }

private:
    bool KnownTool(int id, const char* what) const;

    Ref<MainMenuController> menuController;
    Ref<StorePanelController> storePanelController;
    std::vector<int> billingList;  // per tool: 1 owned
    int star = 0;
};

}  // namespace bs
