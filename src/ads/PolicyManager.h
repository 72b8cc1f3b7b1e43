#pragma once
// The privacy-policy item of the menu, shown and clicked through the host.
#include "ads/HostClickItem.h"

namespace bs {

class PolicyManager : public HostClickItem {
public:
    PolicyManager();
};

}  // namespace bs
