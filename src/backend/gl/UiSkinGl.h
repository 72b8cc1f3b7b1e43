#pragma once
// The interface skin's textures on the GPU: the icon atlas and the nine-slice tiles.
#include "backend/gl/UiShapes.h"

namespace bs {

class UiSkinGl {
public:
    // Needs the GL context current; false (the interface draws plain rects) with a log line.
    bool Init();
    void Release();
    bool ready() const { return ready_; }
    unsigned atlas() const { return atlas_; }
    unsigned tile(uishapes::Tile t) const { return tiles_[static_cast<int>(t)]; }

private:
    bool ready_ = false;
    unsigned atlas_ = 0;
    unsigned tiles_[4] = {};
};

}  // namespace bs
