// Images written by ImageMagick in every form the readers accept decode to the pixels that
// ImageMagick itself reads from them. Skipped when ImageMagick is missing.
#include "assets/TexturesDecode.h"
#include "common/Stream.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

uint32_t U32(const TBytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutU32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Turns a bottom-up bitmap into the same picture stored top-down: rows reversed, height
// negated.
void MakeTopDown(TBytes& b) {
    const auto width = static_cast<int32_t>(U32(b, 18));
    const auto height = static_cast<int32_t>(U32(b, 22));
    const size_t bits = b[28];
    const size_t stride = (width * bits + 31) / 32 * 4;
    const size_t start = U32(b, 10);
    TBytes rows(b.begin() + start, b.begin() + start + stride * height);
    for (int32_t r = 0; r < height; ++r)
        std::copy_n(rows.begin() + (height - 1 - r) * stride, stride,
                    b.begin() + start + r * stride);
    PutU32(b, 22, static_cast<uint32_t>(-height));
}

struct TForm {
    const char* Name;
    // convert options after the source picture, and the output with its format prefix
    const char* Options;
    const char* Output;
    // what the header must say, so that the form is the one meant: bits per pixel, then the
    // bitmap's compression or the Targa image type, then the Targa origin bits
    int Bits;
    int Kind;
    int Origin;
    TPixelFormat Format;
    void (*Edit)(TBytes&) = nullptr;
};

std::ostream& operator<<(std::ostream& out, const TForm& f) {
    return out << f.Name;
}

constexpr int Bmp = -1; // no origin bits: bitmaps say top-down by a negative height
constexpr uint8_t Bottom = 0x00, Top = 0x20, Right = 0x10;

// The source is 13 x 7 pixels: odd, so that rows of 1, 3 and 4 bytes per pixel are padded
// differently, and neither side a power of two.
const TForm Forms[] = {
    {"bmp24", "-type TrueColor", "BMP3:", 24, 0, Bmp, TPixelFormat::BGR},
    {"bmp24_topdown", "-type TrueColor", "BMP3:", 24, 0, Bmp, TPixelFormat::BGR, MakeTopDown},
    {"bmp24_v5header", "-type TrueColor", "BMP:", 24, 0, Bmp, TPixelFormat::BGR},
    {"bmp8_palette", "-type Palette -compress None", "BMP3:", 8, 0, Bmp, TPixelFormat::BGR},
    {"bmp8_palette_topdown", "-type Palette -compress None", "BMP3:", 8, 0, Bmp, TPixelFormat::BGR,
     MakeTopDown},
    {"bmp4_palette", "-colors 12 -type Palette -compress None", "BMP3:", 4, 0, Bmp,
     TPixelFormat::BGR},
    {"bmp1_palette", "-colors 2 -type Palette -compress None", "BMP3:", 1, 0, Bmp,
     TPixelFormat::BGR},
    {"bmp32", "-define bmp3:alpha=true", "BMP3:", 32, 0, Bmp, TPixelFormat::BGR},
    {"bmp32_bitfields", "-type TrueColorAlpha", "BMP:", 32, 3, Bmp, TPixelFormat::BGR},
    {"bmp16_565", "-alpha off -define bmp:subtype=RGB565", "BMP:", 16, 3, Bmp, TPixelFormat::BGR},
    {"bmp16_555", "-alpha off -define bmp:subtype=RGB555", "BMP:", 16, 3, Bmp, TPixelFormat::BGR},
    {"tga24", "-type TrueColor", "TGA:", 24, 2, Bottom, TPixelFormat::RGB},
    {"tga24_rle", "-type TrueColor -compress RLE", "TGA:", 24, 10, Bottom, TPixelFormat::RGB},
    {"tga32", "-type TrueColorAlpha", "TGA:", 32, 2, Bottom, TPixelFormat::RGBA},
    {"tga32_rle", "-type TrueColorAlpha -compress RLE", "TGA:", 32, 10, Bottom, TPixelFormat::RGBA},
    {"tga24_topleft", "-type TrueColor -orient TopLeft", "TGA:", 24, 2, Top, TPixelFormat::RGB},
    {"tga32_topleft_rle", "-type TrueColorAlpha -orient TopLeft -compress RLE", "TGA:", 32, 10, Top,
     TPixelFormat::RGBA},
    {"tga24_topright", "-type TrueColor -orient TopRight", "TGA:", 24, 2, Top | Right,
     TPixelFormat::RGB},
    {"tga24_bottomright_rle", "-type TrueColor -orient BottomRight -compress RLE", "TGA:", 24, 10,
     Right, TPixelFormat::RGB},
};

class ImageMagickTest : public ::testing::TestWithParam<TForm> {
protected:
    static void SetUpTestSuite() {
        if (!HaveProgram(Convert)) return;
        Dir = std::make_unique<TTempDir>();
        // A plasma of many colours with an alpha ramp, every channel 8 bits.
        const std::string source = *Dir / "source.png";
        ASSERT_TRUE(RunCommand(Convert + " -seed 3 -size 13x7 plasma: -alpha set -channel A " +
                               "-fx '(i+2*j)/26' +channel -depth 8 " + Quoted(source)));
    }
    static void TearDownTestSuite() { Dir.reset(); }
    void SetUp() override {
        if (!HaveProgram(Convert)) GTEST_SKIP() << Convert << " is missing";
    }

    static std::unique_ptr<TTempDir> Dir;
};

std::unique_ptr<TTempDir> ImageMagickTest::Dir;

TEST_P(ImageMagickTest, DecodesToThePixelsImageMagickReads) {
    const TForm& form = GetParam();
    const bool targa = std::string(form.Output) == "TGA:";
    const std::string file = *Dir / (std::string(form.Name) + (targa ? ".tga" : ".bmp"));
    ASSERT_TRUE(RunCommand(Convert + " " + Quoted(*Dir / "source.png") + " " + form.Options + " " +
                           form.Output + Quoted(file)));
    TBytes bytes = ReadFileBytes(file);
    if (form.Edit) {
        form.Edit(bytes);
        WriteFileBytes(file, bytes);
    }
    if (targa) {
        ASSERT_EQ(bytes[16], form.Bits);
        ASSERT_EQ(bytes[2], form.Kind);
        ASSERT_EQ(bytes[17] & 0x30, form.Origin);
    } else {
        ASSERT_EQ(bytes[28], form.Bits);
        ASSERT_EQ(U32(bytes, 30), static_cast<uint32_t>(form.Kind));
    }

    TImageDecode d = targa ? DecodeTGA(bytes) : DecodeBMP(bytes);
    ASSERT_TRUE(d.Ok) << d.Detail;
    const TImage& image = d.Image;
    ASSERT_EQ(image.Width, 13);
    ASSERT_EQ(image.Height, 7);
    ASSERT_EQ(image.Format, form.Format);
    ASSERT_EQ(image.Pixels.size(), image.RowStride() * 7);

    // ImageMagick gives the rows top first, as the file's orientation says, without padding.
    const bool alpha = form.Format == TPixelFormat::RGBA;
    TBytes reference;
    ASSERT_TRUE(RunCommand(Convert + " " + Quoted(file) + " -auto-orient -depth 8 " +
                               (alpha ? "rgba:-" : "rgb:-"),
                           &reference));
    const int n = PixelSize(form.Format);
    ASSERT_EQ(reference.size(), static_cast<size_t>(13 * 7 * n));
    int wrong = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const uint8_t* p = image.PixelAt(x, 6 - y);
            const uint8_t* want = &reference[(y * 13 + x) * n];
            const bool bgr = form.Format == TPixelFormat::BGR;
            const uint8_t got[4] = {p[bgr ? 2 : 0], p[1], p[bgr ? 0 : 2], alpha ? p[3] : uint8_t{}};
            for (int c = 0; c < n; ++c)
                if (got[c] != want[c] && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " (top row 0) channel " << c
                                  << ": " << int(got[c]) << ", ImageMagick reads " << int(want[c]);
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, ImageMagickTest, ::testing::ValuesIn(Forms),
                         [](const auto& form) { return std::string(form.param.Name); });

} // namespace
