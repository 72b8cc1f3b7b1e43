#pragma once
// The star keeper of a mode scene: counts the run's stars, banks them into "Star" at
// game over, prices and charges the continue, and pays the doubled-stars reward.
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class StarController : public Component {
public:
    static inline InstanceSlot<StarController> Instance{"StarController"};

    Ref<Text> starTextInGame;
    Ref<Text> starTextInGameOver;
    Ref<Text> allStarTextInGameOver;
    Ref<Text> continueStarCostText;
    std::vector<Ref<GameObject>> adsButtons;  // entries 0 and 1, shown and hidden together
    int allStarValue = 0;                     // the stored balance "Star", as of this keeper's last change
    int starValueInSession = 0;               // since the scene start or the last paid continue
    float continueStarCostValue = 0;          // set at each game over
    bool adsIsShowed = false;                 // a video paid out on this game-over screen
    Ref<RectTransform> Money;
    Ref<RectTransform> Double_Money;
    Ref<Text> double_money_count_text;
    Ref<GameObject> Panel_double_coins;

private:
    bool ok_is_pressed = false;  // the doubled-stars payout of the current video is made

public:
    void Awake() override;
    void Start() override;
    void Fields(FieldVisitor& v) override;

    void AddStar();
    void AddStar(int value);
    void UpdateStarCount();
    void UpdateAllStarCount();
    void ShowStarInGameOver();
    // Charges the continue on the stored balance, checked and charged in one step; false
    // (nothing charged) when the balance does not cover the price.
    bool MinusStars();
    // false is the x2 button's press: hides both advert buttons and readies the next payout.
    void Status_RewContButton(bool stat);
    void GiveRewardToPlayer();
    void GiveRewardToPlayer2();
    void MultiplyStar();
    void AddAllStar(int value);

    // The continue price truncated toward zero, saturated at the 32-bit limit.
    int ContinuePrice() const;
};

}  // namespace bs
