// The bitmap reader. The uncompressed 24-bit bottom-up bitmap, by far the most common, is
// handed on exactly as stored: its rows are already bottom-first, blue-green-red and padded
// to 4 bytes, which is what the uploader expects.
#include "assets/TexturesDecode.h"

#include "common/ByteOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace {

// The 14-byte file header, then the information header (40 bytes in the common version,
// longer in later ones), then the colour table, then the rows.
constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;
constexpr size_t PixelOffsetField = 10;
constexpr size_t InfoSizeField = 14;
constexpr size_t WidthField = 18;
constexpr size_t HeightField = 22;
constexpr size_t BitCountField = 28;
constexpr size_t CompressionField = 30;
constexpr size_t ColoursUsedField = 46;
// The red, green and blue masks of bit-field bitmaps sit right after the 40-byte header:
// inside the longer headers, or as three extra words after the short one.
constexpr size_t MasksField = FileHeaderSize + InfoHeaderSize;
constexpr size_t MasksSize = 12;
constexpr size_t PaletteEntrySize = 4;

constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitFields = 3;

uint16_t U16(std::span<const uint8_t> b, size_t at) {
    return GetLE16(b.data() + at);
}

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return GetLE32(b.data() + at);
}

int32_t SideLimit = MaxImageSide;

TImageDecode Refuse(const char* message, const std::string& detail) {
    TImageDecode result;
    result.Message = message;
    result.Detail = "BMP: " + detail;
    return result;
}

std::string Num(uint64_t n) {
    return std::to_string(n);
}

// One colour channel of a 16- or 32-bit pixel: a run of bits widened or cut to eight.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    // False when the mask is not one run of bits.
    bool SetMask(uint32_t mask) {
        Mask = mask;
        if (mask == 0) return true;
        Shift = std::countr_zero(mask);
        Bits = std::popcount(mask);
        return (mask >> Shift) == (Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1);
    }
    uint8_t Get(uint32_t pixel) const {
        if (Bits == 0) return 0;
        uint32_t v = (pixel & Mask) >> Shift;
        if (Bits >= 8) return static_cast<uint8_t>(v >> (Bits - 8));
        // Fewer bits are repeated to fill eight, so that all ones give 255 (5 bits abcde
        // become abcdeabc).
        uint32_t wide = 0;
        int have = 0;
        for (; have < 8; have += Bits) wide = wide << Bits | v;
        return static_cast<uint8_t>(wide >> (have - 8));
    }
};

struct TLayout {
    int32_t Width = 0;
    int32_t Rows = 0;
    bool TopDown = false;
    int Bits = 0;
    size_t FileStride = 0;
    size_t DataStart = 0;
};

// Palette bitmaps: 1, 4 or 8 bits per pixel, the leftmost pixel in the highest bits.
// Indices past the colour table give black.
void DecodePalette(std::span<const uint8_t> b, const TLayout& l, size_t tableStart,
                   uint32_t entries, TImage& image) {
    std::array<std::array<uint8_t, 3>, 256> palette{};
    uint32_t used = std::min<uint32_t>(entries, 1u << l.Bits);
    for (uint32_t i = 0; i < used; ++i)
        std::copy_n(b.begin() + static_cast<ptrdiff_t>(tableStart + i * PaletteEntrySize), 3,
                    palette[i].begin());
    const int perByte = 8 / l.Bits;
    const unsigned mask = (1u << l.Bits) - 1;
    for (int32_t r = 0; r < l.Rows; ++r) {
        const uint8_t* src = b.data() + l.DataStart + static_cast<size_t>(r) * l.FileStride;
        uint8_t* dst = image.Pixels.data() +
                       static_cast<size_t>(l.TopDown ? l.Rows - 1 - r : r) * image.RowStride();
        for (int32_t x = 0; x < l.Width; ++x) {
            int shift = 8 - l.Bits * (x % perByte + 1);
            unsigned index = (src[x / perByte] >> shift) & mask;
            std::copy(palette[index].begin(), palette[index].end(), dst + 3 * x);
        }
    }
}

// 16- and 32-bit bitmaps, through their channel masks.
void DecodeMasked(std::span<const uint8_t> b, const TLayout& l, const TChannel (&rgb)[3],
                  TImage& image) {
    const int bytes = l.Bits / 8;
    for (int32_t r = 0; r < l.Rows; ++r) {
        const uint8_t* src = b.data() + l.DataStart + static_cast<size_t>(r) * l.FileStride;
        uint8_t* dst = image.Pixels.data() +
                       static_cast<size_t>(l.TopDown ? l.Rows - 1 - r : r) * image.RowStride();
        for (int32_t x = 0; x < l.Width; ++x, src += bytes, dst += 3) {
            uint32_t pixel = static_cast<uint32_t>(src[0] | src[1] << 8);
            if (bytes == 4)
                pixel |= static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[3]) << 24;
            dst[0] = rgb[2].Get(pixel);
            dst[1] = rgb[1].Get(pixel);
            dst[2] = rgb[0].Get(pixel);
        }
    }
}

// 24-bit rows are copied as they are, in reverse order when the bitmap is top-down.
void Decode24(std::span<const uint8_t> b, const TLayout& l, TImage& image) {
    if (!l.TopDown) {
        auto from = b.begin() + static_cast<ptrdiff_t>(l.DataStart);
        image.Pixels.assign(from, from + static_cast<ptrdiff_t>(l.FileStride * l.Rows));
        return;
    }
    for (int32_t r = 0; r < l.Rows; ++r)
        std::copy_n(b.begin() + static_cast<ptrdiff_t>(l.DataStart + r * l.FileStride),
                    l.FileStride,
                    image.Pixels.begin() + static_cast<ptrdiff_t>((l.Rows - 1 - r) * l.FileStride));
}

} // namespace

int32_t ImageSideLimit() {
    return SideLimit;
}

void SetImageSideLimit(int32_t side) {
    SideLimit = side >= 1 && side <= MaxImageSide ? side : MaxImageSide;
}

TImageDecode CheckImageBudget(int32_t width, int32_t height, TPixelFormat format, uint64_t budget) {
    TImageDecode result;
    const uint64_t need =
        uint64_t{TImage::RowStride(width, format)} * static_cast<uint64_t>(height);
    result.Ok = need <= budget;
    if (!result.Ok) {
        result.OverBudget = true;
        result.Detail = "a " + std::to_string(width) + " x " + std::to_string(height) +
                        " image needs " + Num(need) + " bytes of texture memory, " + Num(budget) +
                        " are left";
    }
    return result;
}

TImageDecode DecodeBMP(std::span<const uint8_t> b, uint64_t budget) {
    const size_t size = b.size();
    if (size < FileHeaderSize + InfoHeaderSize)
        return Refuse(BmpDataError, "headers cut short: " + Num(size) + " of " +
                                        Num(FileHeaderSize + InfoHeaderSize) + " bytes");
    const uint32_t infoSize = U32(b, InfoSizeField);
    const auto width = static_cast<int32_t>(U32(b, WidthField));
    const auto height = static_cast<int32_t>(U32(b, HeightField));
    const int bits = U16(b, BitCountField);
    const uint32_t compression = U32(b, CompressionField);
    const uint32_t coloursUsed = U32(b, ColoursUsedField);
    const uint32_t pixelOffset = U32(b, PixelOffsetField);

    if (infoSize < InfoHeaderSize || infoSize > size - FileHeaderSize)
        return Refuse(BmpDataError, "information header of " + Num(infoSize) +
                                        " bytes at offset 14 in " + Num(size) + " bytes");
    if (width <= 0 || width > ImageSideLimit() || height == 0 || height < -ImageSideLimit() ||
        height > ImageSideLimit())
        return Refuse(BmpDataError, "size " + std::to_string(width) + " x " +
                                        std::to_string(height) + " at offset 18");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refuse(BmpDataError, Num(bits) + " bits per pixel at offset 28");
    const bool bitFields = compression == CompressionBitFields;
    if (compression != CompressionNone && !(bitFields && (bits == 16 || bits == 32)))
        return Refuse(BmpDataError, "compression " + Num(compression) + " with " + Num(bits) +
                                        " bits per pixel at offset 30");

    size_t tableStart = FileHeaderSize + infoSize;
    TChannel rgb[3];
    if (bits == 16 || bits == 32) {
        uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        if (bitFields) {
            if (size < MasksField + MasksSize)
                return Refuse(BmpDataError, "bit-field masks at offset 54 cut short");
            for (int i = 0; i < 3; ++i) masks[i] = U32(b, MasksField + 4 * i);
            tableStart = std::max(tableStart, MasksField + MasksSize);
        }
        for (int i = 0; i < 3; ++i)
            if (!rgb[i].SetMask(masks[i]))
                return Refuse(BmpDataError, "mask " + Num(masks[i]) + " at offset " +
                                                Num(MasksField + 4 * i) +
                                                " is not one run of bits");
    }

    // The colour table: the palette of 1- to 8-bit bitmaps (all 2^bits colours when the
    // count is 0), an optional table for the others. It is skipped by the reader when unused.
    uint64_t entries = coloursUsed;
    if (bits <= 8 && entries == 0) entries = uint64_t{1} << bits;
    const uint64_t tableEnd = tableStart + entries * PaletteEntrySize;
    if (tableEnd > size)
        return Refuse(BmpPaletteError, Num(entries) + " colours at offset " + Num(tableStart) +
                                           " run past the end at " + Num(size));

    // The rows start where the file header says, unless that points into the headers or the
    // colour table (writers that leave it 0): then right after the table.
    TLayout l;
    l.Width = width;
    l.TopDown = height < 0;
    l.Rows = l.TopDown ? -height : height;
    l.Bits = bits;
    l.FileStride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    l.DataStart = pixelOffset >= tableEnd ? pixelOffset : static_cast<size_t>(tableEnd);
    const uint64_t need = static_cast<uint64_t>(l.FileStride) * l.Rows;
    if (l.DataStart > size || need > size - l.DataStart)
        return Refuse(BmpDataError, Num(l.Rows) + " rows of " + Num(l.FileStride) +
                                        " bytes at offset " + Num(l.DataStart) + " need " +
                                        Num(need) + " bytes, the data holds " + Num(size));

    TImageDecode result = CheckImageBudget(width, l.Rows, TPixelFormat::BGR, budget);
    if (!result.Ok) return result;
    TImage& image = result.Image;
    image.Width = width;
    image.Height = l.Rows;
    image.Format = TPixelFormat::BGR;
    image.Pixels.assign(image.RowStride() * l.Rows, 0);
    if (bits <= 8)
        DecodePalette(b, l, tableStart, static_cast<uint32_t>(entries), image);
    else if (bits == 24)
        Decode24(b, l, image);
    else
        DecodeMasked(b, l, rgb, image);
    result.Ok = true;
    return result;
}
