#pragma once
namespace bs {
class Runtime;
// The axe, hammer, pickaxe and dishes scenes with their item and tool templates.
void RegisterHandToolContent(Runtime& rt);
}  // namespace bs
