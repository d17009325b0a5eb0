// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Network.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(NetworkTest, EachNetworkIsFoundByItsNameInAnyCaseAndNothingElseIs)
{
    struct Case {
        std::string_view name;
        std::optional<Network> found;
    };
    const Case cases[] = {
        {"carrier", Network::Carrier},
        {"wifi", Network::WiFi},
        {"carrier-http", Network::CarrierHttpOnly},
        {"WiFi", Network::WiFi},
        {"CARRIER-HTTP", Network::CarrierHttpOnly},
        {"wi-fi", std::nullopt},
        {"carrier-https", std::nullopt},
        {"carrier ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindNetwork(c.name), c.found) << '"' << c.name << '"';
    for (const Network network : kNetworks)
        EXPECT_EQ(FindNetwork(NetworkName(network)), network) << NetworkName(network);
}

} // namespace
} // namespace quorlane
