// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace quorlane {

// The lightning bolt of the XID button, 15 x 14, white shown as transparent.
QPixmap XidButtonGlyph();

// The glyph as the button shows it: on a scaled desktop (150 %, 200 %,
// 300 %) each of its pixels is drawn as a square of whole screen pixels,
// sharp, rather than smoothed.
QIcon XidButtonIcon();

// The program's handset icon, 32 x 32 in 16 colours, with its pixels
// doubled and tripled for scaled desktops.
QIcon HandsetIcon();

// An icon of pixel art: the image at 1x, and at 2x and 3x with every pixel a
// square of 2 or 3 pixels, for desktops that scale.
QIcon PixelArtIcon(const QPixmap &art);

} // namespace quorlane
