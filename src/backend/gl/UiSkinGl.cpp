#include "backend/gl/UiSkinGl.h"

#include <epoxy/gl.h>

#include "platform/log.h"

namespace bs {
namespace {

unsigned Upload(const uishapes::Bitmap& b, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, b.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Icons are drawn from a third to over their cell's size; mipmaps keep the small ones smooth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

}  // namespace

bool UiSkinGl::Init() {
    if (ready_) return true;
    while (glGetError() != GL_NO_ERROR) {
    }
    atlas_ = Upload(uishapes::BuildIconAtlas(), true);
    for (int t = 0; t < 4; ++t) tiles_[t] = Upload(uishapes::BuildTile(static_cast<uishapes::Tile>(t)), false);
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
    for (unsigned& t : tiles_)
        if (t) glDeleteTextures(1, &t), t = 0;
    atlas_ = 0;
    ready_ = false;
}

}  // namespace bs
