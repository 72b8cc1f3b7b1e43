/*
 * Supplies the host's query, callback and click names to HostClickItem.
 */
#include "ads/MoreGameManager.h"

namespace bs {

MoreGameManager::MoreGameManager() : HostClickItem("SetMoreGame", "setMoreGame", "MoreGame") {}

}  // namespace bs
