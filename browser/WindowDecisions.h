// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

namespace quorlane {

// What comes of a page's request for a new window.
enum class NewWindowAnswer : std::uint8_t {
    OpenInPane, // a window of the pane, shown over the page that asked
    ToDesktop,  // a link for another app: where the plain link goes
    RefusedSaying, // refused, and the user is told why
    Refused,    // refused quietly: what no user asked for
};

// One the user asked for (a click, a key) to a web address opens in the
// pane. Popups without user action are refused, as browsers' popup blockers
// do, and so are blank or script windows, which a page would fill by
// script. What the pane cannot show as a page of its own is refused with a
// message; a link the engine does not load goes to the desktop.
NewWindowAnswer DecideNewWindow(const QUrl &url, bool userInitiated);
// What the user is told of a window refused with a message.
QString NewWindowRefusal(const QUrl &url);

// How a window out of sight is kept.
enum class Keeping : std::uint8_t {
    Live,   // running: the engine refuses to freeze it
    Frozen, // its renderer and its ties kept, its timers and tasks stopped
    LetGo,  // only its address and history kept: shown, its page loads again
};

// What the engine and the record say of a window put out of sight.
struct OutOfSightFacts {
    // The engine would not freeze it: the developer tools are attached.
    bool engineRefusesToFreeze = false;
    // It has ties: it has an opener, or the window it opened has, and
    // either can script the other (a sign-in window moves its opener, posts
    // it a message; a sandboxed frame's popup keeps its frame's sandbox).
    bool tied = false;
    // Frozen, the engine would still not let it go: unsaved form input, a
    // load under way, a crash to show.
    bool engineKeepsIt = false;
    // Its page is the answer to a request with a body (a form's POST):
    // loading it again would send the body again.
    bool answersBody = false;
};

Keeping KeepingOutOfSight(const OutOfSightFacts &facts);

} // namespace quorlane
