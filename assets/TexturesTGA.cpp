// The Targa reader. Only true-colour images without extras are read, the kind paint programs
// write for textures with an alpha channel; every other kind fails without a message.
#include "assets/TexturesDecode.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// An 18-byte header: the first 12 bytes must be exactly one of the two patterns below
// (no identification field, no colour map, origin 0,0), then width, height, bits per pixel
// and the image descriptor.
constexpr size_t FixedHeaderSize = 12;
constexpr size_t HeaderSize = 18;
constexpr uint8_t UncompressedHeader[FixedHeaderSize] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t RunLengthHeader[FixedHeaderSize] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr size_t IdLengthField = 0;
constexpr size_t ColourMapTypeField = 1;
constexpr size_t ImageTypeField = 2;
constexpr size_t WidthField = 12;
constexpr size_t HeightField = 14;
constexpr size_t DepthField = 16;
constexpr size_t DescriptorField = 17;
// Descriptor bits: the first stored pixel is at the right, the first stored row at the top.
constexpr uint8_t RightToLeftBit = 0x10;
constexpr uint8_t TopToBottomBit = 0x20;
// A packet header: the high bit marks a run, the low seven bits are the pixel count - 1.
constexpr uint8_t RunPacketBit = 0x80;
constexpr size_t MaxPacketPixels = 128;

TImageDecode Fail(const std::string& detail) {
    TImageDecode result;
    result.Detail = "TGA: " + detail;
    return result;
}

std::string Num(uint64_t n) {
    return std::to_string(n);
}

// Stores one file pixel as red-green-blue(-alpha): the file holds blue-green-red(-alpha).
void PutPixel(const uint8_t* from, uint8_t* to, size_t bytes) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    if (bytes == 4) to[3] = from[3];
}

// Reads the run-length packets into pixels, which holds count pixels; returns "" or why not.
std::string ReadPackets(std::span<const uint8_t> b, size_t bytes, size_t count,
                        std::vector<uint8_t>& pixels) {
    size_t pos = HeaderSize;
    size_t done = 0;
    while (done < count) {
        if (pos >= b.size())
            return "packet header missing at offset " + Num(pos) + " after " + Num(done) + " of " +
                   Num(count) + " pixels";
        const size_t at = pos;
        const uint8_t h = b[pos++];
        const size_t n = (h & ~RunPacketBit) + 1u;
        if (n > count - done)
            return "packet of " + Num(n) + " pixels at offset " + Num(at) +
                   " runs past the last pixel (" + Num(count - done) + " left)";
        const size_t need = h & RunPacketBit ? bytes : n * bytes;
        if (need > b.size() - pos)
            return "packet at offset " + Num(at) + " cut short: " + Num(need) + " bytes, " +
                   Num(b.size() - pos) + " left";
        uint8_t* to = pixels.data() + done * bytes;
        for (size_t i = 0; i < n; ++i, to += bytes)
            PutPixel(b.data() + pos + (h & RunPacketBit ? 0 : i * bytes), to, bytes);
        pos += need;
        done += n;
    }
    return "";
}

} // namespace

TImageDecode DecodeTGA(std::span<const uint8_t> b, uint64_t budget) {
    if (b.size() < FixedHeaderSize) return Fail("header cut short: " + Num(b.size()) + " bytes");
    const bool runLength = std::memcmp(b.data(), RunLengthHeader, FixedHeaderSize) == 0;
    if (!runLength && std::memcmp(b.data(), UncompressedHeader, FixedHeaderSize) != 0) {
        if (b[IdLengthField] != 0)
            return Fail("identification field of " + Num(b[IdLengthField]) + " bytes");
        if (b[ColourMapTypeField] != 0) return Fail("colour map at offset 1");
        if (b[ImageTypeField] != 2 && b[ImageTypeField] != 10)
            return Fail("image type " + Num(b[ImageTypeField]) + " at offset 2");
        return Fail("colour map or origin fields set at offsets 3 to 11");
    }
    if (b.size() < HeaderSize) return Fail("header cut short: " + Num(b.size()) + " bytes");
    const int32_t width = b[WidthField] | b[WidthField + 1] << 8;
    const int32_t height = b[HeightField] | b[HeightField + 1] << 8;
    const int depth = b[DepthField];
    const uint8_t descriptor = b[DescriptorField];
    if (width == 0 || height == 0 || width > ImageSideLimit() || height > ImageSideLimit())
        return Fail("size " + Num(width) + " x " + Num(height) + " at offset 12");
    if (depth != 24 && depth != 32) return Fail(Num(depth) + " bits per pixel at offset 16");

    const size_t bytes = static_cast<size_t>(depth) / 8;
    const size_t count = static_cast<size_t>(width) * height;
    const size_t left = b.size() - HeaderSize;
    // Checked before allocating: a raw image must be all there, and run-length packets give
    // at most 128 pixels for every 1 + bytes of data.
    if (!runLength && count * bytes > left)
        return Fail(Num(count) + " pixels need " + Num(count * bytes) + " bytes at offset 18, " +
                    Num(left) + " left");
    if (runLength && count > left / (1 + bytes) * MaxPacketPixels)
        return Fail(Num(count) + " pixels cannot come from the " + Num(left) +
                    " bytes at offset 18");

    if (TImageDecode over = CheckImageBudget(
            width, height, bytes == 4 ? TPixelFormat::RGBA : TPixelFormat::RGB, budget);
        !over.Ok)
        return over;
    std::vector<uint8_t> pixels(count * bytes);
    if (runLength) {
        if (std::string why = ReadPackets(b, bytes, count, pixels); !why.empty()) return Fail(why);
    } else {
        for (size_t i = 0; i < count; ++i)
            PutPixel(b.data() + HeaderSize + i * bytes, pixels.data() + i * bytes, bytes);
    }

    // Stored rows go bottom row first unless the descriptor says the file starts at the top,
    // and left to right unless it says right to left.
    TImageDecode result;
    TImage& image = result.Image;
    image.Width = width;
    image.Height = height;
    image.Format = bytes == 4 ? TPixelFormat::RGBA : TPixelFormat::RGB;
    image.Pixels.assign(image.RowStride() * height, 0);
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* from = pixels.data() + r * rowBytes;
        uint8_t* to = image.Pixels.data() +
                      static_cast<size_t>(descriptor & TopToBottomBit ? height - 1 - r : r) *
                          image.RowStride();
        if (descriptor & RightToLeftBit) {
            for (int32_t x = 0; x < width; ++x)
                std::copy_n(from + static_cast<size_t>(width - 1 - x) * bytes, bytes,
                            to + static_cast<size_t>(x) * bytes);
        } else {
            std::copy_n(from, rowBytes, to);
        }
    }
    result.Ok = true;
    return result;
}
