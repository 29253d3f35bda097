#pragma once
// The generated assets as package entries: the interface (skin and font) that every game
// needs, and the textures, sounds and meshes of the demo.
#include "package/DataFile.h"
#include "tools/gen/ImageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// One package entry, as the package library builds whole packages from them.
using TEntry = TPackageEntry;

// The font files everything is drawn from (Debian's fonts-dejavu-core).
struct TFonts {
    std::string Regular, Bold, Serif;
};
TFonts DefaultFonts();

// The skin's entry name, which game.xml's ui/skin names.
constexpr const char* SkinEntry = "skin.tga";

// "gui": skin.tga, font.tga and font.fnt.
std::vector<TEntry> InterfaceEntries(const TFonts& fonts);

// Texture entry names of the demo, one per format the texture reader takes.
namespace DemoTexture {
constexpr const char* Bricks = "bricks.bmp"; // 24-bit BMP
constexpr const char* Crate = "crate.bmp";   // 24-bit BMP, the crate mesh's map
constexpr const char* Sign = "sign.bmp";     // 24-bit BMP, the sign mesh's map
constexpr const char* Grass = "grass.tga";   // 24-bit TGA
constexpr const char* Metal = "metal.tga";   // 24-bit TGA, run-length encoded
constexpr const char* Tiles = "tiles.tga";   // 24-bit TGA, run-length encoded
constexpr const char* Note = "note.tga";     // 24-bit TGA
constexpr const char* Fence = "fence.tga";   // 32-bit TGA with alpha
} // namespace DemoTexture

namespace DemoSound {
constexpr const char* Hum = "hum.wav";     // 16-bit mono 22050 Hz, marked as a loop
constexpr const char* Door = "door.wav";   // 16-bit mono 22050 Hz
constexpr const char* Chime = "chime.wav"; // 16-bit stereo 22050 Hz
constexpr const char* Wind = "wind.wav";   // 8-bit mono 22050 Hz
} // namespace DemoSound

// The demo's scripts (folder "scripts").
namespace DemoScript {
constexpr const char* Visits = "visits.lua";
constexpr const char* Draught = "draught.lua";
} // namespace DemoScript

// The demo's music tracks (folder "music").
namespace DemoMusic {
constexpr const char* Garden = "garden.ogg";
constexpr const char* Cellar = "cellar.ogg";
} // namespace DemoMusic

namespace DemoMesh {
constexpr const char* Crate = "crate.3ds";
constexpr const char* Sign = "sign.txt";
} // namespace DemoMesh

// A texture of the demo as a picture, with the file format it is stored in.
struct TTextureAsset {
    std::string Name;
    TRgbaImage Image;
    int Bits; // 24 or 32
    bool Rle; // TGA only
    bool Bmp;
};
std::vector<TTextureAsset> DemoTextures(const TFonts& fonts);

// "textures", "soundfx" and "3ds" entries of the demo.
std::vector<TEntry> DemoAssetEntries(const TFonts& fonts);

// The starter game's one texture (its floor).
std::vector<TEntry> StarterAssetEntries();
