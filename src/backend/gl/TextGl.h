#pragma once
// Interface texts as textures: SDL_ttf over a fontconfig-chosen font that covers
// Chinese, rendered white (the draw tints them) and kept while they are in use.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "backend/gl/KeptWhileSeen.h"

namespace bs {

class TextGl {
public:
    enum class Align { Left, Center, Right };
    struct Texture {
        unsigned id = 0;  // GL texture name
        int width = 0, height = 0;
    };

    TextGl();
    ~TextGl();
    TextGl(const TextGl&) = delete;
    TextGl& operator=(const TextGl&) = delete;

    // Opens SDL_ttf and looks up the font; false (texts are skipped) with a log line.
    bool Init();
    // The text's texture at a pixel size, lines aligned within it; null for empty text
    // or when rendering fails. Needs the GL context current.
    const Texture* Get(const std::string& text, int pixelSize, Align align);
    // Drops textures not drawn for a while; call once per drawn frame, with the game's
    // unscaled seconds.
    void EndFrame(double seconds);
    // Deletes every texture and font (GL context current).
    void Release();

private:
    struct Key {
        std::string text;
        int size;
        int align;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.text) ^ (static_cast<size_t>(k.size) * 1000003u) ^
                   (static_cast<size_t>(k.align) << 20);
        }
    };
    void* FontFor(int pixelSize);  // TTF_Font*, set to that size

    bool ready_ = false;
    bool fontMissingTold_ = false;
    std::string fontPath_;
    int fontIndex_ = 0;
    // One face for every size: a face of the Chinese font holds its tables, hundreds of
    // KiB, and sizes pulse with scale tweens.
    void* font_ = nullptr;
    int fontSize_ = 0;
    // A failed text is kept too (id 0), so it is not retried every frame.
    KeptWhileSeen<Key, Texture, KeyHash> cache_;
};

}  // namespace bs
