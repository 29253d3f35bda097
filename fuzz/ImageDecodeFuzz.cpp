// Reads arbitrary bytes as a bitmap and as a Targa image. A refusal must say why (and, for a
// bitmap, carry one of the two message texts); an image must be within the limits and hold
// exactly its padded rows.
#include "assets/TexturesDecode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void CheckResult(const TImageDecode& d, bool bitmap) {
    if (!d.Ok) {
        Check(!d.Detail.empty(), "a refusal without a reason");
        if (bitmap)
            Check(d.Message == BmpDataError || d.Message == BmpPaletteError,
                  "a bitmap refusal without its message");
        else
            Check(d.Message.empty(), "a Targa refusal with a message");
        return;
    }
    const TImage& image = d.Image;
    Check(image.Width > 0 && image.Width <= MaxImageSide, "width out of range");
    Check(image.Height > 0 && image.Height <= MaxImageSide, "height out of range");
    Check(image.RowStride() % 4 == 0, "rows not padded to 4 bytes");
    Check(image.Pixels.size() == image.RowStride() * static_cast<size_t>(image.Height),
          "pixel buffer of the wrong size");
    Check(bitmap ? image.Format == TPixelFormat::BGR : image.Format != TPixelFormat::BGR,
          "unexpected pixel format");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    CheckResult(DecodeBMP(bytes), true);
    CheckResult(DecodeTGA(bytes), false);
    return 0;
}
