#pragma once
// Builds the renderer's shader programs. Needs a current GL context.

namespace bs {

// A linked program from two sources, or 0 with a log line naming `what`.
unsigned LinkProgram(const char* vertex, const char* fragment, const char* what);

}  // namespace bs
