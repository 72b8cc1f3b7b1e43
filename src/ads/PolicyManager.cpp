/*
 * Gives HostClickItem the query, callback and click names for policy.
 */
#include "ads/PolicyManager.h"

namespace bs {

PolicyManager::PolicyManager() : HostClickItem("SetPolicy", "setPolicy", "Policy") {}

}  // namespace bs
