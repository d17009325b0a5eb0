// SPDX-License-Identifier: GPL-3.0-or-later
// 500 top-level navigations in one run, GO and link clicks alternating: every
// request carries the block and the main process does not grow.
#include "../browser/EngineFixture.h"

#include <fstream>
#include <iostream>

namespace quorlane {
namespace {

// Reads the process's resident memory in KiB from /proc/self/status, or -1 when there is no VmRSS
// line.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // `rfind` at position 0 tests whether the line starts with the label. `stol` skips the
        // spaces after the label and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

class SoakTest : public test::EngineFixture {};

TEST_F(SoakTest, FiveHundredNavigationsKeepTheBlockAndTheMemory)
{
    constexpr int kNavigations = 500;
    server.Page("/go", test::PageWithLink("/linked"));
    server.Page("/linked", test::PageWithLink("/go"));
    long afterFifty = 0;
    for (int i = 1; i <= kNavigations; ++i) {
        // Odd passes type /go with GO; even passes click the page's link to /linked.
        const std::string path = i % 2 ? "/go" : "/linked";
        // Counting beforehand lets the test require exactly one new request per navigation.
        const std::size_t before = server.RequestsTo(path).size();
        completed.clear();
        if (i % 2)
            Go(path);
        else
            test::ClickElement(*browser, "link");
        ASSERT_TRUE(Loaded(path)) << "navigation " << i;
        ASSERT_EQ(server.RequestsTo(path).size(), before + 1) << "navigation " << i;
        // The baseline is taken at navigation 50, so the growth during start-up is not counted.
        if (i == 50)
            afterFifty = ResidentKiB();
    }
    const long afterAll = ResidentKiB();
    // Every request to either page must carry X-XID equal to kXid and exactly one Accept-Language
    // header.
    for (const auto &request : server.Requests()) {
        if (request.path == "/go" || request.path == "/linked") {
            ASSERT_EQ(request.Header("X-XID"), test::kXid);
            ASSERT_EQ(request.Count("Accept-Language"), 1u);
        }
    }
    // For example, 200000 KiB at 50 and 210000 KiB at the end gives 5 %. `abs` makes shrinking
    // over 10 % fail too.
    const double growth = 100.0 * static_cast<double>(afterAll - afterFifty) / static_cast<double>(afterFifty);
    std::cout << "main process RSS after 50 navigations: " << afterFifty << " KiB, after " << kNavigations << ": "
              << afterAll << " KiB, growth " << growth << " %" << std::endl;
    EXPECT_LT(std::abs(growth), 10.0);
    EXPECT_TRUE(errors.All().empty());
}

} // namespace
} // namespace quorlane
