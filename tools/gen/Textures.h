#pragma once
// The scene textures, drawn procedurally. Every one tiles seamlessly, because the player
// repeats textures across its primitives. The picture-like ones (the fence, the note) are
// also rolled by half their size: a primitive spans texture coordinates -0.5 to 0.5, so
// without the roll its centre would show the picture's corners.
#include "tools/gen/ImageWriter.h"

#include <string>

TRgbaImage BrickTexture(int size);
TRgbaImage CrateTexture(int size);
TRgbaImage GrassTexture(int size);
TRgbaImage MetalTexture(int size);
TRgbaImage TileTexture(int size);
// Wrought-iron bars with transparent gaps (alpha 0 between the bars).
TRgbaImage FenceTexture(int size);
// A wooden board with the text carved into it; upright, for a mesh's own coordinates.
TRgbaImage SignTexture(int width, int height, const std::string& text, const std::string& fontPath);
// A sheet of parchment with handwriting-like lines of text.
TRgbaImage NoteTexture(int size, const std::string& lines, const std::string& fontPath);

// Moves the picture by half its width and height, wrapping around.
TRgbaImage RollHalf(const TRgbaImage& image);
