// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quorlane {

// The network the handset is on, which decides who may add the subscriber's
// id to a request: the carrier's gateway does, on the requests it can read.
enum class Network {
    Carrier,         // mobile data: every top-level request carries the id
    WiFi,            // no carrier on the way: no request carries it
    CarrierHttpOnly, // mobile data whose gateway cannot read https: only http: requests carry it
};

inline constexpr std::array<Network, 3> kNetworks = {Network::Carrier, Network::WiFi, Network::CarrierHttpOnly};

// The name the command line takes: "carrier", "wifi", "carrier-http".
std::string_view NetworkName(Network network);
// The network a name stands for, letter case aside; none when it names none.
std::optional<Network> FindNetwork(std::string_view name);

} // namespace quorlane
