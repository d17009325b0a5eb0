// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/RequestDecision.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;
using T = RequestTreatment;

TEST(RequestDecisionTest, OnlyTheTopLevelDocumentCarriesTheBlockAndFetchesAheadAreRefused)
{
    struct Case {
        Info::ResourceType type;
        bool speculative;
        RequestTreatment expected;
    };
    const Case cases[] = {
        {Info::ResourceTypeMainFrame, false, T::AddBlockAndAskServer},
        {Info::ResourceTypeSubFrame, false, T::PassUntouched},
        {Info::ResourceTypeStylesheet, false, T::PassUntouched},
        {Info::ResourceTypeScript, false, T::PassUntouched},
        {Info::ResourceTypeImage, false, T::PassUntouched},
        {Info::ResourceTypeFontResource, false, T::PassUntouched},
        {Info::ResourceTypeSubResource, false, T::PassUntouched},
        {Info::ResourceTypeObject, false, T::PassUntouched},
        {Info::ResourceTypeMedia, false, T::PassUntouched},
        {Info::ResourceTypeWorker, false, T::PassUntouched},
        {Info::ResourceTypeSharedWorker, false, T::PassUntouched},
        {Info::ResourceTypeFavicon, false, T::PassUntouched},
        {Info::ResourceTypeXhr, false, T::PassUntouched},
        {Info::ResourceTypePing, false, T::PassUntouched},
        {Info::ResourceTypeCspReport, false, T::PassUntouched},
        {Info::ResourceTypePluginResource, false, T::PassUntouched},
        {Info::ResourceTypeWebSocket, false, T::PassUntouched},
        {Info::ResourceTypeUnknown, false, T::PassUntouched},
        // <link rel=prefetch>, a service worker's script, a worker's preload of a navigation.
        {Info::ResourceTypePrefetch, false, T::Refuse},
        {Info::ResourceTypeServiceWorker, false, T::Refuse},
        {Info::ResourceTypeNavigationPreloadMainFrame, false, T::Refuse},
        {Info::ResourceTypeNavigationPreloadSubFrame, false, T::Refuse},
        // Speculation rules fetch documents ahead as if they were navigations.
        {Info::ResourceTypeMainFrame, true, T::Refuse},
        {Info::ResourceTypeSubFrame, true, T::Refuse},
        {Info::ResourceTypeImage, true, T::Refuse},
    };
    for (const Case &c : cases) {
        // A navigation awaits the request, which makes no difference but to a top-level document.
        EXPECT_EQ(DecideRequest({.resourceType = c.type, .speculative = c.speculative, .awaited = true}), c.expected)
            << "resource type " << c.type << (c.speculative ? ", speculative" : "");
    }
}

// A top-level document's request carries the block only where the pane's
// navigation awaits it; one that starts a navigation the page made unseen
// is announced first.
TEST(RequestDecisionTest, ATopLevelDocumentCarriesTheBlockOnlyForTheNavigationThatAwaitsIt)
{
    struct Case {
        const char *what;
        RequestFacts facts;
        RequestTreatment expected;
    };
    const auto main = Info::ResourceTypeMainFrame;
    const Case cases[] = {
        {"the request of an announced navigation or of its redirect hop", {.resourceType = main, .awaited = true},
         T::AddBlockAndAskServer},
        {"a request of no frame: a download resumed, a fetch of the engine's own", {.resourceType = main},
         T::PassUntouched},
        {"a link the user saves from the pane's menu", {.resourceType = main, .savedByUser = true},
         T::AddBlockAndAskServer},
        {"a frame's document at the address the user saves",
         {.resourceType = Info::ResourceTypeSubFrame, .savedByUser = true}, T::PassUntouched},
        {"a link the user saves, on Wi-Fi", {.resourceType = main, .savedByUser = true, .network = Network::WiFi},
         T::AddBlockWithoutXidAndAskServer},
        {"the address the user saves, fetched ahead",
         {.resourceType = main, .speculative = true, .savedByUser = true}, T::Refuse},
        {"a page's own navigation taken for a redirect hop",
         {.resourceType = main, .awaited = true, .redirectTyped = true}, T::AnnounceFirst},
        {"a redirect hop of a navigation the page itself made",
         {.resourceType = main, .awaited = true, .redirectTyped = true, .awaitedIsPageRedirect = true},
         T::AddBlockAndAskServer},
        {"a request of no frame typed as a redirect", {.resourceType = main, .redirectTyped = true},
         T::PassUntouched},
        {"a fetch ahead, whatever else is said",
         {.resourceType = main, .speculative = true, .awaited = true, .redirectTyped = true}, T::Refuse},
        {"a frame's document at an awaited address", {.resourceType = Info::ResourceTypeSubFrame, .awaited = true},
         T::PassUntouched},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideRequest(c.facts), c.expected) << c.what;
}

// The network decides whether the block's X-XID goes with a top-level
// document; what else is decided stays as it is on every network.
TEST(RequestDecisionTest, TheSubscribersIdGoesOnlyWhereTheNetworkLetsTheCarrierAddIt)
{
    struct Case {
        const char *what;
        RequestFacts facts;
        RequestTreatment expected;
    };
    const auto main = Info::ResourceTypeMainFrame;
    const auto frame = Info::ResourceTypeSubFrame;
    const auto carrier = Network::Carrier, wifi = Network::WiFi, httpOnly = Network::CarrierHttpOnly;
    const Case cases[] = {
        {"carrier, http", {.resourceType = main, .awaited = true, .network = carrier}, T::AddBlockAndAskServer},
        {"carrier, https", {.resourceType = main, .awaited = true, .network = carrier, .https = true},
         T::AddBlockAndAskServer},
        {"Wi-Fi, http", {.resourceType = main, .awaited = true, .network = wifi}, T::AddBlockWithoutXidAndAskServer},
        {"Wi-Fi, https", {.resourceType = main, .awaited = true, .network = wifi, .https = true},
         T::AddBlockWithoutXidAndAskServer},
        {"carrier http only, http", {.resourceType = main, .awaited = true, .network = httpOnly},
         T::AddBlockAndAskServer},
        {"carrier http only, https", {.resourceType = main, .awaited = true, .network = httpOnly, .https = true},
         T::AddBlockWithoutXidAndAskServer},
        {"carrier http only, a redirect hop of a page's own move to https",
         {.resourceType = main,
          .awaited = true,
          .redirectTyped = true,
          .awaitedIsPageRedirect = true,
          .network = httpOnly,
          .https = true},
         T::AddBlockWithoutXidAndAskServer},
        {"Wi-Fi, a page's own move is still announced first",
         {.resourceType = main, .awaited = true, .redirectTyped = true, .network = wifi}, T::AnnounceFirst},
        {"Wi-Fi, a request of no frame", {.resourceType = main, .network = wifi}, T::PassUntouched},
        {"Wi-Fi, a frame", {.resourceType = frame, .awaited = true, .network = wifi}, T::PassUntouched},
        {"carrier http only, an http frame", {.resourceType = frame, .awaited = true, .network = httpOnly},
         T::PassUntouched},
        {"Wi-Fi, a fetch ahead", {.resourceType = main, .speculative = true, .awaited = true, .network = wifi},
         T::Refuse},
        {"carrier http only, a service worker's script over http",
         {.resourceType = Info::ResourceTypeServiceWorker, .network = httpOnly}, T::Refuse},
        // A server's hop goes out with the headers of its navigation's first request.
        {"carrier, a hop from http to https keeps the id",
         {.resourceType = main, .awaited = true, .network = carrier, .https = true, .serverRedirectHop = true,
          .hopInheritsXid = true},
         T::AddBlockAndAskServer},
        {"Wi-Fi, a hop", {.resourceType = main, .awaited = true, .network = wifi, .serverRedirectHop = true},
         T::AddBlockWithoutXidAndAskServer},
        {"carrier http only, a hop from http to https would keep the id",
         {.resourceType = main, .awaited = true, .network = httpOnly, .https = true, .serverRedirectHop = true,
          .hopInheritsXid = true},
         T::AskAgainAsNavigation},
        {"carrier http only, a hop from https to http would lack it",
         {.resourceType = main, .awaited = true, .network = httpOnly, .serverRedirectHop = true},
         T::AskAgainAsNavigation},
        {"carrier http only, a hop from https to https",
         {.resourceType = main, .awaited = true, .network = httpOnly, .https = true, .serverRedirectHop = true},
         T::AddBlockWithoutXidAndAskServer},
        {"carrier http only, a hop from http to http",
         {.resourceType = main, .awaited = true, .network = httpOnly, .serverRedirectHop = true,
          .hopInheritsXid = true},
         T::AddBlockAndAskServer},
        {"carrier http only, the last hop the engine would follow, asked again",
         {.resourceType = main, .awaited = true, .network = httpOnly, .https = true, .serverRedirectHop = true,
          .hopInheritsXid = true, .hopsAskedAgain = kMostHopsAskedAgain - 1},
         T::AskAgainAsNavigation},
        {"carrier http only, a chain that keeps crossing past it",
         {.resourceType = main, .awaited = true, .network = httpOnly, .https = true, .serverRedirectHop = true,
          .hopInheritsXid = true, .hopsAskedAgain = kMostHopsAskedAgain},
         T::Refuse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideRequest(c.facts), c.expected) << c.what;
}

// A navigation ends where the engine commits its page, not where the page
// stops loading: a page that moves on while an image still streams makes a
// navigation of its own.
TEST(RequestDecisionTest, OnlyARedirectBeforeTheCommitIsAHopOfTheNavigationUnderWay)
{
    struct Case {
        const char *what;
        TopLevelNavigationFacts facts;
        bool hop;
    };
    const Case cases[] = {
        {"a server's redirect while the request is out", {.redirectTyped = true, .requestOutAndLoadGoingOn = true},
         true},
        {"a page's move after its commit, while it still loads",
         {.redirectTyped = true, .requestOutAndLoadGoingOn = true, .committedSinceRequest = true}, false},
        {"a page's move after its load ended", {.redirectTyped = true}, false},
        {"a page's move after a load that ended without a page", {.redirectTyped = true, .committedSinceRequest = false},
         false},
        {"a link, a form, a typed address while a request is out", {.requestOutAndLoadGoingOn = true}, false},
        {"a link after the commit", {.requestOutAndLoadGoingOn = true, .committedSinceRequest = true}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsRedirectHopOfNavigationUnderWay(c.facts), c.hop) << c.what;
}

} // namespace
} // namespace quorlane
