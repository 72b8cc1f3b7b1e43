#pragma once
// A menu item that the host application controls: on every enable the item asks the
// host whether to show it, and the host answers through the item's callback.
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace bs {

class HostMenuItem : public Component {
public:
    std::string TestValue = "-1";  // passed to the host with every query

    void Awake() override;
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

    // The host's answer: "-1" hides the item, anything else goes to OnHostValue.
    void HostAnswer(std::string_view value);

protected:
    HostMenuItem(const char* queryMethod, const char* callbackName)
        : queryMethod_(queryMethod), callbackName_(callbackName) {}
    virtual void OnHostValue(const std::string& /*value*/) {}

private:
    const char* queryMethod_;
    const char* callbackName_;
};

}  // namespace bs
