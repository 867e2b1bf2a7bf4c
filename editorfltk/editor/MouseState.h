// MouseState: the last mouse position in the viewport (pixels, origin top left) and the movement
// at the last update. One process-wide instance, created on first use; the viewport feeds it and
// picking and the transform tools read it.
#pragma once

class MouseState
{
public:
    static MouseState* getInstance();

    // dx, dy = the change from the stored position; then stores x, y.
    void update(float x, float y);

    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
};
