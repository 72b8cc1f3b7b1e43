/*
 * Turns interface strings into GL textures and keeps them in a cache keyed by text, pixel size and
 * alignment. Init must succeed first, since it finds the font file that FontFor later opens on
 * demand. On a cache miss, Get renders each line to its own surface, stacks them on one canvas and
 * uploads that. EndFrame lets the cache drop old entries, and Release frees the textures and the
 * font while the context is still current.
 */
#include "backend/gl/TextGl.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

#include "backend/fonts/FontFile.h"
#include "platform/log.h"

namespace bs {

namespace {

// Game seconds a text may go unseen before its texture is dropped (changing scores).
constexpr double kKeepSeconds = 1.5;


}  // namespace

// The callback frees the GL texture of a dropped entry; entries of failed texts hold id 0 and have
// nothing to free.
TextGl::TextGl()
    : cache_(kKeepSeconds, [](Texture& t) {
          if (t.id) glDeleteTextures(1, &t.id);
      }) {}

TextGl::~TextGl() {
    // Textures need the context; the renderer calls Release while it is current.
    if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
}

bool TextGl::Init() {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log(std::string("Text: SDL_ttf does not start (") + TTF_GetError() + "); texts are not drawn");
        return false;
    }
    if (!FcInit()) {
        Log("Text: fontconfig does not start; texts are not drawn");
        return false;
    }
    bool chinese = false;
    if (!FindGameFont(fontPath_, fontIndex_, chinese)) {
        Log("Text: fontconfig finds no font at all; texts are not drawn");
        return false;
    }
    if (!chinese) Log("Text: no font with Chinese glyphs; Chinese texts show as boxes");
    Log("Text: font " + fontPath_ + " face " + std::to_string(fontIndex_));
    ready_ = true;
    return true;
}

// Tries the cheapest way first: the face as it is, then the open face resized, then the file
// opened again. The returned face is shared, so the next call with another size changes it too.
void* TextGl::FontFor(int pixelSize) {
    if (font_ && fontSize_ == pixelSize) return font_;
    if (font_ && TTF_SetFontSize(static_cast<TTF_Font*>(font_), pixelSize) == 0) {
        fontSize_ = pixelSize;
        return font_;
    }
    if (font_) {
        Log(std::string("Text: cannot set the font to ") + std::to_string(pixelSize) + " px (" + TTF_GetError() +
            "); opened again");
        TTF_CloseFont(static_cast<TTF_Font*>(font_));
        font_ = nullptr;
    }
    TTF_Font* font = TTF_OpenFontIndex(fontPath_.c_str(), pixelSize, fontIndex_);
    if (!font) {
        // Each new text would fail here again, so the message is logged just once.
        if (!fontMissingTold_) {
            fontMissingTold_ = true;
            Log("Text: cannot open " + fontPath_ + " (" + TTF_GetError() + "); texts are not drawn");
        }
        return nullptr;
    }
    font_ = font;
    fontSize_ = pixelSize;
    return font;
}

const TextGl::Texture* TextGl::Get(const std::string& text, int pixelSize, Align align) {
    if (!ready_ || text.empty() || pixelSize <= 0) return nullptr;
    Key key{text, pixelSize, static_cast<int>(align)};
    if (const Texture* known = cache_.Find(key)) return known->id ? known : nullptr;
    // Added before any step that can fail, so every early return below leaves an entry with id 0,
    // which the lookup above then answers with null.
    Texture& entry = cache_.Add(key, {});
    auto* font = static_cast<TTF_Font*>(FontFor(pixelSize));
    if (!font) return nullptr;

    std::vector<SDL_Surface*> lines;
    size_t start = 0;
    // The <= lets a trailing newline count as a line: "a\n" yields "a" and an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        SDL_Surface* s = nullptr;
        if (!line.empty()) {
            s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) Log(std::string("Text: cannot render a line (") + TTF_GetError() + ")");
        }
        // Empty or failed lines are stored as null so that they still take up their height.
        lines.push_back(s);
        start = end + 1;
    }
    const int lineSkip = std::max(1, TTF_FontLineSkip(font));
    // Starting at 1 keeps the canvas valid when no line has a surface, as for a text of newlines
    // only.
    int width = 1;
    for (auto* s : lines)
        if (s) width = std::max(width, s->w);
    const int height = lineSkip * static_cast<int>(lines.size());

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (canvas) {
        // Transparent white rather than transparent black, so linear filtering does not darken the
        // glyph edges.
        SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
        int y = 0;
        for (auto* s : lines) {
            if (s) {
                // Copies the glyph's alpha unchanged; blending would mix it with the canvas
                // instead.
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                // With width 100 and a line of 60, x is 0 for left, 40 for right and 20 for
                // centre.
                int x = align == Align::Left ? 0 : align == Align::Right ? width - s->w : (width - s->w) / 2;
                SDL_Rect dst{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, canvas, &dst);
            }
            y += lineSkip;
        }
    } else {
        Log(std::string("Text: cannot make a surface (") + SDL_GetError() + ")");
    }
    for (auto* s : lines)
        if (s) SDL_FreeSurface(s);
    if (!canvas) return nullptr;

    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length is counted in pixels of 4 bytes, so any padding SDL adds to a row is skipped.
    // It is context-wide state, hence the reset to 0 after the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, canvas->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, canvas->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    SDL_FreeSurface(canvas);
    if (glGetError() != GL_NO_ERROR) {
        Log("Text: texture upload fails; the text is skipped");
        glDeleteTextures(1, &tex);
        return nullptr;
    }
    entry = {tex, width, height};
    return &entry;
}

void TextGl::EndFrame(double seconds) { cache_.EndFrame(seconds); }

// Clearing font_ keeps the destructor from closing the face twice. The font path and ready_ stay,
// so a later Get can open the font again.
void TextGl::Release() {
    cache_.Clear();
    if (font_) TTF_CloseFont(static_cast<TTF_Font*>(font_));
    font_ = nullptr;
    fontSize_ = 0;
}

}  // namespace bs
