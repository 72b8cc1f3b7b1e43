#pragma once
// How many drawn frames may wait for the rasteriser at once. A software renderer queues
// every frame handed to it, and a swap that shows nothing (offscreen) never waits, so an
// unbounded queue holds every queued frame's binned drawing in memory. A GPU's driver
// keeps two or three in flight; so do we. Plain CPU code; the fences are the caller's.
#include <cstdint>
#include <deque>
#include <functional>

namespace bs {

class FramesInFlight {
public:
    using Fence = uintptr_t;
    // `wait` blocks until a fence's frame is finished, `drop` frees a fence.
    FramesInFlight(int most, std::function<void(Fence)> wait, std::function<void(Fence)> drop);

    // Before drawing a frame: waits for the oldest frames until fewer than `most` are queued,
    // so this one can go in and the one before it may still be drawing.
    void BeforeFrame();
    // After a frame's last drawing call, with the fence put behind it.
    void AfterFrame(Fence fence);
    // Frees every fence still held (the context is going).
    void Clear();

    int queued() const { return static_cast<int>(fences_.size()); }

private:
    int most_;
    std::function<void(Fence)> wait_, drop_;
    std::deque<Fence> fences_;
};

}  // namespace bs
