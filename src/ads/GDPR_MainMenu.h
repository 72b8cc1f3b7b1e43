#pragma once
// The main menu's consent panel: one toggle for personalised adverts, a submit button
// and a link to the privacy policy.
#include "platform/scene.h"
#include "platform/ui.h"

namespace bs {

class GDPR_MainMenu : public Component {
public:
    static inline InstanceSlot<GDPR_MainMenu> Instance{"GDPR_MainMenu"};

    Ref<Toggle> toggle_AdMob;  // on = personalised adverts allowed

    void Awake() override;
    // Shows the stored choice, read when the panel's scene starts.
    void Start() override;

    // Stores the toggle's state as the advert consent at once.
    void SubmitButton();
    void OpenPrivacePolicy();
};

}  // namespace bs
