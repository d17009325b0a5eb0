#pragma once

#include <QWebEngineUrlRequestInfo>

namespace quorlane {

// What the engine tells about a request as it leaves for the network.
struct RequestFacts {
    QWebEngineUrlRequestInfo::ResourceType resourceType = QWebEngineUrlRequestInfo::ResourceTypeUnknown;
    // Sent ahead of a navigation the user has not made (the request says so
    // in its Sec-Purpose or Purpose header, where the engine shows headers).
    bool speculative = false;
};

enum class RequestTreatment {
    // Goes out as the engine made it.
    PassUntouched,
    // The pane's top-level document: carries the identity block, and asks
    // the server even when the cache holds a copy.
    AddBlockAndAskServer,
    // Never leaves: a fetch ahead of a navigation, or a service worker's
    // script, either of which would let a response made without the block
    // stand in for the page.
    Refuse,
};

// Which requests of the pane carry the block, which pass untouched and which
// are refused: the one place this is decided.
RequestTreatment DecideRequest(const RequestFacts &facts);

// The facts of a request as the engine presents it to an interceptor.
RequestFacts FactsOf(const QWebEngineUrlRequestInfo &info);

} // namespace quorlane
