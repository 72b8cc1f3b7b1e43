#pragma once
// Scene and templates of the cockroach mode ("Level_6"): runners, the sneaker and its tools.
namespace bs {

class Runtime;

void RegisterCockroachContent(Runtime& rt);

}  // namespace bs
