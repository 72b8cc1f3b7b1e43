#pragma once
// The procedural textures a Material may name: greyscale detail around a mean near 0.85
// (so the material's colour, which tints them, stays the colour seen), tileable except
// the centred ones ("rings", "softDisc"). Pure pixels; the renderer uploads them.
#include <cstdint>
#include <string_view>
#include <vector>

namespace bs::textures {

// Every name Make knows.
const std::vector<std::string_view>& Names();

// RGBA8, `size` x `size`, row 0 at v = 0. False (and `rgba` empty) for a name it does
// not know or a size outside 4 … 1024.
bool Make(std::string_view name, int size, std::vector<uint8_t>& rgba);

}  // namespace bs::textures
