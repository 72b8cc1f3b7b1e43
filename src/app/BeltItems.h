#pragma once
// How full the belt is, for the frame measures: the items riding it, by tag, and the
// busiest stretch of a traced run.
#include <vector>

#include "platform/runtime.h"

namespace bs {

// What rides the belt now: items, pickups, dynamite, splinters, rings and cockroaches.
int ItemsOnBelt(const Runtime& rt);

// The first frame of the `window` frames whose items add up to the most, among those
// that do not include a frame in `spoiled`; -1 when no window fits.
int BusiestStretch(const std::vector<int>& items, const std::vector<bool>& spoiled, int window);

}  // namespace bs
