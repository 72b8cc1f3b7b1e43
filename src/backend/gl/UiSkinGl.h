#pragma once
// The interface skin's texture on the GPU: the atlas of icons and nine-slice tiles.
#include "backend/gl/UiShapes.h"

namespace bs {

class UiSkinGl {
public:
    // Needs the GL context current; false (the interface draws plain rects) with a log line.
    bool Init();
    void Release();
    bool ready() const { return ready_; }
    unsigned atlas() const { return atlas_; }

private:
    bool ready_ = false;
    unsigned atlas_ = 0;
};

}  // namespace bs
