// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Network.h"

#include <QWebEngineUrlRequestInfo>

namespace quorlane {

// What the engine tells about a request as it leaves for the network.
struct RequestFacts {
    QWebEngineUrlRequestInfo::ResourceType resourceType = QWebEngineUrlRequestInfo::ResourceTypeUnknown;
    // Sent ahead of a navigation the user has not made (the request says so
    // in its Sec-Purpose or Purpose header, where the engine shows headers).
    bool speculative = false;
    // The request the pane's top-level navigation is due to make: the
    // address its announcement or its last redirect hop named, not yet asked.
    bool awaited = false;
    // The engine says the request's navigation is a redirect: a server's
    // hop, or a navigation the page made itself (a reload, a script's or a
    // refresh's move), which the engine types the same way.
    bool redirectTyped = false;
    // The awaited navigation was itself announced as a page's own move.
    bool awaitedIsPageRedirect = false;
    // The document the user asked to save from the pane's menu (Save link),
    // as the plain link to it would have asked for it.
    bool savedByUser = false;
    // The network the handset is on, and whether the request goes out over
    // https: together they say whether a carrier could add the subscriber's id.
    Network network = Network::Carrier;
    bool https = false;
    // A server's redirect hop of a request already sent. The engine sends a
    // hop with the headers its navigation's first request went out with and
    // takes none from the control: whether those carried the subscriber's
    // id, and how many hops of the chain were asked for again already.
    bool serverRedirectHop = false;
    bool hopInheritsXid = false;
    int hopsAskedAgain = 0;
};

// As many as the engine follows in one navigation.
inline constexpr int kMostHopsAskedAgain = 20;

enum class RequestTreatment {
    // Goes out as the engine made it.
    PassUntouched,
    // The pane's top-level document: carries the identity block, and asks
    // the server even when the cache holds a copy.
    AddBlockAndAskServer,
    // The same, where no carrier adds the subscriber's id (Wi-Fi, or https
    // past a gateway that reads only http): the block without its X-XID line.
    // The language is the handset's own and goes on every network.
    AddBlockWithoutXidAndAskServer,
    // The pane's top-level document, for a navigation not yet announced: it
    // is announced first, then treated as the announcement says.
    AnnounceFirst,
    // A server's redirect hop that would go out with the subscriber's id
    // where the network has none (http: to https: past a gateway that reads
    // only http), or without it where it has one: the engine cannot change
    // a hop's headers, so the hop is not followed and its address is asked
    // for as a navigation of its own.
    AskAgainAsNavigation,
    // Never leaves: a fetch ahead of a navigation, or a service worker's
    // script, either of which would let a response made without the block
    // stand in for the page.
    Refuse,
};

// Which requests of the pane carry the block, which pass untouched and which
// are refused: the one place this is decided.
RequestTreatment DecideRequest(const RequestFacts &facts);

// What the engine tells about a top-level navigation it asks the pane to
// let through, with the type a server's redirect and a page's own move (a
// script, a refresh) share.
struct TopLevelNavigationFacts {
    bool redirectTyped = false;
    // The navigation under way has had its request sent, and its load has not
    // ended (a response that made no page, a download, a stop).
    bool requestOutAndLoadGoingOn = false;
    // The engine has committed a page (a new entry, or a new visit of the
    // current one) since that request went out: the navigation has ended,
    // however long the page it made goes on loading.
    bool committedSinceRequest = false;
};

// Whether the navigation asked about is a server's redirect hop of the
// navigation under way, which keeps that navigation's block; otherwise it
// is a navigation of its own, to be announced and given the block of now.
bool IsRedirectHopOfNavigationUnderWay(const TopLevelNavigationFacts &facts);

// The facts of a request as the engine presents it to an interceptor; what
// the pane awaits is the control's to add.
RequestFacts FactsOf(const QWebEngineUrlRequestInfo &info);

} // namespace quorlane
