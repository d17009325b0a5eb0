// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWebEnginePage;

namespace quorlane {

// Once the page has finished its first load, has the engine draw two more
// frames of it while the user reads it, so that the first link does not pay
// for the window's first frames (see the .cpp). Once per page.
void WarmUpFramesAfterFirstLoad(QWebEnginePage &page);

} // namespace quorlane
