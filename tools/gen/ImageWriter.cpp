/*
 * Encodes a TRgbaImage as a 24-bit BMP, a 24- or 32-bit TGA (raw or run-length), or a 32-bit PNG,
 * building every byte itself. BMP and TGA share PutPixel's blue, green, red and optional alpha
 * order, and both store rows bottom first. PNG writes rows top first into stored, uncompressed
 * deflate blocks, with its own CRC and Adler checksums. Each encoder first checks the size and
 * throws EInvalidOperation for an empty or oversized image.
 */
#include "tools/gen/ImageWriter.h"

#include "common/ByteOrder.h"
#include "common/Errors.h"

#include <array>
#include <string>

namespace {

constexpr int BmpFileHeaderSize = 14;
constexpr int BmpInfoHeaderSize = 40;
constexpr int TgaHeaderSize = 18;
constexpr int TgaMaxPacket = 128;
constexpr uint8_t TgaTrueColour = 2;
constexpr uint8_t TgaRleTrueColour = 10;
constexpr size_t PngStoredBlockMax = 65535;

// PNG keeps its lengths, sizes and checksums big-endian, unlike BMP and TGA.
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutPixel(std::vector<uint8_t>& out, const TPixel& p, int bytes) {
    out.push_back(p.B);
    out.push_back(p.G);
    out.push_back(p.R);
    if (bytes == 4) out.push_back(p.A);
}

// Zero and negative sizes are refused as well, so no encoder writes an empty image.
void CheckSize(const TRgbaImage& image, int limit) {
    if (image.Width <= 0 || image.Height <= 0 || image.Width > limit || image.Height > limit)
        throw EInvalidOperation("image size " + std::to_string(image.Width) + " x " +
                                std::to_string(image.Height) + " cannot be encoded");
}

// Pixels equal in the channels the file keeps: a 24-bit file may join pixels that differ
// only in alpha.
bool SameStored(const TPixel& a, const TPixel& b, int bytes) {
    return a.R == b.R && a.G == b.G && a.B == b.B && (bytes == 3 || a.A == b.A);
}

// Packets never cross a row, as the format's later revision asks, so that every reader
// decodes them alike.
void EncodeTgaRow(std::vector<uint8_t>& out, const TPixel* row, int width, int bytes) {
    // For the seven pixels A A A B C D D, the output is a run packet 0x82 with A, then a raw
    // packet of B and C (header 1), then 0x81 with D. Run packets hold 2 to 128 pixels and raw
    // packets 1 to 128.
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < TgaMaxPacket && SameStored(row[x + run], row[x], bytes))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixel(out, row[x], bytes);
            x += run;
            continue;
        }
        // A raw packet runs until two equal neighbours start a run worth its own packet.
        int count = 1;
        // A raw packet stops before a pixel that equals its right neighbour, so any run of two or
        // more gets its own packet.
        while (x + count < width && count < TgaMaxPacket &&
               !(x + count + 1 < width && SameStored(row[x + count], row[x + count + 1], bytes)))
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (int i = 0; i < count; ++i) PutPixel(out, row[x + i], bytes);
        x += count;
    }
}

// Built once, on the first call, as the byte-wise lookup table for the CRC-32 that PNG chunks
// carry.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void PutPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length word, so it starts after the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i)
        crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    PutBig32(out, crc ^ 0xFFFFFFFFu);
}

} // namespace

TRgbaImage::TRgbaImage(int width, int height, TPixel fill)
    : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, fill) {}

// Wraps coordinates onto the image, so a pattern can reach past an edge. The % operator keeps the
// sign of x, so a negative remainder is shifted by one width: x = -1 on width 8 gives -1, then 7.
TPixel& TRgbaImage::Wrapped(int x, int y) {
    x %= Width;
    y %= Height;
    if (x < 0) x += Width;
    if (y < 0) y += Height;
    return At(x, y);
}

std::vector<uint8_t> EncodeBmp24(const TRgbaImage& image) {
    CheckSize(image, 1 << 15);
    // BMP rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and is stored
    // in 16.
    const uint32_t stride = (static_cast<uint32_t>(image.Width) * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * static_cast<uint32_t>(image.Height);
    const uint32_t offset = BmpFileHeaderSize + BmpInfoHeaderSize;
    std::vector<uint8_t> out;
    out.reserve(offset + dataSize);
    out.push_back('B');
    out.push_back('M');
    AppendLE32(out, offset + dataSize);
    AppendLE32(out, 0); // two reserved words
    AppendLE32(out, offset);
    AppendLE32(out, BmpInfoHeaderSize);
    AppendLE32(out, static_cast<uint32_t>(image.Width));
    AppendLE32(out, static_cast<uint32_t>(image.Height)); // positive: bottom row first
    AppendLE16(out, 1);                                   // planes
    AppendLE16(out, 24);
    AppendLE32(out, 0); // no compression
    AppendLE32(out, dataSize);
    AppendLE32(out, 2835); // 72 dots per inch, in dots per metre
    AppendLE32(out, 2835);
    AppendLE32(out, 0); // no colour table
    AppendLE32(out, 0);
    for (int y = image.Height - 1; y >= 0; --y) {
        size_t rowStart = out.size();
        for (int x = 0; x < image.Width; ++x) PutPixel(out, image.At(x, y), 3);
        // The resize appends each row's zero padding after its pixels.
        out.resize(rowStart + stride, 0);
    }
    return out;
}

std::vector<uint8_t> EncodeTga(const TRgbaImage& image, int bits, bool rle) {
    if (bits != 24 && bits != 32) throw EInvalidOperation("TGA images are 24 or 32 bits");
    // TGA stores width and height in 16-bit fields, which sets the limit at 0xFFFF.
    CheckSize(image, 0xFFFF);
    const int bytes = bits / 8;
    std::vector<uint8_t> out;
    out.reserve(TgaHeaderSize + image.Pixels.size() * bytes);
    out.push_back(0); // no identification field
    out.push_back(0); // no colour map
    out.push_back(rle ? TgaRleTrueColour : TgaTrueColour);
    out.insert(out.end(), 5, 0); // colour map: first entry, length, entry size
    AppendLE16(out, 0);          // x origin
    AppendLE16(out, 0);          // y origin
    AppendLE16(out, static_cast<uint32_t>(image.Width));
    AppendLE16(out, static_cast<uint32_t>(image.Height));
    out.push_back(static_cast<uint8_t>(bits));
    // Alpha bits per pixel; origin bits clear: bottom row first, left to right.
    out.push_back(bits == 32 ? 8 : 0);
    for (int y = image.Height - 1; y >= 0; --y) {
        const TPixel* row = &image.At(0, y);
        if (rle) {
            EncodeTgaRow(out, row, image.Width, bytes);
        } else {
            for (int x = 0; x < image.Width; ++x) PutPixel(out, row[x], bytes);
        }
    }
    return out;
}

std::vector<uint8_t> EncodePng(const TRgbaImage& image) {
    CheckSize(image, 1 << 14);
    std::vector<uint8_t> raw;
    raw.reserve(image.Pixels.size() * 4 + image.Height);
    for (int y = 0; y < image.Height; ++y) {
        // Every PNG row starts with its filter byte. All of them are 0, so the pixels are stored
        // unchanged.
        raw.push_back(0); // filter: none
        for (int x = 0; x < image.Width; ++x) {
            const TPixel& p = image.At(x, y);
            raw.insert(raw.end(), {p.R, p.G, p.B, p.A});
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block holds at most 65535 bytes and carries its length and the length's one's
    // complement; the last block carries flag 1. 70000 bytes give a block of 65535 with flag 0 and
    // one of 4465 with flag 1. The pos == 0 test and the break make an empty buffer still produce
    // one empty final block.
    for (size_t pos = 0; pos < raw.size() || pos == 0; pos += PngStoredBlockMax) {
        size_t n = std::min(PngStoredBlockMax, raw.size() - pos);
        z.push_back(pos + n >= raw.size() ? 1 : 0); // final block flag, stored
        AppendLE16(z, static_cast<uint32_t>(n));
        AppendLE16(z, static_cast<uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + n));
        if (n == 0) break;
    }
    // The Adler-32 of the uncompressed bytes, written big-endian, ends the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(image.Width));
    PutBig32(header, static_cast<uint32_t>(image.Height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no interlace
    // The chunks keep this order: IHDR first, then the image data, then IEND last.
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", z);
    PutPngChunk(out, "IEND", {});
    return out;
}
