// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TWebBrowser.h"

#include "core/Xid.h"

#include <exception>

namespace quorlane {

// Runs a before-navigation handler for the pane. One that fails lets the
// navigation go without the block; the pane's record of the request says why
// (an invalid XID, with the message the user is shown), and the failure goes
// on to be shown as before.
template <typename Handler>
void NotingWhyNoBlock(TWebBrowser &pane, Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const EXidError &e) {
        pane.NoteNoBlock(Identity::InvalidXid, QString::fromUtf8(e.what()));
        throw;
    } catch (const std::exception &e) {
        pane.NoteNoBlock(Identity::NoBlockGiven, QString::fromUtf8(e.what()));
        throw;
    }
}

} // namespace quorlane
