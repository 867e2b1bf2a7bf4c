/*
 * Turns successive mouse positions into movement; the differences are taken before the stored
 * position is overwritten.
 */
#include "MouseState.h"

MouseState* MouseState::getInstance()
{
    static MouseState instance;
    return &instance;
}

void MouseState::update(float newX, float newY)
{
    dx = newX - x;
    dy = newY - y;
    x = newX;
    y = newY;
}
