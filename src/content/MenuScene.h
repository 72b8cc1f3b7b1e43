#pragma once
// The main menu scene "MainMenu".
namespace bs {

class Runtime;

// Registers the scene builder "MainMenu".
void RegisterMenuScene(Runtime& rt);

}  // namespace bs
