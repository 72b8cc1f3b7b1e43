#pragma once
// Scene and templates of the gun mode ("Level_7"): targets, the gun and its tools.
namespace bs {

class Runtime;

void RegisterGunContent(Runtime& rt);

}  // namespace bs
