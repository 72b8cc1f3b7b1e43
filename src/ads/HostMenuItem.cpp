#include "ads/HostMenuItem.h"

#include "platform/log.h"
#include "platform/runtime.h"

namespace bs {

void HostMenuItem::Awake() {
    DefineOperation(callbackName_, [this](std::string_view v) { HostAnswer(v); }, /*hostCallable*/ true);
}

// Asked again on every enable: the host may change its mind between visits.
void HostMenuItem::OnEnable() {
    runtime().host().Call(queryMethod_, {gameObject().name, callbackName_, TestValue});
}

void HostMenuItem::HostAnswer(std::string_view value) {
    if (value == "-1") {
        Log(gameObject().name + "隐藏");
        gameObject().SetActive(false);
        return;
    }
    OnHostValue(std::string(value));
}

void HostMenuItem::Fields(FieldVisitor& v) { v.Field("TestValue", TestValue); }

}  // namespace bs
