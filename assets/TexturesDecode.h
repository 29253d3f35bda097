#pragma once
// The image readers of unit Textures, without OpenGL: they take the bytes of a ".BMP" or
// ".TGA" entry and give the pixels the uploader hands to OpenGL, or say why they refused.
// Every size in a header is checked against the bytes at hand before anything is read or
// allocated.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The pixel layouts the uploader knows: red-green-blue, red-green-blue-alpha and
// blue-green-red (the layout bitmaps store).
enum class TPixelFormat { RGB, RGBA, BGR };

constexpr int PixelSize(TPixelFormat format) {
    return format == TPixelFormat::RGBA ? 4 : 3;
}

// Neither side of an image may exceed this, so that no header can make a reader allocate
// more than 8192 x 8192 x 4 bytes (256 MiB), and then only when the data could fill it.
// Larger images are beyond what most OpenGL implementations take as a texture anyway.
constexpr int32_t MaxImageSide = 8192;

// The side limit the readers apply: MaxImageSide, or less where the OpenGL implementation
// takes smaller textures (the program sets it from GL_MAX_TEXTURE_SIZE once its rendering
// context is up). Values outside 1..MaxImageSide set MaxImageSide.
int32_t ImageSideLimit();
void SetImageSideLimit(int32_t side);

// Decoded pixels the textures of one scene may take together. The side limit bounds one
// image; this bounds how many a scene may hold, since a few kilobytes of package can decode
// to gigabytes. Beyond it no texture is made and the object is drawn untextured.
constexpr uint64_t SceneTextureBudget = uint64_t{1} << 30;

struct TImage {
    int32_t Width = 0;
    int32_t Height = 0;
    TPixelFormat Format = TPixelFormat::RGB;
    // Bottom row first, as OpenGL counts rows. Each row is padded to a multiple of 4 bytes,
    // OpenGL's default unpack alignment and the row layout of 24-bit bitmaps.
    std::vector<uint8_t> Pixels;

    size_t RowStride() const { return RowStride(Width, Format); }
    static size_t RowStride(int32_t width, TPixelFormat format) {
        return (static_cast<size_t>(width) * PixelSize(format) + 3) / 4 * 4;
    }
    // The pixel at column x of row y, rows counted from the bottom.
    const uint8_t* PixelAt(int32_t x, int32_t y) const {
        return Pixels.data() + static_cast<size_t>(y) * RowStride() +
               static_cast<size_t>(x) * PixelSize(Format);
    }
};

struct TImageDecode {
    bool Ok = false;
    TImage Image;
    // What the player shows when a bitmap is refused ("Error reading palette" or "Error
    // reading bitmap data"); empty for TGA images, which fail silently.
    std::string Message;
    // Why and where the image was refused, for the log and the tests.
    std::string Detail;
    // Refused only because its pixels would not fit the budget it was given.
    bool OverBudget = false;
};

// Message texts of the bitmap reader.
inline constexpr const char* BmpPaletteError = "Error reading palette";
inline constexpr const char* BmpDataError = "Error reading bitmap data";

// Windows bitmaps: uncompressed 1, 4, 8 (palette), 16, 24 and 32 bits per pixel, bottom-up
// or top-down, with an information header of 40 bytes or a larger later version, and for 16
// and 32 bits the bit-field masks when each is one run of bits. The result is always BGR
// (bitmaps give three-component textures; an alpha channel is dropped). Run-length and
// embedded JPEG or PNG data are refused.
// An image whose decoded pixels would take more than budget bytes is refused (OverBudget)
// before anything is allocated.
TImageDecode DecodeBMP(std::span<const uint8_t> bytes, uint64_t budget = UINT64_MAX);

// Truevision Targa: uncompressed (type 2) or run-length encoded (type 10) true-colour
// images of 24 or 32 bits without an identification field or colour map. The result is RGB
// or RGBA, turned the right way up by the origin bits of the image descriptor.
TImageDecode DecodeTGA(std::span<const uint8_t> bytes, uint64_t budget = UINT64_MAX);

// The refusal of an image of that size whose decoded pixels exceed budget; Ok otherwise.
TImageDecode CheckImageBudget(int32_t width, int32_t height, TPixelFormat format, uint64_t budget);
