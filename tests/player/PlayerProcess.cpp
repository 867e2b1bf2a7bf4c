/*
 * Returns the player's path, fixed at compile time by KORVANE_PLAYER_PATH.
 */
#include "PlayerProcess.h"

std::string playerPath()
{
    return KORVANE_PLAYER_PATH;
}
