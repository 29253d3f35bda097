/*
 * Turns generated pictures, sounds and models into package entries under their folder names: the
 * interface entries bake the regular font once, so the atlas and the widths file come from the
 * same bake, while the demo entries take each texture's file format from DemoTextures, encode the
 * sounds as WAV and the music as Ogg Vorbis at one shared rate, and encode the meshes as 3DS or
 * MilkShape text.
 */
#include "tools/gen/Assets.h"

#include "tools/gen/FontBaker.h"
#include "tools/gen/ImageWriter.h"
#include "tools/gen/MeshWriter.h"
#include "tools/gen/Models.h"
#include "tools/gen/Skin.h"
#include "tools/gen/Textures.h"
#include "tools/gen/OggWriter.h"
#include "tools/gen/WavWriter.h"

namespace {

// Samples per second for every sound effect and music track, passed both to the sample generators
// and to the encoders so that the two agree.
constexpr int SoundRate = 22050;

// Copies the characters byte for byte; the MilkShape encoder returns text, but an entry holds
// bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TFonts DefaultFonts() {
    return {DefaultFontPath(), DefaultBoldFontPath(), DefaultSerifFontPath()};
}

std::vector<TEntry> InterfaceEntries(const TFonts& fonts) {
    TBakedFont font = BakeFont(fonts.Regular);
    return {
        {"gui", SkinEntry, EncodeTga(SkinImage(), 32, false)},
        {"gui", "font.tga", EncodeTga(font.Atlas, 32, false)},
        {"gui", "font.fnt", EncodeFontWidths(font)},
    };
}

std::vector<TTextureAsset> DemoTextures(const TFonts& fonts) {
    using namespace DemoTexture;
    std::vector<TTextureAsset> textures;
    // Fields in order: name, picture, bits, run-length flag, BMP flag; for example, Metal (24,
    // true, false) becomes a run-length TGA.
    textures.push_back({Bricks, BrickTexture(256), 24, false, true});
    textures.push_back({Crate, CrateTexture(256), 24, false, true});
    textures.push_back({Sign, SignTexture(256, 128, "MOSSGATE", fonts.Bold), 24, false, true});
    textures.push_back({Grass, GrassTexture(256), 24, false, false});
    textures.push_back({Metal, MetalTexture(128), 24, true, false});
    textures.push_back({Tiles, TileTexture(128), 24, true, false});
    textures.push_back({Note, NoteTexture(128, "The key lies\non the old\ncrate.", fonts.Serif), 24,
                        false, false});
    textures.push_back({Fence, FenceTexture(128), 32, false, false});
    return textures;
}

std::vector<TEntry> DemoAssetEntries(const TFonts& fonts) {
    std::vector<TEntry> entries;
    for (const TTextureAsset& t : DemoTextures(fonts))
        entries.push_back(
            {"textures", t.Name, t.Bmp ? EncodeBmp24(t.Image) : EncodeTga(t.Image, t.Bits, t.Rle)});
    // WAV format fields are channels, rate, bits and a flag set only for the hum, which Assets.h
    // lists as the loop.
    entries.push_back(
        {"soundfx", DemoSound::Hum, EncodeWav(HumSamples(SoundRate), {1, SoundRate, 16, true})});
    entries.push_back(
        {"soundfx", DemoSound::Door, EncodeWav(DoorSamples(SoundRate), {1, SoundRate, 16, false})});
    entries.push_back({"soundfx", DemoSound::Chime,
                       EncodeWav(ChimeSamples(SoundRate), {2, SoundRate, 16, false})});
    entries.push_back(
        {"soundfx", DemoSound::Wind, EncodeWav(WindSamples(SoundRate), {1, SoundRate, 8, false})});
    entries.push_back({"music", DemoMusic::Garden,
                       EncodeOggVorbis(GardenTuneSamples(SoundRate), 1, SoundRate)});
    entries.push_back({"music", DemoMusic::Cellar,
                       EncodeOggVorbis(CellarDroneSamples(SoundRate), 1, SoundRate)});
    entries.push_back({"3ds", DemoMesh::Crate, Encode3ds(CrateModel(DemoTexture::Crate))});
    entries.push_back(
        {"3ds", DemoMesh::Sign, Bytes(EncodeMilkShape(SignModel(DemoTexture::Sign)))});
    return entries;
}

std::vector<TEntry> StarterAssetEntries() {
    // Uses the same size and settings as the demo's Tiles: 128 pixels, 24-bit, run-length TGA.
    return {{"textures", DemoTexture::Tiles, EncodeTga(TileTexture(128), 24, true)}};
}
