// Collision and movement: the per-frame fall, being stopped by collideable items, standing
// on walkable ones and the collide events.
#include "engine/vengine.h"

// Collision joins with the next piece of the runtime. Until then the player is not pushed
// back, neither stands nor falls: the fall is left out too, because without walkable floors
// to stop it every scene would drop the player away at 0.1 per frame.
void CheckCollisions() {
    WorldState.OnWalkable = false;
}
