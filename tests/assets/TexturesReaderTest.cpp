// The readers on images built byte by byte: the headers that must be refused, each with the
// reason it gives, and the unusual but valid ones with the pixels they must give.
#include "assets/TexturesDecode.h"
#include "tests/support/ImageBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The cases name only the header fields they change; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using TBytes = std::vector<uint8_t>;
using ::testing::HasSubstr;

void PutU16(TBytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap with a 40-byte information header. Unless told otherwise the colour table holds
// the entries the header promises (filled with entry i = (i, i, i)), the pixel offset points
// right after it, and the rows are all there, byte k of the row data being k.
struct TBmp {
    int32_t Width = 2;
    int32_t Height = 2;
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    uint32_t Colours = 0;
    uint32_t InfoSize = 40;
    uint32_t SizeImage = 0;
    int64_t PixelOffset = -1;      // -1: right after the colour table
    int64_t TableBytes = -1;       // -1: 4 bytes per promised colour (12 for bit-field masks)
    int64_t DataBytes = -1;        // -1: all rows
    uint32_t Masks[3] = {0, 0, 0}; // written when the compression says bit fields
    TBytes Data;                   // the rows when given
    size_t CutTo = SIZE_MAX;       // the file cut short here

    TBytes Make() const {
        // A longer header than 40 bytes is written in full, zeros after the first 40.
        TBytes b(14 + (InfoSize > 40 && InfoSize <= 124 ? InfoSize : 40), 0);
        b[0] = 'B';
        b[1] = 'M';
        PutU32(b, 14, InfoSize);
        PutU32(b, 18, static_cast<uint32_t>(Width));
        PutU32(b, 22, static_cast<uint32_t>(Height));
        PutU16(b, 26, 1);
        PutU16(b, 28, Bits);
        PutU32(b, 30, Compression);
        PutU32(b, 34, SizeImage);
        PutU32(b, 46, Colours);
        uint64_t entries = Colours == 0 && Bits <= 8 ? 1u << Bits : Colours;
        size_t table = TableBytes >= 0 ? static_cast<size_t>(TableBytes)
                                       : (Compression == 3 ? 12 : 4 * entries);
        for (size_t i = 0; i < table; ++i) {
            uint32_t v = Compression == 3 && i < 12 ? Masks[i / 4] >> (8 * (i % 4))
                         : i % 4 == 3               ? 0
                                                    : static_cast<uint32_t>(i / 4);
            b.push_back(static_cast<uint8_t>(v));
        }
        PutU32(
            b, 10,
            static_cast<uint32_t>(PixelOffset >= 0 ? PixelOffset : static_cast<int64_t>(b.size())));
        if (!Data.empty()) {
            b.insert(b.end(), Data.begin(), Data.end());
        } else {
            uint64_t stride =
                (static_cast<uint64_t>(Width < 0 ? -Width : Width) * Bits + 31) / 32 * 4;
            uint64_t rows =
                static_cast<uint64_t>(Height < 0 ? -static_cast<int64_t>(Height) : Height);
            size_t n = DataBytes >= 0 ? static_cast<size_t>(DataBytes) : stride * rows;
            for (size_t k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(k));
        }
        if (CutTo < b.size()) b.resize(CutTo);
        return b;
    }
};

TEST(BmpReaderTest, RefusesWhatItCannotReadWithTheMessageAndTheReason) {
    struct TCase {
        const char* Name;
        TBmp Bmp;
        const char* Message;
        const char* Reason;
    };
    const char* const Data = BmpDataError;
    const char* const Palette = BmpPaletteError;
    const TCase cases[] = {
        {"headers cut short", {.CutTo = 53}, Data, "headers cut short: 53 of 54 bytes"},
        {"core header of 12 bytes", {.InfoSize = 12}, Data, "information header of 12 bytes"},
        {"information header past the data",
         {.InfoSize = 0xFFFFFFFF},
         Data,
         "information header of 4294967295 bytes"},
        {"width 0", {.Width = 0}, Data, "size 0 x 2"},
        {"negative width", {.Width = -2}, Data, "size -2 x 2"},
        {"height 0", {.Height = 0}, Data, "size 2 x 0"},
        {"height -2^31", {.Height = INT32_MIN, .DataBytes = 0}, Data, "size 2 x -2147483648"},
        {"width past the limit",
         {.Width = MaxImageSide + 1, .DataBytes = 0},
         Data,
         "size 8193 x 2"},
        {"top-down height past the limit",
         {.Height = -MaxImageSide - 1, .DataBytes = 0},
         Data,
         "size 2 x -8193"},
        {"2 bits per pixel", {.Bits = 2}, Data, "2 bits per pixel"},
        {"0 bits per pixel", {.Bits = 0}, Data, "0 bits per pixel"},
        {"run-length 8 bits", {.Bits = 8, .Compression = 1}, Data, "compression 1 with 8 bits"},
        {"run-length 4 bits", {.Bits = 4, .Compression = 2}, Data, "compression 2 with 4 bits"},
        {"embedded JPEG", {.Compression = 4}, Data, "compression 4 with 24 bits"},
        {"bit fields with 24 bits", {.Compression = 3}, Data, "compression 3 with 24 bits"},
        {"a mask that is not one run of bits",
         {.Bits = 32, .Compression = 3, .Masks = {0x00FF00FF, 0xFF00, 0xFF}},
         Data,
         "mask 16711935 at offset 54 is not one run of bits"},
        {"masks cut short",
         {.Bits = 16, .Compression = 3, .CutTo = 60},
         Data,
         "bit-field masks at offset 54 cut short"},
        {"palette cut short",
         {.Bits = 8, .Colours = 256, .TableBytes = 100, .DataBytes = 0},
         Palette,
         "256 colours at offset 54 run past the end at 154"},
        {"colour count of 2^32 - 1",
         {.Colours = 0xFFFFFFFF, .TableBytes = 0},
         Palette,
         "4294967295 colours at offset 54"},
        {"rows one byte short",
         {.DataBytes = 15},
         Data,
         "2 rows of 8 bytes at offset 54 need 16 bytes, the data holds 69"},
        {"pixel offset past the data", {.PixelOffset = 1000}, Data, "at offset 1000 need 16 bytes"},
        {"the largest image with almost no data",
         {.Width = MaxImageSide, .Height = MaxImageSide, .DataBytes = 100},
         Data,
         "8192 rows of 24576 bytes at offset 54 need 201326592 bytes"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDecode d = DecodeBMP(c.Bmp.Make());
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.Message, c.Message);
        EXPECT_THAT(d.Detail, HasSubstr(c.Reason));
        EXPECT_TRUE(d.Image.Pixels.empty());
    }
}

// The pixels of a decoded bitmap, bottom row first, as (blue, green, red) triples.
std::vector<std::vector<int>> Rows(const TImage& image) {
    std::vector<std::vector<int>> rows;
    for (int32_t y = 0; y < image.Height; ++y) {
        rows.emplace_back();
        for (int32_t x = 0; x < image.Width; ++x)
            for (int c = 0; c < PixelSize(image.Format); ++c)
                rows.back().push_back(image.PixelAt(x, y)[c]);
    }
    return rows;
}

TEST(BmpReaderTest, ReadsUnusualButValidHeaders) {
    struct TCase {
        const char* Name;
        TBmp Bmp;
        std::vector<std::vector<int>> Rows; // bottom row first, blue-green-red
    };
    // 2 x 2 24-bit rows are 8 bytes: 6 of pixels, 2 of padding.
    const std::vector<std::vector<int>> counting = {{0, 1, 2, 3, 4, 5}, {8, 9, 10, 11, 12, 13}};
    const TCase cases[] = {
        {"image size 0: taken from the dimensions", {.SizeImage = 0}, counting},
        {"image size larger than the data: not trusted", {.SizeImage = 0x7FFFFFFF}, counting},
        {"pixel offset 0: the rows follow the colour table", {.PixelOffset = 0}, counting},
        {"top-down: rows turned bottom first",
         {.Height = -2},
         {{8, 9, 10, 11, 12, 13}, {0, 1, 2, 3, 4, 5}}},
        {"a colour table before 24-bit rows is skipped", {.Colours = 3}, counting},
        {"a longer information header",
         {.InfoSize = 124, .PixelOffset = 138, .Data = TBytes(16, 7)},
         {{7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7}}},
        // Indices 0 and 1 are in the 2-colour table (entry i is grey i); 9 is not: black.
        {"palette index past the colour table",
         {.Width = 3, .Height = 1, .Bits = 8, .Colours = 2, .Data = {1, 9, 0, 0}},
         {{1, 1, 1, 0, 0, 0, 0, 0, 0}}},
        // 4 bits: the left pixel in the high half of the byte.
        {"4-bit palette",
         {.Width = 3, .Height = 1, .Bits = 4, .Data = {0x2F, 0x30, 0, 0}},
         {{2, 2, 2, 15, 15, 15, 3, 3, 3}}},
        {"1-bit palette, 9 pixels across two bytes",
         {.Width = 9, .Height = 1, .Bits = 1, .Data = {0xA5, 0x80, 0, 0}},
         {{1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}}},
        // 16 bits without bit fields are 5-5-5: 0x7FFF white, 0x001F blue, 0x7C00 red.
        {"16 bits, 5-5-5",
         {.Width = 3, .Height = 1, .Bits = 16, .Data = {0xFF, 0x7F, 0x1F, 0, 0, 0x7C, 0, 0}},
         {{255, 255, 255, 255, 0, 0, 0, 0, 255}}},
        // A 32-bit pixel's fourth byte is dropped: bitmaps give three components.
        {"32 bits",
         {.Width = 1, .Height = 2, .Bits = 32, .Data = {1, 2, 3, 4, 5, 6, 7, 8}},
         {{1, 2, 3}, {5, 6, 7}}},
        {"32-bit fields in an unusual order",
         {.Width = 1,
          .Height = 1,
          .Bits = 32,
          .Compression = 3,
          .Masks = {0x000000FF, 0x0000FF00, 0xFF000000},
          .Data = {1, 2, 3, 4}},
         {{4, 2, 1}}},
        {"a channel without bits is 0",
         {.Width = 1,
          .Height = 1,
          .Bits = 16,
          .Compression = 3,
          .Masks = {0xF800, 0x07E0, 0},
          .Data = {0xFF, 0xFF, 0, 0}},
         {{0, 255, 255}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDecode d = DecodeBMP(c.Bmp.Make());
        ASSERT_TRUE(d.Ok) << d.Detail;
        EXPECT_EQ(d.Image.Format, TPixelFormat::BGR);
        EXPECT_EQ(d.Image.Pixels.size(), d.Image.RowStride() * d.Image.Height);
        EXPECT_EQ(Rows(d.Image), c.Rows);
    }
}

// A Targa image: the 18-byte header, then the bytes given.
struct TTga {
    uint8_t Type = 2;
    uint16_t Width = 2;
    uint16_t Height = 2;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0;
    TBytes Data;
    // changes to the header: (offset, value)
    std::vector<std::pair<size_t, uint8_t>> Set;
    size_t CutTo = SIZE_MAX;

    TBytes Make() const {
        TBytes b(18, 0);
        b[2] = Type;
        PutU16(b, 12, Width);
        PutU16(b, 14, Height);
        b[16] = Depth;
        b[17] = Descriptor;
        for (auto [at, v] : Set) b[at] = v;
        b.insert(b.end(), Data.begin(), Data.end());
        if (CutTo < b.size()) b.resize(CutTo);
        return b;
    }
};

// n pixels of 3 bytes, counting up from first.
TBytes Pixels3(int n, uint8_t first = 0) {
    TBytes b;
    for (int i = 0; i < 3 * n; ++i) b.push_back(static_cast<uint8_t>(first + i));
    return b;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
    TBytes b;
    for (const TBytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST(TgaReaderTest, RefusesWhatItCannotReadWithTheReason) {
    struct TCase {
        const char* Name;
        TTga Tga;
        const char* Reason;
    };
    const TCase cases[] = {
        {"11 bytes", {.CutTo = 11}, "header cut short: 11 bytes"},
        {"17 bytes", {.CutTo = 17}, "header cut short: 17 bytes"},
        {"identification field",
         {.Data = Pixels3(4), .Set = {{0, 3}}},
         "identification field of 3 bytes"},
        {"colour map", {.Type = 1, .Depth = 8, .Set = {{1, 1}}}, "colour map at offset 1"},
        {"grey", {.Type = 3, .Depth = 8, .Data = TBytes(4)}, "image type 3"},
        {"run-length grey", {.Type = 11, .Depth = 8}, "image type 11"},
        {"colour map fields without a colour map",
         {.Data = Pixels3(4), .Set = {{5, 1}}},
         "colour map or origin fields set"},
        {"origin not 0,0",
         {.Data = Pixels3(4), .Set = {{8, 1}}},
         "colour map or origin fields set"},
        {"16 bits", {.Depth = 16, .Data = TBytes(8)}, "16 bits per pixel"},
        {"8 bits", {.Depth = 8, .Data = TBytes(4)}, "8 bits per pixel"},
        {"width 0", {.Width = 0}, "size 0 x 2"},
        {"height 0", {.Height = 0}, "size 2 x 0"},
        {"width past the limit", {.Width = MaxImageSide + 1}, "size 8193 x 2"},
        {"one byte short",
         {.Data = Pixels3(4), .CutTo = 18 + 11},
         "4 pixels need 12 bytes at offset 18, 11 left"},
        {"the largest image with almost no data",
         {.Width = MaxImageSide, .Height = MaxImageSide, .Data = TBytes(100)},
         "67108864 pixels need 201326592 bytes"},
        // Run-length: 4 pixels wanted.
        {"raw packet overruns by one",
         {.Type = 10, .Data = Cat({{4}, Pixels3(5)})},
         "packet of 5 pixels at offset 18 runs past the last pixel (4 left)"},
        {"run packet overruns by one",
         {.Type = 10, .Data = Cat({{0x84}, Pixels3(1)})},
         "packet of 5 pixels at offset 18 runs past the last pixel"},
        {"second packet overruns by one",
         {.Type = 10, .Data = Cat({{0x82}, Pixels3(1), {1}, Pixels3(2)})},
         "packet of 2 pixels at offset 22 runs past the last pixel (1 left)"},
        {"packets end before the last pixel",
         {.Type = 10, .Data = Cat({{0x82}, Pixels3(1)})},
         "packet header missing at offset 22 after 3 of 4 pixels"},
        {"raw packet cut short",
         {.Type = 10, .Data = Cat({{3}, Pixels3(3)})},
         "packet at offset 18 cut short: 12 bytes, 9 left"},
        {"run packet cut short",
         {.Type = 10, .Data = Cat({{0}, Pixels3(1), {0x82, 1, 2}})},
         "packet at offset 22 cut short: 3 bytes, 2 left"},
        // Runs of 128 pixels from 5 bytes cannot make 2^28 pixels out of 100 bytes.
        {"the largest run-length image with almost no data",
         {.Type = 10,
          .Width = MaxImageSide,
          .Height = MaxImageSide,
          .Depth = 32,
          .Data = TBytes(100, 0xFF)},
         "67108864 pixels cannot come from the 100 bytes at offset 18"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDecode d = DecodeTGA(c.Tga.Make());
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.Message, "") << "Targa images fail silently";
        EXPECT_THAT(d.Detail, HasSubstr(c.Reason));
    }
}

TEST(TgaReaderTest, ReadsPacketsAndOriginsToBottomFirstRows) {
    struct TCase {
        const char* Name;
        TTga Tga;
        std::vector<std::vector<int>> Rows; // bottom row first, red-green-blue(-alpha)
    };
    const TCase cases[] = {
        {"raw, bottom-left origin",
         {.Data = Pixels3(4)},
         {{2, 1, 0, 5, 4, 3}, {8, 7, 6, 11, 10, 9}}},
        {"raw, top-left origin",
         {.Descriptor = 0x20, .Data = Pixels3(4)},
         {{8, 7, 6, 11, 10, 9}, {2, 1, 0, 5, 4, 3}}},
        {"raw, bottom-right origin",
         {.Descriptor = 0x10, .Data = Pixels3(4)},
         {{5, 4, 3, 2, 1, 0}, {11, 10, 9, 8, 7, 6}}},
        {"bytes after the last pixel are ignored",
         {.Data = Cat({Pixels3(4), TBytes(26, 0xEE)})},
         {{2, 1, 0, 5, 4, 3}, {8, 7, 6, 11, 10, 9}}},
        {"32 bits keep their alpha",
         {.Width = 1, .Height = 1, .Depth = 32, .Data = {1, 2, 3, 4}},
         {{3, 2, 1, 4}}},
        {"run-length packets end exactly on the last pixel",
         {.Type = 10, .Data = Cat({{0x82}, Pixels3(1), {0}, Pixels3(1, 9)})},
         {{2, 1, 0, 2, 1, 0}, {2, 1, 0, 11, 10, 9}}},
        {"a packet may run on into the next row",
         {.Type = 10, .Width = 3, .Data = Cat({{1}, Pixels3(2), {0x83}, Pixels3(1, 20)})},
         {{2, 1, 0, 5, 4, 3, 22, 21, 20}, {22, 21, 20, 22, 21, 20, 22, 21, 20}}},
        {"one run of 128 pixels",
         {.Type = 10, .Width = 128, .Height = 1, .Depth = 32, .Data = {0xFF, 1, 2, 3, 4}},
         {[] {
             std::vector<int> row;
             for (int i = 0; i < 128; ++i) row.insert(row.end(), {3, 2, 1, 4});
             return row;
         }()}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImageDecode d = DecodeTGA(c.Tga.Make());
        ASSERT_TRUE(d.Ok) << d.Detail;
        EXPECT_EQ(d.Image.Format, c.Tga.Depth == 32 ? TPixelFormat::RGBA : TPixelFormat::RGB);
        EXPECT_EQ(d.Image.Pixels.size(), d.Image.RowStride() * d.Image.Height);
        EXPECT_EQ(Rows(d.Image), c.Rows);
    }
}

} // namespace

// Where the OpenGL implementation takes smaller textures, the program lowers the limit and
// larger images are refused like other bad ones.
TEST(ImageSideLimitTest, AProgramsLowerLimitRefusesLargerImages) {
    const auto grey = [](int, int) { return TRGB{9, 9, 9}; };
    const std::string bmp = BitmapBytes(65, 2, grey);
    const std::string tga = TargaBytes(2, 65, grey);
    const auto bytes = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    SetImageSideLimit(64);
    TImageDecode b = DecodeBMP(bytes(bmp));
    TImageDecode t = DecodeTGA(bytes(tga));
    SetImageSideLimit(0);
    EXPECT_FALSE(b.Ok);
    EXPECT_THAT(b.Detail, HasSubstr("size 65 x 2"));
    EXPECT_FALSE(t.Ok);
    EXPECT_THAT(t.Detail, HasSubstr("size 2 x 65"));
    EXPECT_EQ(ImageSideLimit(), MaxImageSide);
    EXPECT_TRUE(DecodeBMP(bytes(bmp)).Ok);
}
