/*
 * Supplies three fixed strings to HostClickItem; all other behaviour is inherited.
 */
#include "ads/ZhuxiaoManager.h"

namespace bs {

ZhuxiaoManager::ZhuxiaoManager() : HostClickItem("SetZhuxiao", "setZhuxiao", "Zhuxiao") {}

}  // namespace bs
