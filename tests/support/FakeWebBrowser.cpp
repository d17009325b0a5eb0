// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeWebBrowser.h"

namespace quorlane::test {

// A call is recorded with empty arguments. It returns the result set for its name in `failures`,
// or kS_OK.
HRESULT FakeWebBrowser::Record(const std::string &name)
{
    calls.push_back({name, {}, {}, {}, {}, {}});
    const auto failure = failures.find(name);
    return failure == failures.end() ? kS_OK : failure->second;
}

HRESULT FakeWebBrowser::Navigate(const WideString &URL, Variant &Flags, Variant &TargetFrameName, Variant &PostData,
                                 Variant &Headers)
{
    // Copies of the arguments are kept, along with the addresses of Flags and Headers, so tests
    // can see which objects were passed. The call is recorded before any failure is returned.
    calls.push_back({"Navigate", URL, Flags, TargetFrameName, PostData, Headers, &Flags, &Headers});
    const auto failure = failures.find("Navigate");
    if (failure != failures.end())
        return failure->second;
    if (raiseEventInsideNavigate) {
        // The event gets copies of the arguments. The handler may change them, Cancel included,
        // before they are stored for the test to read.
        EventArgs args{Variant(URL), Flags, TargetFrameName, PostData, Headers};
        RaiseBeforeNavigate(TopLevel(), args);
        eventsRaisedInsideNavigate.push_back(args);
    }
    return kS_OK;
}

void FakeWebBrowser::RaiseBeforeNavigate(IDispatch *pDisp, EventArgs &args)
{
    // Without a handler, raising the event does nothing.
    if (onBeforeNavigate)
        onBeforeNavigate(pDisp, args.URL, args.Flags, args.TargetFrameName, args.PostData, args.Headers, args.Cancel);
}

std::vector<std::string> FakeWebBrowser::CallNames() const
{
    // The names come back in call order.
    std::vector<std::string> names;
    for (const auto &call : calls)
        names.push_back(call.name);
    return names;
}

} // namespace quorlane::test
