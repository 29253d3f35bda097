/*
 * Makes the square PNG icon an exported game shows in desktop menus. GameIcon looks through the
 * package's textures for the first BMP or TGA that decodes within a size budget. It turns that
 * image into top-down RGBA and scales its middle square to IconSide; a game with no such texture
 * gets a drawn picture. EncodeIconPng writes any TIconImage as a minimal PNG: unfiltered rows
 * deflated by zlib into one IDAT chunk between IHDR and IEND, each chunk closed by its CRC.
 */
#include "export/GameIcon.h"

#include "assets/TexturesDecode.h"
#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {

// Icon row 0 comes from decoded row Height-1. BGR swaps the first and third bytes and RGBA keeps
// its alpha; any other format is read in RGB order with opaque alpha.
TIconImage FromDecoded(const TImage& image) {
    TIconImage icon{image.Width, image.Height, {}};
    icon.Rgba.resize(static_cast<size_t>(image.Width) * image.Height * 4);
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            // Decoded rows count from the bottom; the icon's from the top.
            const uint8_t* p = image.PixelAt(x, image.Height - 1 - y);
            uint8_t* q = icon.Rgba.data() + (static_cast<size_t>(y) * image.Width + x) * 4;
            const bool bgr = image.Format == TPixelFormat::BGR;
            q[0] = bgr ? p[2] : p[0];
            q[1] = p[1];
            q[2] = bgr ? p[0] : p[2];
            q[3] = image.Format == TPixelFormat::RGBA ? p[3] : 255;
        }
    }
    return icon;
}

// A picture for a game without textures: a dark green field with a lighter gate-like arch.
TIconImage GeneratedIcon() {
    // Around the centre (128,128), the outer shape is |dx|<70 below y=60, rounded by a radius-70
    // circle above y=128 and straight-sided beneath. The inner shape is the same with 46 and y>90.
    // The ring between them is light (200,190,150); elsewhere the green shade rises from 40 at the
    // top to 71 at the bottom (40+255/8).
    TIconImage icon{IconSide, IconSide, std::vector<uint8_t>(IconSide * IconSide * 4)};
    for (int y = 0; y < IconSide; ++y) {
        for (int x = 0; x < IconSide; ++x) {
            const int dx = x - IconSide / 2, dy = y - IconSide / 2;
            const bool arch =
                std::abs(dx) < 70 && y > 60 && (y > 128 || dx * dx + dy * dy < 70 * 70);
            const bool inner =
                std::abs(dx) < 46 && y > 90 && (y > 128 || dx * dx + dy * dy < 46 * 46);
            uint8_t* q = icon.Rgba.data() + (static_cast<size_t>(y) * IconSide + x) * 4;
            const uint8_t shade = static_cast<uint8_t>(40 + y / 8);
            q[0] = arch && !inner ? 200 : 30;
            q[1] = arch && !inner ? 190 : shade;
            q[2] = arch && !inner ? 150 : 40;
            q[3] = 255;
        }
    }
    return icon;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
    // Most significant byte first: 0x01020304 gives 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and data but not the length, so it starts after the length is
    // written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, static_cast<uint32_t>(
                          crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

} // namespace

// A zero or negative size gives an all-zero (transparent black) icon. A 300x200 image crops to its
// middle 200x200, left 50, top 0. Rgba must hold Width*Height*4 bytes.
TIconImage SquareIcon(const TIconImage& image, int side) {
    TIconImage icon{side, side, std::vector<uint8_t>(static_cast<size_t>(side) * side * 4)};
    if (image.Width <= 0 || image.Height <= 0) return icon;
    const int square = std::min(image.Width, image.Height);
    const int left = (image.Width - square) / 2, top = (image.Height - square) / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The source pixels this icon pixel covers: at least one.
            const int x0 = left + x * square / side, y0 = top + y * square / side;
            const int x1 = std::max(x0 + 1, left + (x + 1) * square / side);
            const int y1 = std::max(y0 + 1, top + (y + 1) * square / side);
            unsigned sum[4] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += image.Rgba[(static_cast<size_t>(sy) * image.Width + sx) * 4 + c];
            // At least 1 because of the max above, so the division is defined.
            const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                icon.Rgba[(static_cast<size_t>(y) * side + x) * 4 + c] =
                    static_cast<uint8_t>(sum[c] / count);
        }
    }
    return icon;
}

std::vector<uint8_t> EncodeIconPng(const TIconImage& image) {
    // Each row behind a filter byte 0 (none).
    const size_t row = static_cast<size_t>(image.Width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * image.Height);
    for (int y = 0; y < image.Height; ++y) {
        raw.push_back(0);
        const auto begin = image.Rgba.begin() + static_cast<ptrdiff_t>(y * row);
        raw.insert(raw.end(), begin, begin + static_cast<ptrdiff_t>(row));
    }
    // compressBound is the worst-case size, so one compress2 call always has room; packedSize then
    // holds the real length.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw EInvalidOperation("the icon could not be compressed");
    packed.resize(packedSize);

    // The fixed eight-byte PNG signature.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(image.Width));
    PutBigEndian(header, static_cast<uint32_t>(image.Height));
    // 8 bits, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

TIconImage GameIcon(TDataFile& package) {
    // Entries are tried in package order. An entry that cannot be read, or that does not decode to
    // a non-empty image, moves on to the next.
    for (const TEntryInfo& e : package.Entries()) {
        if (!SameText(e.Folder, "textures")) continue;
        const bool bmp = EndsText(".bmp", e.Name), tga = EndsText(".tga", e.Name);
        if (!bmp && !tga) continue;
        TMemoryStream bytes;
        try {
            if (package.ReadEntry(e.Folder, e.Name, bytes) < 0) continue;
        } catch (const EVrwError&) {
            continue;
        }
        // A budget of one large texture: an icon is no reason to decode gigabytes.
        constexpr uint64_t budget = uint64_t{64} << 20;
        const TImageDecode d =
            bmp ? DecodeBMP(bytes.Data(), budget) : DecodeTGA(bytes.Data(), budget);
        if (d.Ok && d.Image.Width > 0 && d.Image.Height > 0)
            return SquareIcon(FromDecoded(d.Image), IconSide);
    }
    return GeneratedIcon();
}
