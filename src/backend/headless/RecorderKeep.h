#pragma once

namespace bs {

// How much a recording backend keeps.
enum class RecorderKeep {
    Everything,  // the whole log, for tests that read it
    SinceTake,   // only what the next take returns: a long driver run's dumps need no more
    Nothing,     // no take is coming
};

}  // namespace bs
