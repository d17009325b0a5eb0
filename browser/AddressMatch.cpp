// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressMatch.h"

namespace quorlane {

bool SameAddress(QUrl a, QUrl b)
{
    for (QUrl *url : {&a, &b}) {
        if (url->path().isEmpty())
            url->setPath(QStringLiteral("/"));
    }
    const auto options = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments;
    return a.adjusted(options) == b.adjusted(options);
}

bool SameResource(const QUrl &requested, const QUrl &announced)
{
    const auto options = QUrl::RemoveFragment | QUrl::RemoveUserInfo;
    return requested.adjusted(options) == announced.adjusted(options);
}

} // namespace quorlane
