// SPDX-License-Identifier: GPL-3.0-or-later
#include "Network.h"

#include <algorithm>

namespace quorlane {

std::string_view NetworkName(Network network)
{
    switch (network) {
    case Network::Carrier:
        return "carrier";
    case Network::WiFi:
        return "wifi";
    case Network::CarrierHttpOnly:
        return "carrier-http";
    }
    return "carrier";
}

std::optional<Network> FindNetwork(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const Network network : kNetworks) {
        if (std::ranges::equal(name, NetworkName(network), [&](char a, char b) { return lower(a) == lower(b); }))
            return network;
    }
    return std::nullopt;
}

} // namespace quorlane
