#include "ads/EmailManager.h"

namespace bs {

EmailManager::EmailManager() : HostMenuItem("SetEmail", "setEmail") {}

// The address is for reading only: the item's button stays switched off.
void EmailManager::OnEnable() {
    HostMenuItem::OnEnable();
    if (auto* button = gameObject().GetComponent<Button>()) button->SetEnabled(false);
}

void EmailManager::OnHostValue(const std::string& value) {
    if (EmailNum) EmailNum->text = "客服邮箱：" + value + "@" + mailDomain;
}

void EmailManager::Fields(FieldVisitor& v) {
    HostMenuItem::Fields(v);
    v.Field("mailDomain", mailDomain);
}

}  // namespace bs
