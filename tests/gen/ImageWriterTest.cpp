#include "tools/gen/ImageWriter.h"
#include "common/Errors.h"

#include "common/Stream.h"
#include "tests/gen/ToolRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Odd width (BMP row padding), long runs across the 128-pixel packet limit, alternating
// pixels for long raw packets, and alpha that differs between pixels of equal colour.
TRgbaImage Fixture() {
    TRgbaImage image(301, 5);
    for (int x = 0; x < image.Width; ++x) {
        image.At(x, 0) = {200, 40, 10, 255};
        image.At(x, 1) = x % 2 ? TPixel{1, 2, 3, 255} : TPixel{250, 251, 252, 128};
        image.At(x, 2) = {static_cast<uint8_t>(x / 3), static_cast<uint8_t>(255 - x / 3), 7, 200};
        image.At(x, 3) = {static_cast<uint8_t>(x), static_cast<uint8_t>(x * 7),
                          static_cast<uint8_t>(x * 13), static_cast<uint8_t>(x % 2 ? 0 : 255)};
        image.At(x, 4) = {9, 9, 9, static_cast<uint8_t>(x < 150 ? 255 : 0)};
    }
    return image;
}

struct TFormatCase {
    const char* Label;
    const char* File;
    std::vector<uint8_t> (*Encode)(const TRgbaImage&);
    bool KeepsAlpha;
};

const TFormatCase FormatCases[] = {
    {"BMP 24", "image.bmp", EncodeBmp24, false},
    {"TGA 24", "image.tga", [](const TRgbaImage& i) { return EncodeTga(i, 24, false); }, false},
    {"TGA 24 RLE", "image.tga", [](const TRgbaImage& i) { return EncodeTga(i, 24, true); }, false},
    {"TGA 32", "image.tga", [](const TRgbaImage& i) { return EncodeTga(i, 32, false); }, true},
    {"TGA 32 RLE", "image.tga", [](const TRgbaImage& i) { return EncodeTga(i, 32, true); }, true},
    {"PNG", "image.png", EncodePng, true},
};

} // namespace

TEST(ImageWriterTest, ImageMagickReadsEveryFormatPixelForPixel) {
    REQUIRE_PROGRAM(Identify);
    REQUIRE_PROGRAM(Convert);
    TTempDir dir;
    const TRgbaImage image = Fixture();
    for (const TFormatCase& c : FormatCases) {
        SCOPED_TRACE(c.Label);
        const std::string path = dir / c.File;
        WriteFileBytes(path, c.Encode(image));
        TDecoded decoded = DecodeWithImageMagick(path);
        ASSERT_EQ(decoded.Width, image.Width);
        ASSERT_EQ(decoded.Height, image.Height);
        ASSERT_EQ(decoded.Rgba.size(), image.Pixels.size() * 4);
        int wrong = 0;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                const TPixel& p = image.At(x, y);
                const uint8_t* d = decoded.At(x, y);
                uint8_t alpha = c.KeepsAlpha ? p.A : 255;
                if (d[0] != p.R || d[1] != p.G || d[2] != p.B || d[3] != alpha) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " reads " << int(d[0]) << " "
                                      << int(d[1]) << " " << int(d[2]) << " " << int(d[3]);
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageWriterTest, TgaHeadersAreTheOnesTheTextureReaderAccepts) {
    // The player's reader wants exactly these twelve bytes (no identification field, no
    // colour map, origin 0, 0) and ignores the descriptor; rows go bottom first, which the
    // descriptor says with its origin bit clear.
    const TRgbaImage image = Fixture();
    const struct {
        int Bits;
        bool Rle;
        uint8_t Type;
        uint8_t Descriptor;
    } cases[] = {{24, false, 2, 0}, {24, true, 10, 0}, {32, false, 2, 8}, {32, true, 10, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Bits) + (c.Rle ? " RLE" : " raw"));
        std::vector<uint8_t> tga = EncodeTga(image, c.Bits, c.Rle);
        ASSERT_GE(tga.size(), 18u);
        const std::vector<uint8_t> expected = {0, 0, c.Type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::vector<uint8_t>(tga.begin(), tga.begin() + 12), expected);
        EXPECT_EQ(tga[12] | tga[13] << 8, image.Width);
        EXPECT_EQ(tga[14] | tga[15] << 8, image.Height);
        EXPECT_EQ(tga[16], c.Bits);
        EXPECT_EQ(tga[17], c.Descriptor);
        if (!c.Rle) {
            EXPECT_EQ(tga.size(), 18u + image.Pixels.size() * (c.Bits / 8));
        }
    }
}

TEST(ImageWriterTest, BmpHasNoColourTableAndAnExactDataSize) {
    // The player's reader skips biClrUsed bytes, then reads biSizeImage bytes of
    // blue-green-red rows; it never looks at the offset field.
    const TRgbaImage image = Fixture();
    std::vector<uint8_t> bmp = EncodeBmp24(image);
    auto u32 = [&](size_t at) {
        return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24;
    };
    const uint32_t stride = (301 * 3 + 3) / 4 * 4;
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(10), 54u);               // pixels right after the two headers
    EXPECT_EQ(u32(14), 40u);               // information header size
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 24); // bits per pixel
    EXPECT_EQ(u32(30), 0u);                // no compression
    EXPECT_EQ(u32(34), stride * 5);        // biSizeImage
    EXPECT_EQ(u32(46), 0u);                // biClrUsed: no colour table
    EXPECT_EQ(bmp.size(), 54u + stride * 5);
    // The first stored row is the picture's bottom row, blue first.
    EXPECT_EQ(bmp[54], 9);
    EXPECT_EQ(bmp[54 + 2], 9);
}

TEST(ImageWriterTest, RunLengthPacketsStayWithinTheirRow) {
    // A 1 x 300 column and a 300 x 1 row hold the same pixels; packets must not join the
    // rows of the column, so its encoding needs one packet per row.
    TRgbaImage column(1, 300, {5, 6, 7, 255});
    std::vector<uint8_t> tga = EncodeTga(column, 24, true);
    EXPECT_EQ(tga.size(), 18u + 300u * 4u);
    TRgbaImage row(300, 1, {5, 6, 7, 255});
    EXPECT_EQ(EncodeTga(row, 24, true).size(), 18u + 3u * 4u); // runs of 128, 128 and 44
}

TEST(ImageWriterTest, RefusesWhatTheFormatsCannotHold) {
    EXPECT_THROW(EncodeTga(TRgbaImage(2, 2), 16, false), EVrwError);
    EXPECT_THROW(EncodeTga(TRgbaImage(), 24, false), EVrwError);
    EXPECT_THROW(EncodeBmp24(TRgbaImage()), EVrwError);
}
