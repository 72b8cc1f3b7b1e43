#include "backend/gl/FramesInFlight.h"

#include <algorithm>
#include <utility>

namespace bs {

FramesInFlight::FramesInFlight(int most, std::function<void(Fence)> wait, std::function<void(Fence)> drop)
    : most_(std::max(most, 1)), wait_(std::move(wait)), drop_(std::move(drop)) {}

void FramesInFlight::BeforeFrame() {
    while (static_cast<int>(fences_.size()) >= most_) {
        const Fence oldest = fences_.front();
        fences_.pop_front();
        wait_(oldest);
        drop_(oldest);
    }
}

void FramesInFlight::AfterFrame(Fence fence) {
    // No fence (the driver could not make one): nothing to wait for later.
    if (fence) fences_.push_back(fence);
}

void FramesInFlight::Clear() {
    for (Fence f : fences_) drop_(f);
    fences_.clear();
}

}  // namespace bs
