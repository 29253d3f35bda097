#pragma once
// The starter game, the smallest complete game an author begins from: one scene with a
// floor, a light, one object and a start event that greets the player, plus skin and font.
#include "tools/gen/Assets.h"
#include "tools/gen/GameDocuments.h"

TGame StarterGame();
