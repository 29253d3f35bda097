#pragma once
// Textures from any image Qt reads (PNG, JPEG, GIF, WebP, BMP, TGA and more), stored as the
// Targa image the player reads: 32 bits when some pixel is not fully opaque, 24 otherwise.
#include "import/AssetImport.h"

#include <cstdint>
#include <span>
#include <string>

// The entry "textures/NAME.tga" for the image in bytes (fileName names it in messages and
// gives the entry its name). Images with a side above the player's limit are refused.
TImportedEntry ImportImage(const std::string& fileName, std::span<const uint8_t> bytes);
