#pragma once
// The more-games item of the menu, shown and clicked through the host.
#include "ads/HostClickItem.h"

namespace bs {

class MoreGameManager : public HostClickItem {
public:
    MoreGameManager();
};

}  // namespace bs
