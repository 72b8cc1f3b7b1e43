#pragma once
// The driver's dump: one JSON document of the live state, on one line.
#include <string>

namespace bs {

class Runtime;
class AudioHeadless;
class HostHeadless;

// Takes the sounds heard and host calls made since the previous dump; either backend
// may be null (empty lists).
std::string DumpState(Runtime& rt, AudioHeadless* audio, HostHeadless* host);

}  // namespace bs
