// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestDecision.h"

#include <QHash>

namespace quorlane {
namespace {

// The carrier's gateway adds the id as the request passes: there is none on
// Wi-Fi, and one that reads only http sees nothing of an https request.
bool CarrierAddsXid(Network network, bool https)
{
    switch (network) {
    case Network::Carrier:
        return true;
    case Network::WiFi:
        return false;
    case Network::CarrierHttpOnly:
        return !https;
    }
    return true;
}

} // namespace

RequestTreatment DecideRequest(const RequestFacts &facts)
{
    using Info = QWebEngineUrlRequestInfo;
    if (facts.speculative)
        return RequestTreatment::Refuse;
    switch (facts.resourceType) {
    case Info::ResourceTypeMainFrame:
        // The engine also gives this type to requests of no frame at all (a
        // download it resumes, a fetch of its own): no navigation awaits
        // those, and they never carry the block. A link the user saves is
        // asked for as the plain link would be.
        if (!facts.awaited && !facts.savedByUser)
            return RequestTreatment::PassUntouched;
        // A page's own move that came while a navigation was under way was
        // taken for a hop of that one: it has not been announced. (A server's
        // hop keeps the type of the navigation it belongs to.)
        if (facts.redirectTyped && !facts.awaitedIsPageRedirect)
            return RequestTreatment::AnnounceFirst;
        if (const bool xid = CarrierAddsXid(facts.network, facts.https);
            facts.serverRedirectHop && xid != facts.hopInheritsXid) {
            // Past the engine's own limit, a chain that keeps crossing
            // between http: and https: goes nowhere.
            return facts.hopsAskedAgain < kMostHopsAskedAgain ? RequestTreatment::AskAgainAsNavigation
                                                              : RequestTreatment::Refuse;
        }
        return CarrierAddsXid(facts.network, facts.https) ? RequestTreatment::AddBlockAndAskServer
                                                          : RequestTreatment::AddBlockWithoutXidAndAskServer;
    case Info::ResourceTypePrefetch:
    case Info::ResourceTypeServiceWorker:
    // Made by a service worker on a navigation's behalf; there are none, so
    // one of these is never the page's own request.
    case Info::ResourceTypeNavigationPreloadMainFrame:
    case Info::ResourceTypeNavigationPreloadSubFrame:
        return RequestTreatment::Refuse;
    default:
        return RequestTreatment::PassUntouched;
    }
}

bool IsRedirectHopOfNavigationUnderWay(const TopLevelNavigationFacts &facts)
{
    // A hop comes between a navigation's request and its commit; a page
    // moving on comes from a committed page.
    return facts.redirectTyped && facts.requestOutAndLoadGoingOn && !facts.committedSinceRequest;
}

RequestFacts FactsOf(const QWebEngineUrlRequestInfo &info)
{
    RequestFacts facts;
    facts.resourceType = info.resourceType();
    facts.redirectTyped = info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect;
    facts.https = info.requestUrl().scheme() == u"https";
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A prefetch or prerender the engine starts from speculation rules says
    // so in its headers, whatever its resource type. (Earlier releases do
    // not show an interceptor the headers; their engine has no such fetches.)
    const auto headers = info.httpHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLower();
        if (name == "sec-purpose" || name == "purpose")
            facts.speculative = facts.speculative || it.value().toLower().contains("prefetch");
    }
#endif
    return facts;
}

} // namespace quorlane
