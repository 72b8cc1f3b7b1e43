#pragma once
// The physics layers the game gives a meaning to. Layer 2 (ray casts never meet it) is
// the platform's kIgnoreRaycastLayer.
#include "platform/physics.h"

namespace bs::layers {

inline constexpr int kDefault = 0;                     // rings of the saw's log, most items
inline constexpr int kIgnoreRaycast = kIgnoreRaycastLayer;
inline constexpr int kLog = 8;                         // the saw's log body
inline constexpr int kAxePieces = 11;                  // the pieces of an axe split
inline constexpr int kClearing = 12;                   // driven nails; items touching it remove themselves; never carried off by a cut
inline constexpr int kWaffleGround = 16;               // the surface a waffle settles on

}  // namespace bs::layers
