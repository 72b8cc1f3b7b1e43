#pragma once
// The menu's tool models ("MiniTools/<mode>/...") and the tool store pages
// ("Shops/shop_<mode>"), with the tool counts and prices they share.
#include <string>
#include <vector>

#include "platform/render.h"

namespace bs {

class Runtime;

void RegisterMenuTemplates(Runtime& rt);

}  // namespace bs

namespace bs::menu_content {

// Tools of a mode 0..6; 0 (with a log line) for any other number.
int ToolCount(int mode);
// Stars a tool costs; tool 0 of every mode is free. 0 (with a log line) for an unknown tool.
int ToolPrice(int mode, int tool);
// The player's name of a tool; empty (with a log line) for an unknown tool.
std::string ToolName(int mode, int tool);
// Stars an island costs, by mode index; 0 for the islands open from the start.
int IslandPrice(int mode);
// The model path of a tool, e.g. "MiniTools/0/AxeMesh_3"; empty for an unknown tool.
std::string ToolModelPath(int mode, int tool);
// A tool's model as the hand holds it: the grip at the origin, the handle up y, an axe's
// edge towards +x; one material a submesh. Empty (with a log line) for an unknown tool.
struct HeldTool {
    std::vector<MaterialPtr> materials;
    MeshPtr mesh;
};
HeldTool HeldToolModel(int mode, int tool);

}  // namespace bs::menu_content
