// SPDX-License-Identifier: GPL-3.0-or-later
#include "Artwork.h"

#include <QBitmap>
#include <QImage>

#include <array>

namespace quorlane {

// Each character in the grid picks a colour-table index; any character outside the switch, '.'
// included, falls to index 0, white.
QPixmap XidButtonGlyph()
{
    // K black, Y yellow, O olive, S silver, G grey, '.' white (transparent).
    static constexpr std::array<const char *, 14> rows = {
        "...............", "...........KKK.", ".........KKYKKS", ".......KKYYKKS.", ".....KKYYYKKS..",
        "....KKYYYKKS...", ".....KKYYYKKS..", ".....KYYYKKG...", "....KYYOKKG....", "...KYYKKGS.....",
        "..KYOKGS.......", "..KKGS.........", "...............", "...............",
    };
    // The 15 by 14 size is what the loops read from the grid, so every row string must hold at
    // least 15 characters.
    QImage image(15, 14, QImage::Format_Indexed8);
    // A colour's position in this table is the index the switch assigns: for example, 'Y' becomes
    // 2, which is qRgb(255, 255, 0).
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0), qRgb(191, 191, 0),
                         qRgb(192, 192, 192), qRgb(128, 128, 128)});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            int index = 0;
            switch (rows[static_cast<std::size_t>(y)][x]) {
            case 'K': index = 1; break;
            case 'Y': index = 2; break;
            case 'O': index = 3; break;
            case 'S': index = 4; break;
            case 'G': index = 5; break;
            default: index = 0; break;
            }
            image.setPixel(x, y, static_cast<uint>(index));
        }
    }
    // The bottom-left pixel's colour is the transparent one.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    QPixmap glyph = QPixmap::fromImage(image);
    // MaskInColor makes every pixel of that colour transparent, so every white pixel, not just the
    // corner, is cut out.
    glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
    return glyph;
}

// The 2x and 3x copies use nearest-neighbour scaling so the pixels stay sharp. Each carries its
// scale as its device pixel ratio, so a 15x14 glyph becomes 30x28 at ratio 2 and keeps the same
// logical size.
QIcon PixelArtIcon(const QPixmap &art)
{
    QIcon icon(art);
    for (const int scale : {2, 3}) {
        QPixmap scaled = art.scaled(art.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        scaled.setDevicePixelRatio(scale);
        icon.addPixmap(scaled);
    }
    return icon;
}

QIcon XidButtonIcon()
{
    return PixelArtIcon(XidButtonGlyph());
}

QIcon HandsetIcon()
{
    return PixelArtIcon(QPixmap(QStringLiteral(":/icons/quorlane-simulator.xpm")));
}

} // namespace quorlane
