#pragma once
// Scene and templates of the saw mode ("Level_4"): the endless log and its rings, the saw and its tools.
namespace bs {

class Runtime;

void RegisterSawContent(Runtime& rt);

}  // namespace bs
