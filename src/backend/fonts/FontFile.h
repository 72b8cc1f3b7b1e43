#pragma once
// Which font file the game's texts use: one with Chinese glyphs, else whatever fontconfig
// offers. The renderer and the windowless measure take the same one.
#include <string>

namespace bs {

// Needs fontconfig started (FcInit). False when fontconfig offers no font at all;
// `hasChinese` tells whether the one found covers Chinese.
bool FindGameFont(std::string& path, int& index, bool& hasChinese);

}  // namespace bs
