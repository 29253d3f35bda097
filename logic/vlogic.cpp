#include "logic/vlogic.h"

#include "engine/vengine.h"
#include "log/Logger.h"

// Events come with the interpreter. Until then an event that would run is logged and does
// nothing, so a game whose start event matters shows it in the log rather than failing
// silently.
void RunEvent() {
    WorldState.ResultText.clear();
    if (WorldState.CurrentItemNumber <= 0 || WorldState.EventNumber <= 0) return;
    Log("event " + std::to_string(WorldState.EventNumber) + " not run: no event interpreter yet",
        "vlogic");
}

void LoadItemEvents() {}

void CollideWith() {}
