// KAnimRange: one named stretch of a mesh's animation timeline (frames start to end, both
// included) and how often it plays. Entities play ranges by index (KOEntity::changeAnimation):
// loops < 0 repeats for ever, wrapping by the length end - start (so frame end shows as start);
// loops >= 0 plays max(loops, 1) times and stops on the last frame. Plain data owned by the mesh.
#pragma once

class KAnimRange
{
public:
    int start = 0;
    int end = 0;
    // Repeats for ever by default, as imported animations expect.
    int loops = -1;
};
