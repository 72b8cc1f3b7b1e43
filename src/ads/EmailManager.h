#pragma once
// The customer-service mail item: the host sends the mailbox name, the item shows the
// address. It has no click of its own.
#include <string>

#include "ads/Deployment.h"
#include "ads/HostMenuItem.h"
#include "platform/ui.h"

namespace bs {

class EmailManager : public HostMenuItem {
public:
    Ref<Text> EmailNum;
    std::string mailDomain = deployment::kMailDomain;  // the part after "@"

    EmailManager();
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

protected:
    void OnHostValue(const std::string& value) override;
};

}  // namespace bs
