/*
 * Measures text by pixel size, either from real glyph metrics or by a rough estimate. The
 * constructor starts SDL_ttf and fontconfig and finds the font file; each size is then opened on
 * first use and kept. Measure goes to Exact while a font is usable and to Estimate otherwise, and
 * both split the text with Lines and walk it with NextCodePoint. Vertical results count downwards
 * from the top of the first line.
 */
#include "backend/fonts/FontMetricsTtf.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "backend/fonts/FontFile.h"
#include "platform/log.h"

namespace bs {
namespace {


// Next code point of UTF-8 text; a broken byte counts as one replacement glyph.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    // The caller must keep i below s.size(). The lead byte gives the number of bytes that follow:
    // E4 B8 AD has two, and 4, 38, 2D joined six bits at a time make 0x4E2D. A sequence cut off by
    // the end of the text moves on by one byte, so the loops always advance.
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The views point into the text, which must outlive them. A trailing newline yields a last empty
// line, so "a\n" gives two.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

class Fonts {
public:
    Fonts() {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            Log(std::string("FontMetrics: SDL_ttf does not start (") + TTF_GetError() + "); texts are estimated");
            return;
        }
        fcStarted_ = FcInit();
        bool chinese = false;
        if (!fcStarted_ || !FindGameFont(path_, index_, chinese)) {
            Log("FontMetrics: fontconfig finds no font; texts are estimated");
            return;
        }
        ready_ = true;
    }
    ~Fonts() {
        for (auto& [size, font] : fonts_) TTF_CloseFont(font);
        // The measure is the process's only fontconfig user (the tests); let it go whole.
        if (fcStarted_) FcFini();
    }

    std::optional<TextBox> Measure(const std::string& text, int px) {
        if (text.empty() || px <= 0) return std::nullopt;
        TTF_Font* font = ready_ ? FontFor(px) : nullptr;
        return font ? Exact(font, text) : Estimate(text, px);
    }

private:
    TTF_Font* FontFor(int px) {
        auto it = fonts_.find(px);
        if (it != fonts_.end()) return it->second;
        TTF_Font* font = TTF_OpenFontIndex(path_.c_str(), px, index_);
        if (!font) {
            Log("FontMetrics: cannot open " + path_ + " (" + TTF_GetError() + "); texts are estimated");
            // One size that fails to open ends exact measuring for every size, those already open
            // included, because Measure tests ready_ first.
            ready_ = false;
            return nullptr;
        }
        return fonts_[px] = font;
    }

    // Laid out as the renderer lays its text texture: one line skip a line, each line's
    // glyphs on a baseline one ascent below the line's top.
    static std::optional<TextBox> Exact(TTF_Font* font, const std::string& text) {
        const int skip = std::max(1, TTF_FontLineSkip(font));
        const int ascent = TTF_FontAscent(font);
        TextBox box;
        bool ink = false;
        const auto lines = Lines(text);
        for (size_t l = 0; l < lines.size(); ++l) {
            const std::string line(lines[l]);
            // An empty line has no width or ink but still takes its place in l and in the height.
            if (line.empty()) continue;
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) box.width = std::max(box.width, static_cast<float>(w));
            for (size_t i = 0; i < line.size();) {
                const uint32_t cp = NextCodePoint(line, i);
                int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
                if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
                if (maxy <= miny || maxx <= minx) continue;  // a space
                // Glyph metrics count upwards from the baseline, the box downwards. With skip 24
                // and ascent 19, a glyph on the second line with maxy 15 and miny -4 spans
                // 24+19-15=28 to 24+19+4=47.
                const float top = static_cast<float>(static_cast<int>(l) * skip + ascent - maxy);
                const float bottom = static_cast<float>(static_cast<int>(l) * skip + ascent - miny);
                // The first visible glyph sets both edges, so the box's starting values never
                // enter the min or max.
                box.inkTop = ink ? std::min(box.inkTop, top) : top;
                box.inkBottom = ink ? std::max(box.inkBottom, bottom) : bottom;
                ink = true;
            }
        }
        box.height = static_cast<float>(skip * static_cast<int>(lines.size()));
        if (!ink) box.inkTop = box.inkBottom = 0;
        return box;
    }

    std::optional<TextBox> Estimate(const std::string& text, int px) {
        if (!estimateTold_) {
            estimateTold_ = true;
            Log("FontMetrics: no font to measure with; text extents are estimated from their size");
        }
        TextBox box;
        const float size = static_cast<float>(px);
        const auto lines = Lines(text);
        for (auto line : lines) {
            float w = 0;
            // At 20 px, a code point from 0x2E80 up adds 20 and any other adds 11.
            for (size_t i = 0; i < line.size();) w += NextCodePoint(line, i) >= 0x2E80 ? size : size * 0.55f;
            box.width = std::max(box.width, w);
        }
        box.height = size * 1.25f * static_cast<float>(lines.size());
        box.inkTop = size * 0.15f;
        box.inkBottom = box.height - size * 0.2f;
        return box;
    }

    bool ready_ = false;
    // Kept apart from ready_ so that FcFini still runs when fontconfig started but no font was
    // found.
    bool fcStarted_ = false;
    bool estimateTold_ = false;
    std::string path_;
    int index_ = 0;
    std::map<int, TTF_Font*> fonts_;
};

}  // namespace

TextMeasure MakeFontMetrics() {
    // Copies of the returned function share one Fonts, so the fonts are closed once, when the last
    // copy goes.
    auto fonts = std::make_shared<Fonts>();
    return [fonts](const std::string& text, int px) { return fonts->Measure(text, px); };
}

}  // namespace bs
