// SPDX-License-Identifier: GPL-3.0-or-later
// A server's redirect hop goes out with the headers its navigation's first
// request had: the engine follows it with those and takes no others from
// the control. Where the network would have the hop carry the subscriber's
// id otherwise (http: to https: and back, on a carrier whose gateway reads
// only http), the hop is asked for again as a navigation of its own.
#include "TWebBrowser.h"

#include "EnginePage.h"
#include "RequestDecision.h"

#include "platform/ErrorDisplay.h"

namespace quorlane {

bool TWebBrowser::FollowRedirectHop(EnginePage &page, const QUrl &url)
{
    TopLevelNavigation &navigation = *page.navigation;
    const RequestFacts hop{.resourceType = QWebEngineUrlRequestInfo::ResourceTypeMainFrame,
                           .awaited = true,
                           .network = network_,
                           .https = url.scheme() == u"https",
                           .serverRedirectHop = true,
                           .hopInheritsXid = navigation.xidSent,
                           .hopsAskedAgain = navigation.hopsAskedAgain};
    switch (DecideRequest(hop)) {
    case RequestTreatment::AskAgainAsNavigation:
        // Nothing of the hop goes out; its address is loaded afresh once
        // this question is answered, announced and given its block. (A post
        // the server passed on with 307 or 308 becomes a GET.)
        hopAskedAgain_ = HopAskedAgain{&page, url, navigation.hopsAskedAgain + 1};
        QMetaObject::invokeMethod(
            &page, [&page, url] { page.load(url); }, Qt::QueuedConnection);
        return false;
    case RequestTreatment::Refuse:
        if (&page == page_) {
            ReportException(*dialogs_.errors,
                            "The page kept redirecting between http: and https: addresses: it was stopped",
                            ReportTiming::Later);
        }
        return false;
    default:
        navigation.awaitedUrl = url;
        return true;
    }
}

void TWebBrowser::TakeHopAskedAgain(EnginePage &page, const QUrl &url)
{
    if (!hopAskedAgain_)
        return;
    if (hopAskedAgain_->page == &page && hopAskedAgain_->url == url)
        page.navigation->hopsAskedAgain = hopAskedAgain_->count;
    hopAskedAgain_.reset();
}

} // namespace quorlane
