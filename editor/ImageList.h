#pragma once
// The editor's strip of small pictures, addressed by index like an image list: the tree's
// nodes and the tool buttons name the index of their picture.
#include <QIcon>

#include <vector>

// Indexes of the pictures in use.
namespace Picture {
constexpr int New = 6;
constexpr int Open = 7;
constexpr int Save = 8;
constexpr int Game = 10;
constexpr int Undo = 18;
constexpr int Redo = 19;
constexpr int Scenes = 25;
constexpr int Music = 26;
constexpr int Items = 27;
constexpr int Events = 28;
constexpr int Dialogs = 29;
constexpr int SoundFX = 34;
constexpr int Textures = 35;
constexpr int Meshes = 36;
constexpr int Scripts = 37;
} // namespace Picture

// The pictures come from the desktop's icon theme; where it has none, a drawn tile with a
// letter stands in. Indexes no one uses hold an empty icon.
std::vector<QIcon> MakeImageStrip();
