#pragma once
// The consent scene's controller: it asks nobody and hands over to the launch scene.
#include <string>
#include <vector>

#include "platform/scene.h"

namespace bs {

class GDPR : public Component {
public:
    // Countries where the consent question applies (ISO 3166 two-letter codes).
    std::vector<std::string> Contry_EU{"AT", "BE", "BG", "HU", "GB", "GR", "DE", "DK", "IT", "IE", "ES",
                                       "CY", "LU", "LV", "LT", "MT", "NL", "PT", "PL", "RO", "SI", "SK",
                                       "FR", "FI", "HR", "CZ", "SE", "EE", "IS", "LI", "NO"};

    void Awake() override;
    void Start() override;

    void YesButton();
    void NoButton();
    void SubmitButton();
    void OpenPrivacePolicy();

private:
    void LoadInitScene();
};

}  // namespace bs
