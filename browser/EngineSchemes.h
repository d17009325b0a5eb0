// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QUrl;

namespace quorlane {

// Whether the engine loads the address itself (web, local and internal
// schemes, and schemes registered with it), rather than handing it to the
// desktop: every other scheme (mailto:, tel:, geo:, market:, one a page
// invents) is a link the engine passes to Qt's desktop services.
bool LoadedByEngine(const QUrl &url);

} // namespace quorlane
