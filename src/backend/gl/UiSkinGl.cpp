#include "backend/gl/UiSkinGl.h"

#include <epoxy/gl.h>

#include "platform/log.h"

namespace bs {
namespace {

// Plain bilinear: mipmaps cost the software rasteriser a level choice per pixel, and the
// distance-field edges are soft enough to shrink to a third without shimmer.
unsigned Upload(const uishapes::Bitmap& b) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, b.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

}  // namespace

bool UiSkinGl::Init() {
    if (ready_) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    atlas_ = Upload(uishapes::BuildIconAtlas());
    if (glGetError() != GL_NO_ERROR) {
        Log("Renderer: the interface skin's textures fail; buttons and icons are drawn as plain rects");
        Release();
        return false;
    }
    ready_ = true;
    return true;
}

void UiSkinGl::Release() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    atlas_ = 0;
    ready_ = false;
}

}  // namespace bs
