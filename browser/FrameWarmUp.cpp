// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameWarmUp.h"

#include <QColor>
#include <QTimer>
#include <QWebEnginePage>

// The engine's frames reach the window through Qt Quick, drawn on the
// window's own thread. On Qt 6.4 with a software OpenGL driver (llvmpipe, as
// on machines without a GPU), each of the first three frames the window draws
// makes the driver compile code again, 20 to 40 ms each; from the fourth on,
// nothing. A first page shows two of them, so the third came with the first
// link: while it was compiled, the next page's commit and its requests, which
// pass the interceptor on that same thread, waited. Drawing two more frames
// of the first page, while the user reads it, pays that price where nobody
// waits. The frames come from the page's base colour put one step off and
// back: nothing a page can see (no script reads it, no event tells it), and
// one step of colour for a few frames is beyond the eye. Elsewhere (Qt 6.8,
// a GPU) they are two frames more, once.

namespace quorlane {
namespace {

constexpr int kAfterLoadMs = 100; // the page's own first frames are drawn by then
constexpr int kFramesMs = 50;     // a few frames at 60 per second

QColor OneStepOff(const QColor &colour)
{
    QColor off = colour.toRgb();
    off.setBlue(off.blue() > 0 ? off.blue() - 1 : 1);
    return off;
}

void DrawTwoMoreFrames(QWebEnginePage &page)
{
    const QColor base = page.backgroundColor();
    page.setBackgroundColor(OneStepOff(base));
    QTimer::singleShot(kFramesMs, &page, [&page, base] { page.setBackgroundColor(base); });
}

} // namespace

void WarmUpFramesAfterFirstLoad(QWebEnginePage &page)
{
    QObject::connect(
        &page, &QWebEnginePage::loadFinished, &page,
        [&page] { QTimer::singleShot(kAfterLoadMs, &page, [&page] { DrawTwoMoreFrames(page); }); },
        Qt::SingleShotConnection);
}

} // namespace quorlane
