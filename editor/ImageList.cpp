/*
 * Builds the editor's picture strip: a vector of StripSize icons where each row of the Pictures
 * table fills its own index with the theme icon of that name or, where the theme has none, a
 * painted 16-pixel letter tile. Every other index keeps an empty, default-constructed icon.
 */
#include "editor/ImageList.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

struct TPicture {
    int Index;
    const char* ThemeName;
    char Letter;
    QRgb Colour;
};

constexpr TPicture Pictures[] = {
    {Picture::New, "document-new", 'N', 0x4a7ab5},
    {Picture::Open, "document-open", 'O', 0xc99a2e},
    {Picture::Save, "document-save", 'S', 0x4a7ab5},
    {Picture::Game, "applications-games", 'G', 0x3f8f4f},
    {Picture::Undo, "edit-undo", 'U', 0x7a7a7a},
    {Picture::Redo, "edit-redo", 'R', 0x7a7a7a},
    {Picture::Scenes, "applications-graphics", 'S', 0x2e8b8b},
    {Picture::Music, "audio-x-generic", 'M', 0x8b4f9e},
    {Picture::Items, "package-x-generic", 'I', 0xa5673f},
    {Picture::Events, "system-run", 'E', 0xb5443a},
    {Picture::Dialogs, "internet-group-chat", 'D', 0x5a6fb0},
    {Picture::SoundFX, "audio-volume-high", 'F', 0x8b4f9e},
    {Picture::Textures, "image-x-generic", 'T', 0x3f8f4f},
    {Picture::Meshes, "applications-engineering", '3', 0x2e6f8b},
    {Picture::Scripts, "text-x-script", 'L', 0xb5443a},
};

// One more than the highest index in Picture (Scripts, 37), so every table row's index falls
// inside the strip.
constexpr int StripSize = 38;
constexpr int TileSize = 16;

QIcon DrawnTile(char letter, QRgb colour) {
    QPixmap tile(TileSize, TileSize);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A QColor made from a QRgb ignores its top byte, so the table's colours, whose top byte is
    // zero, still give an opaque tile.
    painter.setBrush(QColor(colour));
    // The half-pixel inset keeps the antialiased edge of the 15-pixel rounded square inside the
    // 16-pixel tile.
    painter.drawRoundedRect(QRectF(0.5, 0.5, TileSize - 1, TileSize - 1), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile.rect(), Qt::AlignCenter, QString(QChar::fromLatin1(letter)));
    // Painting ends before the pixmap is handed to the icon.
    painter.end();
    return QIcon(tile);
}

} // namespace

std::vector<QIcon> MakeImageStrip() {
    std::vector<QIcon> strip(StripSize);
    for (const TPicture& p : Pictures)
        strip[p.Index] = QIcon::fromTheme(p.ThemeName, DrawnTile(p.Letter, p.Colour));
    return strip;
}
