/*
 * Defines the installed player callbacks, all null until set, and the shared player block.
 */
#include "engine/player/Player.h"

namespace mervane {

PlayerCallbacks g_PlayerCallbacks{};
PlayerBlock g_Player;

}  // namespace mervane
