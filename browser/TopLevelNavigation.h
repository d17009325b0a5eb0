// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommittedEntry.h"
#include "HeaderLines.h"
#include "RequestRecord.h"

#include <QUrl>

#include <vector>

namespace quorlane {

// A page's top-level navigation under way: the block its announcement gave,
// and the request the engine is due to make for it next.
struct TopLevelNavigation {
    std::vector<HeaderField> block;
    QUrl awaitedUrl;                    // empty once asked, until a redirect hop names the next
    bool startedByPageRedirect = false; // its requests say so in their navigation type
    bool requestSent = false;
    CommittedEntry shownWhenSent{}; // the page's last committed entry as the request went out
    bool finished = false;
    // For the pane's record of its requests: what started it, and why its
    // block is empty when the window gave none.
    RequestKind kind = RequestKind::Other;
    Identity noBlockBecause = Identity::NoBlockGiven;
    QString noBlockMessage;
    bool xidSent = false;   // its first request carried X-XID, and so do its hops
    int hopsAskedAgain = 0; // server hops before it asked for again as navigations (see RequestDecision)
};

} // namespace quorlane
