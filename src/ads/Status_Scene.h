#pragma once
// The application-wide record of consent and of the scene hand-off between the scene
// loader and the advert controller. Not attached to any scene.
#include <string>

#include "platform/scene.h"

namespace bs {

class Runtime;

class Status_Scene : public Reflected {
public:
    // Restores both consent statuses from the stored flags, so a refusal survives a restart.
    explicit Status_Scene(Runtime& rt);
    static Status_Scene& Inst(Runtime& rt);

    bool Admob_statusGDPR = true;      // personalised adverts allowed
    bool GoogleAnl_statusGDPR = true;  // analytics allowed
    std::string scene_forLoad = "MainMenu";
    bool ADS_first_enter = true;

    void SetAcces_GDPR(bool consent);
    bool GetAcces_GDPR() const;
    void SetAcces_GoogleAnlGDPR(bool consent);
    bool GetAcces_GoogleAnlGDPR() const;
    void Inspection_dataToglesGDPR();

    void Fields(FieldVisitor& v) override;

private:
    bool ConsentFromFlag(const char* key) const;
    Runtime& rt_;
};

}  // namespace bs
