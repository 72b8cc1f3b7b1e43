#pragma once
// The title splash: the game's ribbon logo over a glow, shown from the first frame until
// the menu is ready, so the launch never shows an empty screen.
namespace bs {

class Runtime;

void BuildSplash(Runtime& rt);

}  // namespace bs
