#pragma once
// Procedural sound effects and music: every clip the game names is synthesised from a
// small recipe, so the desktop build ships no sound files.
#include <string_view>
#include <vector>

namespace bs::synth {

// Mono samples in -1 … 1 at `rate` samples a second for a clip name such as
// "chopSoungs[2]": the family picks the recipe, the index a small variation. The same
// name always gives the same samples. "music" is a seamless loop.
std::vector<float> Render(std::string_view clipName, int rate);

}  // namespace bs::synth
