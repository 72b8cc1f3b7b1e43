#pragma once
// The game's font measured without a window: the same fontconfig choice and SDL_ttf
// sizes as the renderer's texts, for checks that need the glyphs' real extent.
#include <memory>
#include <string>

#include "app/LayoutCheck.h"

namespace bs {

// A measure over the game's font; when no font can be opened it logs one line and
// returns an estimate from the font size (every glyph a fixed share of the size).
TextMeasure MakeFontMetrics();

}  // namespace bs
