#pragma once
// A game's id (game.xml "gameid"): what names its saves, so that renaming the package file or
// two games of the same file name keep their saves apart.
#include <string>

// A new random id: "game-" and 16 lower-case hexadecimal digits.
std::string NewGameId();
