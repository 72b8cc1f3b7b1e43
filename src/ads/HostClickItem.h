#pragma once
// A host-controlled menu item whose click calls a host method.
#include "ads/HostMenuItem.h"

namespace bs {

class HostClickItem : public HostMenuItem {
public:
    bool FirstEnable = false;  // set once the click is registered

    void OnEnable() override;
    void Fields(FieldVisitor& v) override;

protected:
    HostClickItem(const char* queryMethod, const char* callbackName, const char* clickMethod)
        : HostMenuItem(queryMethod, callbackName), clickMethod_(clickMethod) {}

private:
    const char* clickMethod_;
};

}  // namespace bs
