// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

namespace quorlane {

// The same address, as the engine names it: it announces
// "http://host:port" as "http://host:port/".
bool SameAddress(QUrl a, QUrl b);

// A navigation names its address with the #fragment and any user name;
// its request for the document may not.
bool SameResource(const QUrl &requested, const QUrl &announced);

} // namespace quorlane
