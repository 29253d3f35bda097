#include "import/ImageImport.h"

#include "assets/TexturesDecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

constexpr size_t TgaHeaderSize = 18;
constexpr uint8_t TgaTrueColour = 2;
// Image descriptor: the number of alpha bits; the origin bits stay clear (bottom row first).
constexpr uint8_t TgaEightAlphaBits = 8;

std::string SideProblem(int width, int height) {
    return "the image is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; the player takes at most " + std::to_string(ImageSideLimit()) +
           " pixels on a side";
}

bool AnyTranslucent(const QImage& image) {
    if (!image.hasAlphaChannel()) return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return true;
    }
    return false;
}

// Uncompressed true colour, bottom row first, blue-green-red(-alpha): the package's LZH
// compression already shrinks it as well as run-length coding would.
std::vector<uint8_t> EncodeTarga(const QImage& argb, bool alpha) {
    const int width = argb.width(), height = argb.height();
    const size_t pixel = alpha ? 4 : 3;
    std::vector<uint8_t> out(TgaHeaderSize, 0);
    out[2] = TgaTrueColour;
    out[12] = static_cast<uint8_t>(width & 0xFF);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height & 0xFF);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(pixel * 8);
    out[17] = alpha ? TgaEightAlphaBits : 0;
    out.reserve(TgaHeaderSize + static_cast<size_t>(width) * static_cast<size_t>(height) * pixel);
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<uint8_t>(qBlue(row[x])));
            out.push_back(static_cast<uint8_t>(qGreen(row[x])));
            out.push_back(static_cast<uint8_t>(qRed(row[x])));
            if (alpha) out.push_back(static_cast<uint8_t>(qAlpha(row[x])));
        }
    }
    return out;
}

} // namespace

TImportedEntry ImportImage(const std::string& fileName, std::span<const uint8_t> bytes) {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Targa images carry no signature: the extension names the reader to try first; the
    // content decides when it is wrong.
    QImageReader reader(&buffer,
                        QFileInfo(QString::fromStdString(fileName)).suffix().toLower().toLatin1());
    reader.setDecideFormatFromContent(true);
    // The largest image the player takes (8192 x 8192 x 4 bytes) must fit under Qt's limit.
    reader.setAllocationLimit(257);
    const QSize announced = reader.size();
    if (announced.isValid() &&
        (announced.width() > ImageSideLimit() || announced.height() > ImageSideLimit()))
        RefuseImport(fileName, SideProblem(announced.width(), announced.height()));
    QImage image = reader.read();
    if (image.isNull()) {
        const std::string why = reader.errorString().toStdString();
        RefuseImport(fileName, "it is no image this editor reads (" + why + ")");
    }
    if (image.width() > ImageSideLimit() || image.height() > ImageSideLimit())
        RefuseImport(fileName, SideProblem(image.width(), image.height()));
    image = image.convertToFormat(QImage::Format_ARGB32);

    TImportedEntry entry{"textures", ConvertedName(fileName, ".tga"),
                         EncodeTarga(image, AnyTranslucent(image))};
    // The player's own reader has the last word.
    const TImageDecode check = DecodeTGA(entry.Bytes);
    if (!check.Ok) RefuseImport(fileName, "the player would refuse it: " + check.Detail);
    return entry;
}
