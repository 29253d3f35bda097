#pragma once
// Unit Textures: turns an image entry of the package into an OpenGL texture object. Needs a
// current rendering context; the readers themselves are in TexturesDecode.h.
#include "assets/TexturesDecode.h"
#include "common/Stream.h"

#include <cstdint>
#include <string>

// OpenGL's names for the pixel layouts CreateTexture is given.
constexpr uint32_t GLPixelRGB = 0x1907;  // GL_RGB
constexpr uint32_t GLPixelRGBA = 0x1908; // GL_RGBA
constexpr uint32_t GLPixelBGR = 0x80E0;  // GL_BGR_EXT
uint32_t GLPixelFormat(TPixelFormat format);

// Creates a texture object from width x height pixels in pixelFormat (GLPixelRGB,
// GLPixelRGBA or GLPixelBGR, one byte per component, rows bottom first and padded to 4
// bytes): modulated by the current colour, linear filters, mipmaps built by GLU (which
// scales sides that are not powers of two). The texture stays bound. Returns its name.
uint32_t CreateTexture(int32_t width, int32_t height, uint32_t pixelFormat, const void* pixels);
// The same for a decoded image, whatever the unpack alignment currently is.
uint32_t CreateTexture(const TImage& image);

// Reads the image in stream, from its position on, as the extension says (".BMP", ".TGA" or
// ".FNT", which is a Targa image, in any letter case) and stores the new texture's name in
// textureId. Any other extension does nothing. A refused image leaves textureId as it was:
// a bitmap shows the message box "BMP Unit" with the reason, a Targa image fails silently.
// The decoded pixels are taken from the scene's texture budget; an image beyond what is left
// makes no texture, and the log names it (name: the entry, when the caller knows it).
void LoadTexture(const std::string& extension, TStream& stream, uint32_t& textureId,
                 const std::string& name = {});

// The texture budget LoadTexture draws from: each scene starts its own.
void StartTextureBudget(uint64_t bytes = SceneTextureBudget);
uint64_t TextureBudgetLeft();

// How the bitmap reader shows its message box. The player sets its own; the default writes
// the message to standard error and to the log. nullptr restores the default.
using TMessageBoxHook = void (*)(const std::string& text, const std::string& caption);
void SetTexturesMessageBox(TMessageBoxHook hook);
