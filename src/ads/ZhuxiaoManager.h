#pragma once
// The account-cancellation item of the menu, shown and clicked through the host.
#include "ads/HostClickItem.h"

namespace bs {

class ZhuxiaoManager : public HostClickItem {
public:
    ZhuxiaoManager();
};

}  // namespace bs
